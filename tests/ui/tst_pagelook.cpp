/*
 * Drives one real MainWindow through every listed page and measures what it paints. The window and
 * its font are built once and shared by the data rows, so each row first sets the theme, size and
 * page it needs and relies on nothing an earlier row left behind. Probes from LookProbe return
 * lists of offending texts or controls, and an empty list is a pass. The page check also saves a
 * picture per row, while the sidebar check needs the window active to measure focus marks.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/LookProbe.h"
#include "support/WidgetShot.h"
#include "ui/MainWindow.h"

#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>

using namespace tamberlode;

// Every page as a person sees it, in both themes, at the window's default and its minimum size:
// no text is cut or elided, the texts can be read on what is behind them, buttons in every state
// included, every choice shows its indicator, and the page is the one asked for.
class TestPageLook : public QObject {
    Q_OBJECT

private:
    // Pairs an id for showPanel() with the class name the meta-object reports, so the name carries
    // its namespace.
    struct Page {
        const char* id;
        const char* pageClass;
    };
    // Three ids share FileCleanupPanel, so for them the class check cannot tell one view from
    // another. The 23 entries make 92 rows: 2 themes x 2 sizes x 23 pages.
    static constexpr Page kPages[] = {
        {"unlocker", "tamberlode::UnlockerPanel"},
        {"ai-chat", "tamberlode::AiChatPanel"},
        {"startup", "tamberlode::StartupPanel"},
        {"network", "tamberlode::NetMonitorPanel"},
        {"ports", "tamberlode::PortPanel"},
        {"services", "tamberlode::ServicePanel"},
        {"tweaks", "tamberlode::WinTweakPanel"},
        {"toolbox", "tamberlode::ToolboxPanel"},
        {"nettools", "tamberlode::NetToolsPanel"},
        {"uninstaller", "tamberlode::UninstallPanel"},
        {"file-cleanup", "tamberlode::FileCleanupPanel"},
        {"large-files", "tamberlode::FileCleanupPanel"},
        {"duplicate-files", "tamberlode::FileCleanupPanel"},
        {"processes", "tamberlode::ProcessExplorerPanel"},
        {"monitor", "tamberlode::MonitorPanel"},
        {"alerts", "tamberlode::AlertPanel"},
        {"junk-clean", "tamberlode::JunkCleanPanel"},
        {"oplog", "tamberlode::OperationLogPanel"},
        {"env-editor", "tamberlode::EnvironmentEditorPanel"},
        {"virus-scan", "tamberlode::VirusScanPanel"},
        {"clipboard", "tamberlode::ClipboardHistoryPanel"},
        {"mcp", "tamberlode::McpServerPanel"},
        {"settings", "tamberlode::SettingsPanel"},
    };

    std::unique_ptr<test::WidgetShot::ProgramFont> m_font;
    std::unique_ptr<MainWindow> m_window;
    // Empty until the first showInTheme(), so the first row always applies its theme.
    QString m_theme;

    // Remembers the last theme and returns early when it is unchanged. Rows are ordered by theme,
    // so pageLooksWhole switches from light to dark once and not for each page. A theme set by
    // another path would go unnoticed here.
    void showInTheme(const QString& theme)
    {
        if (theme == m_theme)
            return;
        test::WidgetShot::useTheme(qPrintable(theme));
        m_theme = theme;
    }

    QWidget* shownPage() const { return m_window->findChild<QStackedWidget*>()->currentWidget(); }

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        m_font = std::make_unique<test::WidgetShot::ProgramFont>();
        m_window = std::make_unique<MainWindow>();
        // A message left from building the window would otherwise be part of the pictures and
        // probes.
        m_window->findChild<QStatusBar*>()->clearMessage();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        // The reverse of initTestCase(): the window goes while the font is still held.
        m_window.reset();
        m_font.reset();
    }

    void pageLooksWhole_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("panelId");
        QTest::addColumn<QString>("pageClass");
        for (const char* theme : {"light", "dark"}) {
            for (const QSize size : {QSize(1320, 800), QSize(1120, 760)}) {
                for (const Page& page : kPages) {
                    // Row names look like "light/1320x800/unlocker", so a single combination can
                    // be picked on the command line.
                    QTest::addRow("%s/%dx%d/%s", theme, size.width(), size.height(), page.id)
                        << QString::fromLatin1(theme) << size << QString::fromLatin1(page.id)
                        << QString::fromLatin1(page.pageClass);
                }
            }
        }
    }

    void pageLooksWhole()
    {
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(QString, panelId);
        QFETCH(QString, pageClass);
        showInTheme(theme);
        m_window->resize(size);
        m_window->showPanel(panelId);
        // Lets pending layout and page changes happen before anything is measured.
        QCoreApplication::processEvents();
        // Qt holds a resize at the window's minimum, so a minimum grown beyond 1120x760 fails here
        // and not as a puzzling text error.
        QCOMPARE(m_window->size(), size);
        QCOMPARE(QString::fromLatin1(shownPage()->metaObject()->className()), pageClass);

        const QStringList cut = test::LookProbe::cutTexts(m_window.get());
        // One grab serves both the contrast probe and the saved file, so the picture shows what
        // was measured.
        const QImage picture = m_window->grab().toImage();
        // The tertiary token is the theme's quiet text (hints, counts, empty states) and is
        // lighter than 3:1 on purpose; every other text colour must reach it.
        const QStringList low = test::LookProbe::lowContrastTexts(m_window.get(), picture, 3.0,
                                                                  {QColor(QLatin1String(themeColorTextTertiary()))});
        // Saved before the checks below, because a failing check leaves the function and the
        // picture would be missing just when it is wanted. A name reads
        // "page-unlocker-light-1320x800".
        test::WidgetShot::saveImage(
            picture,
            QStringLiteral("page-%1-%2-%3x%4")
                .arg(panelId, theme, QString::number(size.width()), QString::number(size.height())));
        // Text on a button is read as body text in every state; a disabled one still has to be seen.
        const QStringList lowButtons = test::LookProbe::lowContrastButtons(m_window.get(), 4.5, 3.0);
        const QStringList faint = test::LookProbe::faintIndicators(m_window.get(), 3.0);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut:\n  ") + cut.join(QStringLiteral("\n  "))));
        QVERIFY2(low.isEmpty(), qPrintable(QStringLiteral("hard to read:\n  ") + low.join(QStringLiteral("\n  "))));
        QVERIFY2(lowButtons.isEmpty(),
                 qPrintable(QStringLiteral("button hard to read:\n  ") + lowButtons.join(QStringLiteral("\n  "))));
        QVERIFY2(faint.isEmpty(),
                 qPrintable(QStringLiteral("choice without indicator:\n  ") + faint.join(QStringLiteral("\n  "))));
    }

    void sidebarShowsKeyboardFocus_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        for (const char* theme : {"light", "dark"}) {
            for (const QSize size : {QSize(1320, 800), QSize(1120, 760)})
                QTest::addRow("%s/%dx%d", theme, size.width(), size.height()) << QString::fromLatin1(theme) << size;
        }
    }

    // Every Tab stop of the sidebar says what it is, and the focus on it can be seen: 3:1 between
    // the row with the focus and without it, somewhere in the row.
    void sidebarShowsKeyboardFocus()
    {
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        showInTheme(theme);
        m_window->resize(size);
        m_window->showPanel(QStringLiteral("settings"));
        // A widget only gets keyboard focus in an active window, so the focus marks cannot be
        // measured before this succeeds.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto* sidebar = m_window->findChild<QWidget*>(QStringLiteral("sidebar"));
        QVERIFY(sidebar);
        QStringList faint;
        int stops = 0;
        for (QToolButton* button : sidebar->findChildren<QToolButton*>()) {
            // TabFocus is one bit of the policy, so StrongFocus passes as well. Buttons in a
            // collapsed group are not visible and are skipped.
            if (!button->isVisible() || !(button->focusPolicy() & Qt::TabFocus))
                continue;
            ++stops;
            if (button->text().trimmed().isEmpty()) {
                faint << QStringLiteral("a Tab stop without a text");
                continue;
            }
            const double mark = test::LookProbe::focusMarkContrast(button);
            // The unrounded value is compared: 2.996 fails although the message shows it as
            // 3.00:1.
            if (mark < 3.0)
                faint << QStringLiteral("\"%1\": focus mark %2:1")
                             .arg(button->text().trimmed(), QString::number(mark, 'f', 2));
        }
        // Without this, a sidebar whose buttons were all skipped would leave the list empty and
        // pass.
        QVERIFY(stops > 10);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("\n  "))));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestPageLook)
#include "tst_pagelook.moc"
