// The floor of the stdio benchmark: the least a server with our threading can do. A reader
// thread reads each line from standard input, hands it to the main thread's event loop with
// a blocking queued call, and writes the fixed answer the main thread hands back, in one
// system call. No JSON is parsed or built. The first argument is the answer's size in bytes
// (without the line break).

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

QByteArray fixedAnswer(qsizetype size)
{
    QByteArray answer = R"({"jsonrpc":"2.0","id":1,"result":")";
    const QByteArray tail = "\"}";
    answer.append(std::max<qsizetype>(0, size - answer.size() - tail.size()), 'x');
    answer.append(tail);
    answer.append('\n');
    return answer;
}

void writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray answer = fixedAnswer(argc > 1 ? qsizetype(std::atoll(argv[1])) : 64);
    std::ios_base::sync_with_stdio(false);
    std::thread([&app, &answer] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            const QByteArray* reply = nullptr;
            QMetaObject::invokeMethod(
                &app, [&reply, &answer] { reply = &answer; }, Qt::BlockingQueuedConnection);
            writeAll(*reply);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    return app.exec();
}
