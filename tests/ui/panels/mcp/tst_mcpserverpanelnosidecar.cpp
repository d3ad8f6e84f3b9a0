// The integration page of a program whose folder holds no sidecar: the self-test and a connect
// report why and leave the button usable and the files untouched.

#include "gui/Theme.h"
#include "mcp/clients/ClientTable.h"
#include "support/GuiTestMain.h"
#include "ui/panels/mcp/McpServerPanel.h"

#include <algorithm>

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

// Searches children at every depth and compares the whole caption, so a changed button label gives
// null here.
QPushButton* buttonWithText(const QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A style sheet colour reaches the palette only once the widget is polished, which normally
// happens on show. The panel is never shown here, so the label is polished by hand before its
// colour is read.
QColor textColor(QLabel* label)
{
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class TestMcpServerPanelNoSidecar : public QObject {
    Q_OBJECT

private slots:
    // Both tests rest on the sidecar being absent. If one exists, this check fails, Qt Test skips
    // the other slots and the path found is printed.
    void initTestCase() { QVERIFY2(!QFileInfo::exists(sidecarPath()), qPrintable(sidecarPath())); }

    void selfTestReportsTheFailedStartAndEnablesItsButton()
    {
        McpServerPanel panel;
        QPushButton* selfTest = buttonWithText(&panel, QStringLiteral("自检链路"));
        QTest::mouseClick(selfTest, Qt::LeftButton);

        auto* message = panel.findChild<QLabel*>(QStringLiteral("mcp-message"));
        // Read straight after the click with no event loop wait, so the failure has to be reported
        // before the click handler returns. Only the start is compared, as error text may follow
        // the colon.
        QVERIFY2(message->text().startsWith(QStringLiteral("✗ 无法启动 MCP sidecar 子进程 (tamberlode-mcp):")),
                 qPrintable(message->text()));
        QCOMPARE(textColor(message), QColor(QString::fromLatin1(themeColorDanger())));
        QVERIFY(selfTest->isEnabled());
    }

    void connectNamesTheMissingSidecarAndWritesNothing()
    {
        // Kept in a local because the iterator found below points into this list.
        const QList<AiClient> clients = supportedClients();
        const auto cursor = std::find_if(clients.begin(), clients.end(),
                                         [](const AiClient& client) { return client.id == QLatin1String("cursor"); });
        QVERIFY(cursor != clients.end());
        const QString path = clientInstances(*cursor, QString()).value(0).configPath;
        McpServerPanel panel;
        QFrame* row = nullptr;
        // Rows share one object name, so the configPath property is what tells them apart.
        for (QFrame* candidate : panel.findChildren<QFrame*>(QStringLiteral("mcp-row"))) {
            if (candidate->property("configPath").toString() == path)
                row = candidate;
        }
        QVERIFY(row);
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mcp-row-connect")), Qt::LeftButton);

        auto* message = panel.findChild<QLabel*>(QStringLiteral("mcp-message"));
        QVERIFY2(message->text().startsWith(QStringLiteral("接入失败: 未找到 MCP sidecar:%1\n").arg(sidecarPath())),
                 qPrintable(message->text()));
        QCOMPARE(textColor(message), QColor(QString::fromLatin1(themeColorDanger())));
        // Proves that nothing was written only if no such file existed before the click.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("mcp-row-status"))->text(), QStringLiteral("○ 未接入"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMcpServerPanelNoSidecar)
#include "tst_mcpserverpanelnosidecar.moc"
