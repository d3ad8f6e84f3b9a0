/*
 * Checks NetToolsPanel away from Windows, where the editor holds a notice and the save, DNS and
 * flush buttons answer with a refusal in the danger colour. Before each test, init points
 * SystemRoot into the sandbox and writes a known hosts file there. Afterwards cleanup compares
 * that file byte for byte, so each test also proves that nothing was written. Widgets are found by
 * object name or by button text, so renaming either breaks the tests.
 */
#include "gui/Theme.h"
#include "services/SystemToolsService.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/NetToolsPanel.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tamberlode;

namespace {

// init writes these bytes and cleanup expects them back. Both open the file without text mode, so
// line ends are not translated.
const QByteArray kHostsContent = "127.0.0.1 localhost\n10.0.0.5 intranet.example\n";

QPlainTextEdit* editorOf(NetToolsPanel& page)
{
    return page.findChild<QPlainTextEdit*>(QStringLiteral("hosts-editor"));
}

QLabel* statusOf(NetToolsPanel& page)
{
    return page.findChild<QLabel*>(QStringLiteral("nettools-status"));
}

// The colour a label is drawn in.
QString colourOf(QLabel* label)
{
    // Style sheet colours enter the palette only on polishing, and most pages here are never
    // shown.
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText).name().toUpper();
}

// QColor::name() returns lower-case hex, so both this and colourOf go to upper case before they
// are compared as strings.
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

// Returns the first button with exactly this text, or null if there is none.
QPushButton* buttonWithText(QWidget& parent, const QString& text)
{
    const QList<QPushButton*> all = parent.findChildren<QPushButton*>();
    for (QPushButton* button : all) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The texts of the buttons in the row that holds `member`, left to right.
QStringList rowOf(QPushButton* member)
{
    QStringList texts;
    // Takes the layout of the member's parent widget, so each button row needs a container widget
    // of its own with a QHBoxLayout set on it. For another kind of layout the cast gives null.
    auto* row = qobject_cast<QHBoxLayout*>(member->parentWidget()->layout());
    for (int i = 0; i < row->count(); ++i) {
        // Stretches and spacers have no widget, and labels fail the cast, so only buttons are
        // listed.
        if (auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget()))
            texts.append(button->text());
    }
    return texts;
}

// A missing or unreadable file gives an empty array, which never equals kHostsContent, so cleanup
// also notices a deleted file.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestNetToolsPanel : public QObject {
    Q_OBJECT

    QString m_hosts;

private slots:
    // A hosts file of our own in the sandbox, where the service looks for it: never the machine's.
    void init()
    {
        const QString root = test::TestSandbox::current()->root() + QStringLiteral("/win");
        // Clears what an earlier test may have left, including a .bak file that would fail the
        // check in cleanup.
        QDir(root).removeRecursively();
        // Has to come before hostsFilePath(), which must resolve to a path under this root.
        qputenv("SystemRoot", QFile::encodeName(root));
        m_hosts = SystemToolsService::hostsFilePath();
        // Stops before anything is written if the path lies outside the sandbox.
        QVERIFY(m_hosts.startsWith(root));
        QVERIFY(QDir().mkpath(QFileInfo(m_hosts).absolutePath()));
        QFile file(m_hosts);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes at the end of init, which flushes the content to disk before the test
        // starts.
        file.write(kHostsContent);
    }

    void cleanup()
    {
        // Whatever a test pressed, the user's file stayed as it was and got no backup.
        QCOMPARE(contentOf(m_hosts), kHostsContent);
        QVERIFY(!QFile::exists(m_hosts + QStringLiteral(".bak")));
        qunsetenv("SystemRoot");
    }

    void offWindowsTheEditorHoldsTheNoticeAndLoadsNothing()
    {
        NetToolsPanel page;
        QPlainTextEdit* editor = editorOf(page);
        QCOMPARE(editor->toPlainText(), QStringLiteral("# 网络工具仅在 Windows 平台可用"));
        QVERIFY(editor->isReadOnly());
        QCOMPARE(statusOf(page)->text(), QStringLiteral("就绪"));
        QCOMPARE(colourOf(statusOf(page)), token(themeColorTextSecondary()));

        // A readable hosts file does exist in the sandbox, so an unchanged notice shows that
        // reloading is refused because of the platform and not for lack of a file.
        buttonWithText(page, QStringLiteral("重新加载"))->click();
        QCOMPARE(editor->toPlainText(), QStringLiteral("# 网络工具仅在 Windows 平台可用"));
        QCOMPARE(statusOf(page)->text(), QStringLiteral("就绪"));

        QCOMPARE(rowOf(buttonWithText(page, QStringLiteral("重新加载"))), QStringList({"重新加载", "保存并刷新 DNS"}));
        QCOMPARE(rowOf(buttonWithText(page, QStringLiteral("阿里"))),
                 QStringList({"自动(DHCP)", "阿里", "腾讯", "谷歌", "Cloudflare"}));
    }

    // The expected text is built from the interfaces of the machine running the test, so which of
    // the two forms is checked depends on that machine.
    void theInterfaceLabelNamesTheActiveInterfaces()
    {
        NetToolsPanel page;
        const QString names = SystemToolsService::activeInterfaceNames().join(QStringLiteral(", "));
        auto* label = page.findChild<QLabel*>(QStringLiteral("interface-label"));
        QCOMPARE(label->text(),
                 names.isEmpty() ? QStringLiteral("当前活动网卡:(未检测到)") : QStringLiteral("当前活动网卡:") + names);
        QCOMPARE(colourOf(label), token(themeColorTextSecondary()));
    }

    void everyActionAnswersWithTheUnsupportedMessage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("save") << "保存并刷新 DNS"
                              << "hosts 编辑仅在 Windows 平台可用";
        // The five presets share one message. The button text also serves as the row name, so a
        // failure tells which preset it was.
        for (const char* preset : {"自动(DHCP)", "阿里", "腾讯", "谷歌", "Cloudflare"})
            QTest::newRow(preset) << QString::fromUtf8(preset) << "DNS 切换仅在 Windows 平台可用";
        QTest::newRow("flush") << "刷新 DNS 缓存"
                               << "刷新 DNS 仅在 Windows 平台可用";
    }

    void everyActionAnswersWithTheUnsupportedMessage()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        NetToolsPanel page;
        QPushButton* action = buttonWithText(page, button);
        // Stops here if no button has the text, since the next lines use the pointer.
        QVERIFY(action);
        QCOMPARE(action->cursor().shape(), Qt::PointingHandCursor);
        action->click();
        QCOMPARE(statusOf(page)->text(), message);
        QCOMPARE(colourOf(statusOf(page)), token(themeColorDanger()));
        QCOMPARE(editorOf(page)->toPlainText(), QStringLiteral("# 网络工具仅在 Windows 平台可用"));
    }

    // Run on Xvfb for the pictures: the page as Linux shows it after a refused save, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            NetToolsPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // Presses a DNS preset, so the picture shows the DNS refusal in the status line.
            buttonWithText(page, QStringLiteral("阿里"))->click();
            // Lets pending layout and paint events run, so that the new status text is in place
            // before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&page, QStringLiteral("nettools-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestNetToolsPanel)
#include "tst_nettoolspanel.moc"
