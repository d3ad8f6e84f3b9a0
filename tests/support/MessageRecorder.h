#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tamberlode::test {

// Collects every Qt log message while it exists (and still prints them), so a test can
// count the lines a component writes.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    struct Message {
        QtMsgType type;
        QString text;
    };

    QList<Message> messages() const;
    int count(QtMsgType type, const QString& containing) const;
    void clear();
};

} // namespace tamberlode::test
