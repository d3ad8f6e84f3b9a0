/*
 * Checks that the colour tokens, palettes and style sheets hold the expected values for the dark
 * and the light look, and that applying the theme puts the matching look on the application. The
 * mode goes into the settings singleton through setMode(); the theme functions are then called and
 * compared with literal colours. With the mode "system" the answer comes from the platform, which
 * one check replaces with a fake. Mode, application palette and style sheet outlive a single
 * check, so a check that depends on the mode sets it first.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"

#include <QApplication>
#include <QRegularExpression>

using namespace tamberlode;

namespace {

using Token = const char* (*)();

// Token functions follow on their next call; the checks of the application's own palette and style
// sheet call applyTheme() after this.
void setMode(const char* mode)
{
    SettingsService::instance().setThemeMode(QString::fromLatin1(mode));
}

// Counts opening braces, one for each rule body: "A { } B, C { }" gives 2, as a selector list
// shares one body.
int ruleCount(const QString& sheet)
{
    return int(sheet.count(QLatin1Char('{')));
}

// HexRgb leaves out the alpha value and name() answers in lower case, so the result is raised to
// match literals such as "#1E1E1E".
QString colorOf(const QPalette& palette, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return palette.color(group, role).name(QColor::HexRgb).toUpper();
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void tokensFollowTheMode_data()
    {
        // The function pointer travels as an integer, since a data column needs a type known to
        // Qt's meta-type system and quintptr is one; the test casts it back to Token before the
        // call.
        QTest::addColumn<quintptr>("token");
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("light");
        const auto row = [](const char* name, Token token, const char* dark, const char* light) {
            QTest::newRow(name) << quintptr(token) << QString::fromLatin1(dark) << QString::fromLatin1(light);
        };
        row("background", themeColorBackground, "#1E1E1E", "#FFFFFF");
        row("backgroundAlt", themeColorBackgroundAlt, "#252525", "#F8FAFC");
        row("hover", themeColorHover, "#2F2F2F", "#F1F5F9");
        row("border", themeColorBorder, "#3A3A3A", "#E2E8F0");
        row("borderStrong", themeColorBorderStrong, "#3A4555", "#CBD5E1");
        row("disabledBackground", themeColorDisabledBackground, "#2A3340", "#E2E8F0");
        row("text", themeColorText, "#E6E6E6", "#1E293B");
        row("textSecondary", themeColorTextSecondary, "#A0A0A0", "#64748B");
        row("textTertiary", themeColorTextTertiary, "#707070", "#94A3B8");
        row("textSoft", themeColorTextSoft, "#B5BCC8", "#475569");
        row("textHeading", themeColorTextHeading, "#F3F4F6", "#0F172A");
        row("textEmphasis", themeColorTextEmphasis, "#E5E7EB", "#0E1B2E");
        row("iconMuted", themeColorIconMuted, "#6B7280", "#94A3B8");
        row("accent", themeColorAccent, "#3D9EFF", "#0078D4");
        row("accentHover", themeColorAccentHover, "#5CB0FF", "#0A6CC0");
        row("accentSoft", themeColorAccentSoft, "#1E3A5F", "#DEECF9");
        row("accentSubtle", themeColorAccentSubtle, "#16242F", "#EAF4FC");
        row("info", themeColorInfo, "#E5E7EB", "#0E1B2E");
        row("success", themeColorSuccess, "#5FCC5F", "#16A34A");
        row("successSoft", themeColorSuccessSoft, "#14321F", "#DCFCE7");
        row("warning", themeColorWarning, "#FFB347", "#EA580C");
        row("warningSoft", themeColorWarningSoft, "#3D2A14", "#FFEDD5");
        row("warningBorder", themeColorWarningBorder, "#7A4E1F", "#FED7AA");
        row("danger", themeColorDanger, "#FF6B6B", "#DC2626");
        row("dangerSoft", themeColorDangerSoft, "#3F1414", "#FEE2E2");
        row("dangerBorder", themeColorDangerBorder, "#7A2929", "#FECACA");
        // The same value in both modes: this row pins the colour, while the rows above also show
        // the switch.
        row("white", themeColorWhite, "#FFFFFF", "#FFFFFF");
    }

    // Switching the mode between two calls of the same token changes its answer at once.
    void tokensFollowTheMode()
    {
        QFETCH(quintptr, token);
        QFETCH(QString, dark);
        QFETCH(QString, light);
        const Token read = reinterpret_cast<Token>(token);
        // One pointer is read under both modes, so an answer kept from the first call would fail
        // the second comparison.
        setMode("dark");
        QCOMPARE(QString::fromLatin1(read()), dark);
        setMode("light");
        QCOMPARE(QString::fromLatin1(read()), light);
    }

    void systemModeFollowsTheDesktop()
    {
        setMode("system");
        QVERIFY(!themeIsDark()); // the Linux desktop answer
        // From here on the platform's answer is the fake's. The flag is changed twice with the
        // mode left at "system", so the desktop's look has to be asked for at each call.
        test::FakePlatform platform;
        platform.systemDarkMode = true;
        QVERIFY(themeIsDark());
        QCOMPARE(QString::fromLatin1(themeColorText()), QStringLiteral("#E6E6E6"));
        platform.systemDarkMode = false;
        QCOMPARE(QString::fromLatin1(themeColorText()), QStringLiteral("#1E293B"));
    }

    // Both palettes are built directly, whatever the current mode is, so no mode is set here.
    void palettesSetTheirRolesAndDisabledText()
    {
        const QPalette dark = themeDarkPalette();
        const QPalette light = themeLightPalette();
        // A palette holds separate colours for each group; a role set for Active alone would fail
        // in the Inactive round.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(colorOf(dark, group, QPalette::Base), QStringLiteral("#2D2D2D"));
            QCOMPARE(colorOf(dark, group, QPalette::WindowText), QStringLiteral("#E6E6E6"));
            QCOMPARE(colorOf(light, group, QPalette::ToolTipBase), QStringLiteral("#0F172A"));
            QCOMPARE(colorOf(light, group, QPalette::ToolTipText), QStringLiteral("#F8FAFC"));
        }
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QCOMPARE(colorOf(dark, QPalette::Disabled, role), QStringLiteral("#606060"));
            QCOMPARE(colorOf(light, QPalette::Disabled, role), QStringLiteral("#94A3B8"));
        }
        // Disabled roles not in the list keep the "all" value.
        QCOMPARE(colorOf(dark, QPalette::Disabled, QPalette::Window), QStringLiteral("#1E1E1E"));
        QCOMPARE(colorOf(light, QPalette::Disabled, QPalette::LinkVisited), QStringLiteral("#7C3AED"));
        // Roles the tables leave out keep the application's value.
        QCOMPARE(dark.color(QPalette::Shadow), QPalette().color(QPalette::Shadow));
    }

    void styleSheetsDifferInTheirExtraRules()
    {
        const QString dark = themeDarkStyleSheet();
        const QString light = themeLightStyleSheet();
        // The light sheet has 32 - 28 = 4 more rules, as many as the selectors looked for below.
        QCOMPARE(ruleCount(dark), 28);
        QCOMPARE(ruleCount(light), 32);
        QCOMPARE(dark.count(QLatin1Char('}')), 28);
        // "QMenu::item {" is searched with its brace, so that a rule for a state, such as
        // "QMenu::item:selected {", does not count as a match.
        for (const char* selector :
             {"QMenu::item {", "QMenu::item:disabled", "add-page:vertical", "add-page:horizontal"}) {
            QVERIFY2(!dark.contains(QLatin1String(selector)), selector);
            QVERIFY2(light.contains(QLatin1String(selector)), selector);
        }
        // Every property ends with a semicolon: no declaration runs into the closing brace.
        const QRegularExpression unterminated(QStringLiteral("[^;{\\s]\\s*\\}"));
        // The pattern finds a closing brace whose last character before it, spaces skipped, is
        // neither ';' nor '{': "color: red }" matches, "color: red; }" and an empty "{ }" do not.
        QVERIFY(!unterminated.match(dark).hasMatch());
        QVERIFY(!unterminated.match(light).hasMatch());
    }

    void applyingUsesTheResolvedLook()
    {
        // Without a fake platform "system" resolves to the light look, so the light sheet and a
        // white window are expected.
        setMode("system");
        applyTheme();
        QCOMPARE(qApp->styleSheet(), themeLightStyleSheet());
        QCOMPARE(colorOf(QApplication::palette(), QPalette::Active, QPalette::Window), QStringLiteral("#FFFFFF"));
        setMode("dark");
        applyTheme();
        QCOMPARE(qApp->styleSheet(), themeDarkStyleSheet());
        // The Disabled group is compared too, as it has colours of its own that must reach the
        // application with the rest of the palette.
        QCOMPARE(colorOf(QApplication::palette(), QPalette::Disabled, QPalette::Text), QStringLiteral("#606060"));
        setMode("light");
        applyTheme();
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
