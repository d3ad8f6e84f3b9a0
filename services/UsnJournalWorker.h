#pragma once

#include "services/AlertEvent.h"

#include <QChar>
#include <QObject>

#include <atomic>

namespace tamberlode {

// Watches the file-system change journal of one drive and reports each change as an alert.
// Lives on a thread of its own; process() runs the watch and always ends with stopped().
class UsnJournalWorker : public QObject {
    Q_OBJECT
public:
    UsnJournalWorker(QChar drive, QObject* parent = nullptr);

signals:
    void alert(tamberlode::AlertEvent evt);
    void failed(QString reason);
    void started_();
    void stopped();

public slots:
    void process();
    // Safe from any thread: only sets the flag the watch loop polls.
    void cancel();

private:
    QChar m_drive;
    std::atomic_bool m_cancelled{false};
    qint64 m_nextUsn = 0; // where the journal watch resumes reading
};

} // namespace tamberlode
