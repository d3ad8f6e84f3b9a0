// The style sheet of every widget of the built window, against the record in data/: the window
// builds its tool-tip rule into each sheet as the page is made, and the result has to be the
// one the original pass over the finished tree gave, after a start and after a theme switch.
// Where a page's sheet changes on purpose, record anew with TAMBERLODE_RECORD_SHEETS=1.

#include "core/SettingsService.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

using namespace tamberlode;

namespace {

const QString kRecordFolder = QStringLiteral(TAMBERLODE_UI_TEST_DATA);

// "Class#name:n" per level from the window down; n counts the earlier siblings of that class,
// so the path names one widget whatever the sheets say.
QString pathOf(const QWidget* root, const QWidget* widget)
{
    QStringList levels;
    for (const QWidget* level = widget; level && level != root; level = level->parentWidget()) {
        const char* className = level->metaObject()->className();
        int index = 0;
        for (const QObject* sibling : level->parentWidget()->children()) {
            if (sibling == level)
                break;
            if (qstrcmp(sibling->metaObject()->className(), className) == 0)
                ++index;
        }
        levels.prepend(QStringLiteral("%1#%2:%3").arg(QLatin1String(className), level->objectName()).arg(index));
    }
    return levels.join(QLatin1Char('/'));
}

// Every widget with a sheet, the window included, keyed by its path.
QMap<QString, QString> sheetsOf(const QWidget* window)
{
    QMap<QString, QString> sheets;
    sheets.insert(QStringLiteral("."), window->styleSheet());
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->styleSheet().isEmpty())
            sheets.insert(pathOf(window, widget), widget->styleSheet());
    }
    return sheets;
}

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString unescaped(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            plain += text.at(++i) == QLatin1Char('n') ? QLatin1Char('\n') : text.at(i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

QString recordPath(const QString& name)
{
    return kRecordFolder + QStringLiteral("/window_sheets_%1.txt").arg(name);
}

// One line per widget: path, a tab, the sheet with line breaks escaped.
bool write(const QString& name, const QMap<QString, QString>& sheets)
{
    QFile file(recordPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (auto it = sheets.cbegin(); it != sheets.cend(); ++it)
        out << it.key() << '\t' << escaped(it.value()) << '\n';
    return true;
}

QMap<QString, QString> read(const QString& name)
{
    QMap<QString, QString> sheets;
    QFile file(recordPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sheets;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            sheets.insert(line.left(tab), unescaped(line.mid(tab + 1)));
    }
    return sheets;
}

} // namespace

class TestWindowSheets : public QObject {
    Q_OBJECT

private:
    static void compareWithRecord(const QString& name, const QMap<QString, QString>& sheets)
    {
        if (qEnvironmentVariableIsSet("TAMBERLODE_RECORD_SHEETS")) {
            QVERIFY(write(name, sheets));
            return;
        }
        const QMap<QString, QString> recorded = read(name);
        QVERIFY2(!recorded.isEmpty(), qPrintable(recordPath(name)));
        for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
            QVERIFY2(sheets.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral("\n  now: ") + sheets.value(it.key())));
        for (auto it = sheets.cbegin(); it != sheets.cend(); ++it)
            QVERIFY2(recorded.contains(it.key()), qPrintable(QStringLiteral("not recorded: ") + it.key()));
    }

private slots:
    void sheetsAfterTheStart()
    {
        MainWindow window;
        compareWithRecord(QStringLiteral("light"), sheetsOf(&window));
    }

    // The pages are built anew and the chrome restyled: every tool-tip rule is back.
    void sheetsAfterAThemeSwitch()
    {
        MainWindow window;
        SettingsService::instance().setThemeMode(QStringLiteral("dark"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        compareWithRecord(QStringLiteral("dark"), sheetsOf(&window));
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestWindowSheets)
#include "tst_windowsheets.moc"
