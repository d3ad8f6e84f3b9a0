/*
 * Hooks into Qt's global message handler, stores each message in a list shared under a mutex, and
 * passes it on to the handler that was there before. Only one recorder may live at a time: a
 * second would get recordingHandler as its previous handler and forward to itself without end.
 */
#include "support/MessageRecorder.h"

#include <QMutex>
#include <QMutexLocker>

namespace tamberlode::test {

namespace {

QMutex recorderMutex;
QList<MessageRecorder::Message> recorded;
QtMessageHandler previousHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&recorderMutex);
        recorded.append({type, text});
    }
    // Called with the mutex released, since that handler may itself log or read the records.
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

MessageRecorder::MessageRecorder()
{
    clear();
    previousHandler = qInstallMessageHandler(recordingHandler);
}

MessageRecorder::~MessageRecorder()
{
    qInstallMessageHandler(previousHandler);
}

QList<MessageRecorder::Message> MessageRecorder::messages() const
{
    QMutexLocker lock(&recorderMutex);
    return recorded;
}

int MessageRecorder::count(QtMsgType type, const QString& containing) const
{
    QMutexLocker lock(&recorderMutex);
    int n = 0;
    for (const Message& message : recorded)
        n += message.type == type && message.text.contains(containing);
    return n;
}

void MessageRecorder::clear()
{
    QMutexLocker lock(&recorderMutex);
    recorded.clear();
}

} // namespace tamberlode::test
