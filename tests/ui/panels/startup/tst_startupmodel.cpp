/*
 * Checks how autostart entries become table cells, advice and impact texts, filter results and
 * resolved file paths. The items carry no signature verdict: tests put verdicts into the shared
 * SignatureService under the item's path, and the model, the advice and the filter find them
 * there. Seeding therefore comes before the cells or texts are read, and a path used in one case
 * must not be reused with another verdict. Switching an entry on or off is only requested by a
 * signal, so the model's own data stays as it was set.
 */
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "ui/panels/startup/StartupFilterProxy.h"
#include "ui/panels/startup/StartupModel.h"
#include "ui/panels/startup/StartupPanel.h"
#include "ui/panels/startup/StartupTarget.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tamberlode;

namespace {

// Puts a verdict into the signature service's memory the way a verification run does. The
// memory lives as long as the test program, so every case uses paths of its own.
void seedSignature(const QString& path, int status, const QString& signer = {})
{
    // The fake is needed only while the service asks for the verdict and the signer. It is gone
    // when this function returns, and later reads are served from what the service remembers.
    test::FakePlatform fake;
    fake.signatureStatuses.insert(path, status);
    fake.signers.insert(path, signer);
    SignatureService::instance().verify(path);
    // The signer is a separate query. Skipping it for an empty name produces the state "signed,
    // signer unknown", where the tooltip has no signer line.
    if (!signer.isEmpty())
        SignatureService::instance().signer(path);
}

// Builds an enabled per-user Run key entry unless told otherwise. An empty path leaves the command
// empty too, so a test that needs a command without a path sets it afterwards.
StartupItem itemWith(const QString& name, const QString& exePath, int scope = StartupScopeUser,
                     int source = StartupSourceRunKey, bool enabled = true)
{
    StartupItem item;
    item.name = name;
    item.command = exePath.isEmpty() ? QString() : QStringLiteral("\"%1\" --tray").arg(exePath);
    item.exePath = exePath;
    item.scope = scope;
    item.source = source;
    item.enabled = enabled;
    return item;
}

// Both this and token() convert to upper case, so the spelling of the hex digits in the theme does
// not matter.
QString colourOf(const QVariant& brush)
{
    return brush.value<QBrush>().color().name().toUpper();
}
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

bool touch(const QString& path)
{
    QFile file(path);
    // The folder is made first because opening a file for writing does not create missing folders;
    // if that fails, the file is not tried.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly);
}

} // namespace

// The cases share no members, but they do share the signature memory and the process environment.
class TestStartupModel : public QObject {
    Q_OBJECT

private slots:
    // Scope is 1 for the user and 0 for the system; source is 0 for a Run key, 1 for a service, 2
    // for a task and 3 for a shell extension. The colour follows the scope alone, and the tooltip
    // joins a scope sentence with a source sentence.
    void sourceColumn_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("colour");
        const QString user = QStringLiteral("用户级: 只影响当前用户,通常比系统级风险更低。\n");
        const QString system = QStringLiteral("系统级: 对所有用户生效,修改前建议确认软件来源。\n");
        // Only Run keys are labelled by their scope, 用户 or 系统, and the registry root in the
        // tooltip changes with it. The other sources have one fixed label.
        QTest::newRow("user run key") << 1 << 0 << "用户"
                                      << user + "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
                                      << token(themeColorTextSecondary());
        QTest::newRow("system run key") << 0 << 0 << "系统"
                                        << system + "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
                                        << token(themeColorWarning());
        QTest::newRow("service") << 0 << 1 << "服务" << system + "Windows 服务 (自动启动)"
                                 << token(themeColorWarning());
        QTest::newRow("task") << 1 << 2 << "计划任务" << user + "任务计划程序 (登录/开机触发)"
                              << token(themeColorTextSecondary());
        QTest::newRow("shell extension") << 1 << 3 << "Shell 扩展" << user + "Shell 扩展 (已批准)"
                                         << token(themeColorTextSecondary());
        // An unknown source gives an empty label but still a tooltip: the scope sentence with its
        // line break and nothing after it.
        QTest::newRow("unknown source") << 1 << 9 << "" << user << token(themeColorTextSecondary());
    }

    void sourceColumn()
    {
        QFETCH(int, scope);
        QFETCH(int, source);
        StartupModel model;
        model.setRecords({itemWith(QStringLiteral("A"), {}, scope, source)});
        const QModelIndex index = model.index(0, StartupModel::SourceColumn);
        QFETCH(QString, label);
        QCOMPARE(index.data().toString(), label);
        QFETCH(QString, toolTip);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), toolTip);
        QFETCH(QString, colour);
        QCOMPARE(colourOf(index.data(Qt::ForegroundRole)), colour);
        QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }

    // The tooltip column is a QVariant so that a row can expect no value at all, which a plain
    // string could not tell apart from an empty one.
    void signatureColumn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // -1: never verified
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("toolTip");
        QTest::addColumn<QString>("colour");
        // This path must not be seeded anywhere in the program, since one verification would
        // change the cell from the dash to a verdict.
        QTest::newRow("not queried") << "/opt/sig/never.exe" << -1 << ""
                                     << "—" << QVariant(QStringLiteral("未查询 — 点「验证可见行签名」触发"))
                                     << token(themeColorTextSecondary());
        QTest::newRow("signed with signer")
            << "/opt/sig/signed.exe" << 1 << "Contoso Ltd"
            << "已签名 ✓" << QVariant(QStringLiteral("有效数字签名 + 证书链可信\n签名者: Contoso Ltd"))
            << token(themeColorSuccess());
        QTest::newRow("signed, signer unknown")
            << "/opt/sig/signed-nosigner.exe" << 1 << ""
            << "已签名 ✓" << QVariant(QStringLiteral("有效数字签名 + 证书链可信")) << token(themeColorSuccess());
        QTest::newRow("invalid with signer")
            << "/opt/sig/invalid.exe" << 2 << "Old CA"
            << "签名无效" << QVariant(QStringLiteral("签名验证失败 — 可能过期/吊销/不可信 CA\n签名者: Old CA"))
            << token(themeColorDanger());
        QTest::newRow("unsigned") << "/opt/sig/unsigned.exe" << 3 << ""
                                  << "未签名" << QVariant(QStringLiteral("文件无数字签名 — 来源需谨慎"))
                                  << token(themeColorWarning());
        QTest::newRow("unknown") << "/opt/sig/unknown.exe" << 4 << ""
                                 << "未知" << QVariant(QStringLiteral("无法查询 — 路径不可读"))
                                 << token(themeColorTextSecondary());
        // Also unverified, yet the result differs from the first row: without a path there is
        // nothing to verify, so the cell reads 未知 like status 4 instead of inviting a check.
        QTest::newRow("empty path") << "" << -1 << ""
                                    << "未知" << QVariant(QStringLiteral("无法查询 — 路径不可读"))
                                    << token(themeColorTextSecondary());
        // A status outside the known values falls through to an empty text, no tooltip and the
        // neutral colour.
        QTest::newRow("status out of range") << "/opt/sig/odd.exe" << 7 << ""
                                             << "" << QVariant() << token(themeColorTextSecondary());
    }

    void signatureColumn()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, signer);
        // Leaving out the seeding for -1 keeps the path unknown to the service, which is the state
        // under test.
        if (status >= 0)
            seedSignature(path, status, signer);
        StartupModel model;
        model.setRecords({itemWith(QStringLiteral("A"), path)});
        const QModelIndex index = model.index(0, StartupModel::SignatureColumn);
        QFETCH(QString, text);
        QCOMPARE(index.data().toString(), text);
        QFETCH(QVariant, toolTip);
        QCOMPARE(index.data(Qt::ToolTipRole), toolTip);
        QFETCH(QString, colour);
        QCOMPARE(colourOf(index.data(Qt::ForegroundRole)), colour);
    }

    void otherColumnsAndHeaders()
    {
        StartupModel model;
        StartupItem disabled = itemWith(QStringLiteral("Updater"), {}, StartupScopeUser, StartupSourceRunKey, false);
        // itemWith() left the command empty because this item has no path.
        disabled.command = QStringLiteral("updater --quiet");
        model.setRecords({itemWith(QStringLiteral("Tray"), QStringLiteral("/opt/tray.exe")), disabled});

        const QModelIndex on = model.index(0, StartupModel::EnabledColumn);
        const QModelIndex off = model.index(1, StartupModel::EnabledColumn);
        // The numbers are the values of Qt::Checked and Qt::Unchecked; a view draws the box from
        // this role.
        QCOMPARE(on.data(Qt::CheckStateRole), QVariant(2));
        QCOMPARE(off.data(Qt::CheckStateRole), QVariant(0));
        // Without display text the cell shows the box alone.
        QVERIFY(!on.data(Qt::DisplayRole).isValid());
        QCOMPARE(on.data(Qt::ToolTipRole).toString(), QStringLiteral("已启用 — 点击禁用"));
        QCOMPARE(off.data(Qt::ToolTipRole).toString(), QStringLiteral("已禁用 — 点击启用"));
        QCOMPARE(colourOf(on.data(Qt::ForegroundRole)), token(themeColorSuccess()));
        QCOMPARE(colourOf(off.data(Qt::ForegroundRole)), token(themeColorTextSecondary()));
        QVERIFY(model.flags(on) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, StartupModel::NameColumn)) & Qt::ItemIsUserCheckable));

        QCOMPARE(model.index(1, StartupModel::NameColumn).data().toString(), QStringLiteral("Updater"));
        QVERIFY(!model.index(1, StartupModel::NameColumn).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model.index(1, StartupModel::CommandColumn).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("updater --quiet"));
        // The dash is only for display. The tooltip passes on the real path, which is empty here.
        QCOMPARE(model.index(1, StartupModel::ExeColumn).data().toString(), QStringLiteral("—"));
        QCOMPARE(model.index(1, StartupModel::ExeColumn).data(Qt::ToolTipRole).toString(), QString());
        QCOMPARE(model.index(0, StartupModel::ExeColumn).data().toString(), QStringLiteral("/opt/tray.exe"));
        QVERIFY(!model.index(0, StartupModel::NameColumn).data(Qt::ForegroundRole).isValid());

        // The order is that of the model's columns, from 0 to 5, so section 6 is the first one
        // without a title.
        const QStringList headers{"启用", "来源", "名称", "命令", "签名", "可执行文件"};
        for (int section = 0; section < headers.size(); ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        QVERIFY(!model.headerData(6, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // A table has no children: under a valid parent both counts must be 0, or a view would
        // treat the rows as a tree.
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);

        // Out of range: the default item and no data.
        QCOMPARE(model.rowAt(2).name, QString());
        QCOMPARE(model.rowAt(-1).scope, qint32(StartupScopeUser));
        QVERIFY(model.rowAt(-1).enabled);
    }

    // The check box only asks: the item keeps its state until the page reloads the list.
    void setDataOnlyAsksForTheOtherState()
    {
        StartupModel model;
        model.setRecords({itemWith(QStringLiteral("Tray"), {}), itemWith(QStringLiteral("Off"), {}, 1, 0, false)});
        QSignalSpy asked(&model, &StartupModel::toggleEnabledRequested);
        QSignalSpy changed(&model, &StartupModel::dataChanged);
        const QModelIndex on = model.index(0, StartupModel::EnabledColumn);

        // Three refusals, each for one reason: the box already has this state, the column has no
        // box, and the role is not the check state. None of them may emit the signal.
        QVERIFY(!model.setData(on, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(0, StartupModel::NameColumn), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!model.setData(on, Qt::Unchecked, Qt::EditRole));
        QCOMPARE(asked.count(), 0);

        QVERIFY(model.setData(on, Qt::Unchecked, Qt::CheckStateRole));
        // Column 0 is the enabled column. The second item is off, so asking for Checked is a real
        // change and is accepted.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(asked.count(), 2);
        // The signal carries the row, a StartupItem and the wanted state, which is the opposite of
        // the present one: false for the enabled Tray, true for the disabled Off.
        QCOMPARE(asked.at(0).at(0).toInt(), 0);
        QCOMPARE(asked.at(0).at(1).value<StartupItem>().name, QStringLiteral("Tray"));
        QCOMPARE(asked.at(0).at(2).toBool(), false);
        QCOMPARE(asked.at(1).at(2).toBool(), true);
        // Returning true means that the request was passed on, not that data changed, so there is
        // no dataChanged and the box still reads as checked.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(on.data(Qt::CheckStateRole), QVariant(2));
    }

    // Advice is decided in this order: disabled, then invalid or unsigned, then not yet verified,
    // and otherwise relatively trustworthy. Status 4 and an empty path end in that last group.
    void adviceAndImpact_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("status"); // -1: never verified; 9: empty path
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("impact");
        const QString disable = QStringLiteral("AI 建议: 启动影响偏高且签名不可信, 建议确认来源后禁用。");
        const QString trusted = QStringLiteral("AI 建议: 来源相对可信, 可按使用频率决定是否保留。");
        const QString verifyFirst = QStringLiteral("AI 建议: 先验证数字签名, 再判断是否需要保留开机自启。");
        const QString off = QStringLiteral("当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。");
        // For invalid and unsigned files the seconds depend on the row and fit 2 + row % 3: row 0
        // gives 2s, row 4 gives 2 + 1 = 3s and row 5 gives 2 + 2 = 4s.
        QTest::newRow("unsigned, row 0") << true << 3 << 1 << 0 << disable << "高影响 · 2s";
        // A bad signature comes before the scope: this item is system-wide and is still rated 高影响,
        // not 系统核心.
        QTest::newRow("unsigned, row 4") << true << 3 << 0 << 4 << disable << "高影响 · 3s";
        QTest::newRow("invalid, row 5") << true << 2 << 1 << 5 << disable << "高影响 · 4s";
        // Being disabled replaces the advice only. The impact still comes from signature and row,
        // here 2 + 1 = 3s.
        QTest::newRow("disabled invalid keeps its impact") << false << 2 << 1 << 1 << off << "高影响 · 3s";
        QTest::newRow("not queried, user") << true << -1 << 1 << 0 << verifyFirst << "低影响 · <1s";
        QTest::newRow("signed, system") << true << 1 << 0 << 0 << trusted << "系统核心";
        QTest::newRow("unknown, user") << true << 4 << 1 << 2 << trusted << "低影响 · <1s";
        QTest::newRow("empty path, system") << true << 9 << 0 << 0 << trusted << "系统核心";
    }

    void adviceAndImpact()
    {
        QFETCH(int, status);
        // The data tag makes the path unique for each row, which keeps the verdicts apart in the
        // shared memory. No such file is needed, because the fake answers for it.
        const QString path =
            status == 9 ? QString() : QStringLiteral("/opt/advice/%1.exe").arg(QTest::currentDataTag());
        // Neither marker is a real verdict: 9 has been turned into an empty path, and -1 must stay
        // unverified.
        if (status >= 0 && status != 9)
            seedSignature(path, status);
        QFETCH(int, scope);
        StartupItem item = itemWith(QStringLiteral("X"), path, scope);
        QFETCH(bool, enabled);
        item.enabled = enabled;
        QFETCH(QString, advice);
        QCOMPARE(StartupPanel::adviceText(item), advice);
        QFETCH(int, row);
        QFETCH(QString, impact);
        QCOMPARE(StartupPanel::impactText(item, row), impact);
    }

    // "仅看可疑" keeps invalid and unsigned items, enabled or not, inside the text filter.
    void suspiciousFilterAndSearch()
    {
        // Verdicts go in before the model and the filter are built, so the first evaluation of the
        // rows already finds them.
        seedSignature(QStringLiteral("/opt/filter/bad.exe"), 2);
        seedSignature(QStringLiteral("/opt/filter/unsigned.exe"), 3);
        seedSignature(QStringLiteral("/opt/filter/good.exe"), 1);
        StartupModel model;
        // Bad is disabled to show that the switch plays no part in the filter, and Unsigned is the
        // only system-wide item, which the search for its label relies on.
        model.setRecords({itemWith(QStringLiteral("Bad"), QStringLiteral("/opt/filter/bad.exe"), 1, 0, false),
                          itemWith(QStringLiteral("Good"), QStringLiteral("/opt/filter/good.exe")),
                          itemWith(QStringLiteral("Unsigned"), QStringLiteral("/opt/filter/unsigned.exe"), 0),
                          itemWith(QStringLiteral("NoPath"), {})});
        StartupFilterProxy proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        // With -1 the proxy searches all columns, so a text can match the source label as well as
        // the name.
        proxy.setFilterKeyColumn(-1);
        // Reads the rows anew at each call, so the same lambda serves after every change of the
        // filter.
        auto names = [&] {
            QStringList shown;
            for (int row = 0; row < proxy.rowCount(); ++row)
                shown.append(proxy.index(row, StartupModel::NameColumn).data().toString());
            return shown;
        };
        QCOMPARE(names().size(), 4);
        proxy.setOnlySuspicious(true);
        // NoPath is left out: an item that cannot be verified does not count as suspicious.
        QCOMPARE(names(), (QStringList{"Bad", "Unsigned"}));
        proxy.setFilterFixedString(QStringLiteral("系统")); // the system scope's label
        // Both conditions must hold. Bad passes the signature test but has user scope, so the
        // label 系统 does not occur in its row.
        QCOMPARE(names(), QStringList{"Unsigned"});
        proxy.setOnlySuspicious(false);
        // Replaces the earlier search text. Upper case finds "Good" because the proxy was set to
        // ignore case.
        proxy.setFilterFixedString(QStringLiteral("GOOD"));
        QCOMPARE(names(), QStringList{"Good"});
    }

    void resolvesTargets_data()
    {
        QTest::addColumn<QString>("text"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted path with arguments") << "\"@/Program Files/Tray/tray.exe\" --minimized"
                                                    << "@/Program Files/Tray/tray.exe";
        // Leading blanks are dropped, and without a closing quote the rest of the text is taken as
        // the path.
        QTest::newRow("quote never closed") << "  \"@/app.exe"
                                            << "@/app.exe";
        QTest::newRow("set variable") << "%TL_STARTUP_TEST_DIR%/app.exe"
                                      << "@/app.exe";
        // A name without a value stays in the text as it is. The test creates a folder with
        // literally this name, so the unexpanded path exists and can be returned.
        QTest::newRow("unset variable kept") << "@/%TL_STARTUP_UNSET%/app.exe"
                                             << "@/%TL_STARTUP_UNSET%/app.exe";
        QTest::newRow("nt prefix") << "\\??\\@/app.exe"
                                   << "@/app.exe";
        // Without quotes the arguments have to be separated from the path, and here the path ends
        // with the .exe extension. The next row shows that the case of the extension does not
        // matter.
        QTest::newRow("exe followed by arguments") << "@/app.exe /background --x"
                                                   << "@/app.exe";
        QTest::newRow("upper-case EXE") << "@/Tool.EXE -s"
                                        << "@/Tool.EXE";
        // The space does not split the path, although there are no quotes, and a folder is
        // accepted as a target just like a file.
        QTest::newRow("a folder") << "@/Program Files"
                                  << "@/Program Files";
        // Existence decides: the path before the argument is well formed, but the result is empty
        // because there is no such file.
        QTest::newRow("nothing exists") << "@/missing.exe -s"
                                        << "";
        QTest::newRow("blank") << "   "
                               << "";
    }

    void resolvesTargets()
    {
        // Each data row gets a fresh folder, removed with its content when the row is done.
        QTemporaryDir dir;
        // Creating tray.exe also creates the folder "Program Files" that one of the rows resolves.
        // missing.exe is deliberately not in the list.
        for (const char* file :
             {"/app.exe", "/Tool.EXE", "/Program Files/Tray/tray.exe", "/%TL_STARTUP_UNSET%/app.exe"})
            QVERIFY(touch(dir.path() + QLatin1String(file)));
        qputenv("TL_STARTUP_TEST_DIR", dir.path().toLocal8Bit());
        // Makes the row for the unset variable independent of the environment in which the tests
        // are started.
        qunsetenv("TL_STARTUP_UNSET");
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Text and expectation get the same real folder in place of "@", since its name is known
        // only while the test runs.
        QCOMPARE(resolveStartupTarget(text.replace(QLatin1Char('@'), dir.path())),
                 expected.replace(QLatin1Char('@'), dir.path()));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestStartupModel)
#include "tst_startupmodel.moc"
