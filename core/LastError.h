#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

namespace tamberlode {

// The failure text of a service's most recent enumeration. Pool and worker threads call the
// list services too, so the text has a mutex of its own.
class LastError {
public:
    void set(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_text = text;
    }

    QString text() const
    {
        QMutexLocker lock(&m_mutex);
        return m_text;
    }

private:
    mutable QMutex m_mutex;
    QString m_text;
};

} // namespace tamberlode
