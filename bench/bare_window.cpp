// The yardstick of window_bench: a bare Qt Widgets window of the main window's size, started
// and timed as tamber-lode is, with the same two picture timers as its --shot mode (900 ms to
// settle, 500 ms more, then grab, save and quit). What tamber-lode needs beyond this is what
// its own window and services cost.
//
//   bare_window --shot PATH

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype shot = arguments.indexOf(QStringLiteral("--shot"));
    const QString path = shot >= 0 && shot + 1 < arguments.size() ? arguments.at(shot + 1) : QString();

    QWidget window;
    window.resize(1320, 800);
    window.show();
    QTimer::singleShot(900, Qt::PreciseTimer, &window, [&window, path] {
        QTimer::singleShot(500, Qt::PreciseTimer, &window, [&window, path] {
            window.grab().save(path);
            QCoreApplication::quit();
        });
    });
    return app.exec();
}
