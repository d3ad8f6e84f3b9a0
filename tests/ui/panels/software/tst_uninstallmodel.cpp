/*
 * Checks how UninstallModel turns uninstall records into cell text, colours, tooltips and sort
 * values, together with the free functions behind the advice and size columns. Most tests are
 * table-driven: a data function supplies rows, and its partner loads a single record into a fresh
 * model and reads the cells back by role. The later tests take the AI review column through its
 * states and check which row each setter changes. Review results live in the model by entry id, so
 * records have to be set before any review setter is called.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/software/UninstallModel.h"

#include <QBrush>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// The defaults describe a machine-wide program with a command, which is rated 谨慎 unless its name,
// publisher or location says otherwise. keyName stays empty, so the display name serves as the id
// in the review tests.
UninstallEntry entry(const QString& name, const QString& publisher = {}, const QString& location = {},
                     const QString& command = QStringLiteral("uninst.exe"), qint32 source = UninstallMachine64)
{
    UninstallEntry e;
    e.source = source;
    e.displayName = name;
    e.publisher = publisher;
    e.installLocation = location;
    e.uninstallString = command;
    return e;
}

// An invalid variant, meaning the model sets no colour, becomes a null string. QCOMPARE treats
// that as equal to the empty colour in the size rows. Upper case makes the hex digits comparable
// with the theme constants.
QString colorOf(const QVariant& foreground)
{
    return foreground.isValid() ? foreground.value<QBrush>().color().name(QColor::HexRgb).toUpper() : QString();
}

// Goes through the index's data(), so tests read a cell the way a view does.
QVariant cell(const UninstallModel& model, int row, int column, int role)
{
    return model.index(row, column).data(role);
}

} // namespace

class TestUninstallModel : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order of the checks as well as their results. System signs come first, then
    // a missing command or an uninstallable hint, and 谨慎 is what remains for a machine-wide
    // program.
    void adviceRule_data()
    {
        QTest::addColumn<UninstallEntry>("item");
        QTest::addColumn<QString>("label");
        // The per-user source alone would give 可卸载, so this row fails if the publisher is checked
        // too late or with case sensitivity.
        QTest::newRow("microsoft publisher beats per-user helper")
            << entry("Teams Helper", "MICROSOFT Corporation", {}, "u.exe", UninstallUser) << "不建议";
        QTest::newRow("driver in any case")
            << entry("NVIDIA Graphics DRIVER", {}, {}, "u.exe", UninstallUser) << "不建议";
        QTest::newRow("runtime") << entry("Java RunTime 8") << "不建议";
        QTest::newRow("redistributable") << entry("VC++ 2019 Redistributable (x64)") << "不建议";
        QTest::newRow("windows in the name") << entry("Windows SDK Addon") << "不建议";
        QTest::newRow("backslash system path") << entry("Tool", {}, "C:\\Windows\\System32\\tool") << "不建议";
        QTest::newRow("slash system path in capitals") << entry("Tool", {}, "C:/WINDOWS/foo/") << "不建议";
        // Without a separator after Windows the path does not count as a system path, unlike the
        // two rows above it.
        QTest::newRow("location ending in Windows") << entry("Tool", {}, "C:\\Windows") << "谨慎";
        // Three spaces count as no command, and that outweighs the per-user source.
        QTest::newRow("blank command beats per-user") << entry("Tool", {}, {}, "   ", UninstallUser) << "谨慎";
        QTest::newRow("per-user with command") << entry("Plain Tool", {}, {}, "u.exe", UninstallUser) << "可卸载";
        // Differs from the row before only in its source, which is enough to move the advice from
        // 可卸载 to 谨慎.
        QTest::newRow("machine-wide neutral") << entry("Plain Tool", {}, {}, "u.exe", UninstallMachine32) << "谨慎";
        QTest::newRow("old as a prefix") << entry("Old Reader") << "可卸载";
        // The keyword matches anywhere in the name: "Golden" contains "old". The panel tests rely
        // on the same match for their Golden Editor program.
        QTest::newRow("old inside a word") << entry("Golden Editor") << "可卸载";
        QTest::newRow("updater") << entry("Acme Updater") << "可卸载";
        QTest::newRow("chinese old-version keyword") << entry("播放器 旧版本") << "可卸载";
    }

    // Checks each rule twice, through the free function and through the model's advice cell, so
    // the two cannot drift apart.
    void adviceRule()
    {
        QFETCH(UninstallEntry, item);
        QFETCH(QString, label);
        QCOMPARE(adviceLabel(item), label);
        // A program is a system component exactly when its advice is 不建议; the panel's filter for
        // system components depends on this.
        QCOMPARE(isSystemComponent(item), label == QStringLiteral("不建议"));

        UninstallModel model;
        model.setRecords({item});
        QCOMPARE(cell(model, 0, UninstallModel::AdviceColumn, Qt::DisplayRole).toString(), label);
        const char* color = label == QStringLiteral("可卸载") ? themeColorSuccess()
            : label == QStringLiteral("不建议")               ? themeColorDanger()
                                                              : themeColorWarning();
        QCOMPARE(colorOf(cell(model, 0, UninstallModel::AdviceColumn, Qt::ForegroundRole)), QString(color));
        // Only the start of the tooltip is fixed, the label followed by an ASCII colon; the
        // explanation after it may be reworded freely.
        QVERIFY(cell(model, 0, UninstallModel::AdviceColumn, Qt::ToolTipRole).toString().startsWith(label + ':'));
    }

    // Values sit on both sides of each unit boundary. "text" is the table cell, where an unknown
    // size is a dash, and "total" is the plain format, where the same size reads 0 MB.
    void sizes_data()
    {
        QTest::addColumn<qint64>("kb");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("color");
        QTest::newRow("unknown") << qint64(0) << "—"
                                 << "0 MB"
                                 << "";
        QTest::newRow("negative") << qint64(-8) << "—"
                                  << "0 MB"
                                  << "";
        QTest::newRow("50 MB") << qint64(51200) << "50.0 MB"
                               << "50.0 MB"
                               << "";
        // 102399 / 1024 is 99.999, which one decimal rounds to 100.0. The unit format is picked
        // from the raw size before rounding, so the decimal stays and no colour is set.
        QTest::newRow("just below 100 MiB") << qint64(102399) << "100.0 MB"
                                            << "100.0 MB"
                                            << "";
        QTest::newRow("100 MiB") << qint64(102400) << "100 MB"
                                 << "100 MB" << themeColorWarning();
        // 1048575 / 1024 rounds to 1024, yet the size is still below 1048576 KB, so it stays in MB
        // with the warning colour.
        QTest::newRow("just below 1 GiB") << qint64(1048575) << "1024 MB"
                                          << "1024 MB" << themeColorWarning();
        QTest::newRow("1 GiB") << qint64(1048576) << "1.00 GB"
                               << "1.00 GB" << themeColorDanger();
        QTest::newRow("1.5 GiB") << qint64(1572864) << "1.50 GB"
                                 << "1.50 GB" << themeColorDanger();
        // Taken literally, 2^63 KB would be 2^43 GB. The expected 8589934592 is 2^33 GB, which
        // equals 2^63 bytes, so a huge size is capped instead of wrapping to a negative number.
        QTest::newRow("beyond any disk") << std::numeric_limits<qint64>::max() << "8589934592.00 GB"
                                         << "8589934592.00 GB" << themeColorDanger();
    }

    // The colour follows the raw size: none below 102400 KB, warning from there, danger from
    // 1048576 KB.
    void sizes()
    {
        QFETCH(qint64, kb);
        QFETCH(QString, text);
        QFETCH(QString, total);
        QFETCH(QString, color);
        QCOMPARE(formatSizeKbOrDash(kb), text);
        QCOMPARE(formatSizeKb(kb), total);
        UninstallEntry item = entry(QStringLiteral("Sized"));
        item.sizeKb = kb;
        UninstallModel model;
        model.setRecords({item});
        QCOMPARE(cell(model, 0, UninstallModel::SizeColumn, Qt::DisplayRole).toString(), text);
        QCOMPARE(colorOf(cell(model, 0, UninstallModel::SizeColumn, Qt::ForegroundRole)), color);
        // The raw size sorts, unknown sizes included; no other column has a sort value.
        QCOMPARE(cell(model, 0, UninstallModel::SizeColumn, Qt::UserRole).toLongLong(), kb);
        // A proxy can therefore tell from a missing UserRole value that a column has to be sorted
        // by its text.
        for (int column = 0; column < UninstallModel::ColumnCount; ++column) {
            if (column != UninstallModel::SizeColumn)
                QVERIFY(!cell(model, 0, column, Qt::UserRole).isValid());
        }
    }

    void emptyFieldsAndNameTooltip()
    {
        UninstallEntry odd;
        // 7 is a source the model has no label for, so the name tooltip starts with an empty label
        // and goes straight to the separator and key.
        odd.source = 7;
        odd.keyName = QStringLiteral("{ODD}");
        UninstallEntry user = entry(QStringLiteral("Mine"), {}, {}, {}, UninstallUser);
        user.keyName = QStringLiteral("MineKey");
        UninstallModel model;
        model.setRecords({odd, user});
        QCOMPARE(cell(model, 0, UninstallModel::NameColumn, Qt::ToolTipRole).toString(), QStringLiteral(" · {ODD}"));
        QCOMPARE(cell(model, 1, UninstallModel::NameColumn, Qt::ToolTipRole).toString(),
                 QStringLiteral("用户 · MineKey"));
        QCOMPARE(cell(model, 0, UninstallModel::NameColumn, Qt::DisplayRole).toString(), QString());
        // Missing details show a dash, but a missing name stays empty, which lets the panel
        // recognise a nameless row.
        for (int column :
             {UninstallModel::VersionColumn, UninstallModel::PublisherColumn, UninstallModel::LocationColumn})
            QCOMPARE(cell(model, 0, column, Qt::DisplayRole).toString(), QStringLiteral("—"));
        // The model is a flat table: cells have no parent and no child rows.
        QVERIFY(!model.index(0, 0).parent().isValid());
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.rowAt(5).displayName, QString());
        // Equal addresses show that rowAt returns a reference to one shared empty entry for any
        // row out of range, so callers need no bounds check before reading it.
        QCOMPARE(&model.rowAt(-1), &model.rowAt(9));
    }

    // The colour depends on the verdict word, while the text shows that word unchanged behind the
    // mark. An empty reason also drops the dash from the tooltip.
    void reviewPresentation_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("color");
        QTest::newRow("uninstallable") << "可卸"
                                       << "捆绑软件"
                                       << "✦ 可卸"
                                       << "AI 复核: 可卸 — 捆绑软件" << themeColorSuccess();
        QTest::newRow("do not touch") << "勿动"
                                      << ""
                                      << "✦ 勿动"
                                      << "AI 复核: 勿动" << themeColorDanger();
        // A longer verdict containing 保留 is coloured like 勿动, so the word need not stand alone.
        QTest::newRow("keep anywhere") << "建议保留"
                                       << "常用"
                                       << "✦ 建议保留"
                                       << "AI 复核: 建议保留 — 常用" << themeColorDanger();
        QTest::newRow("caution") << "谨慎"
                                 << ""
                                 << "✦ 谨慎"
                                 << "AI 复核: 谨慎" << themeColorWarning();
        // The AI may answer with any word; an unfamiliar one is still shown and gets the cautious
        // colour.
        QTest::newRow("unexpected word") << "maybe"
                                         << ""
                                         << "✦ maybe"
                                         << "AI 复核: maybe" << themeColorWarning();
    }

    // Takes one row through not reviewed, pending, verdict and failed in turn. Every step must
    // replace the text, tooltip and colour left by the one before it.
    void reviewPresentation()
    {
        QFETCH(QString, verdict);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QString, color);
        UninstallModel model;
        model.setRecords({entry(QStringLiteral("App"))});
        const auto show = [&model](int role) { return cell(model, 0, UninstallModel::ReviewColumn, role); };
        QCOMPARE(show(Qt::DisplayRole).toString(), QStringLiteral("—"));
        QCOMPARE(show(Qt::ToolTipRole).toString(), QStringLiteral("尚未复核 — 点「AI 复核」让 AI 给第二意见"));
        QCOMPARE(colorOf(show(Qt::ForegroundRole)), QString(themeColorTextTertiary()));

        model.setReviewPending({QStringLiteral("App")});
        QCOMPARE(show(Qt::DisplayRole).toString(), QStringLiteral("复核中…"));
        QCOMPARE(show(Qt::ToolTipRole).toString(), QStringLiteral("AI 复核中…"));
        QCOMPARE(colorOf(show(Qt::ForegroundRole)), QString(themeColorTextSecondary()));

        model.setReviewVerdict(QStringLiteral("App"), verdict, reason);
        QCOMPARE(show(Qt::DisplayRole).toString(), text);
        QCOMPARE(show(Qt::ToolTipRole).toString(), tip);
        QCOMPARE(colorOf(show(Qt::ForegroundRole)), color);

        // The failure arrives on top of a verdict, and its message takes over the tooltip.
        model.setReviewFailed(QStringLiteral("App"), QStringLiteral("AI 未返回该项结论"));
        QCOMPARE(show(Qt::DisplayRole).toString(), QStringLiteral("复核失败"));
        QCOMPARE(show(Qt::ToolTipRole).toString(), QStringLiteral("AI 未返回该项结论"));
        QCOMPARE(colorOf(show(Qt::ForegroundRole)), QString(themeColorDanger()));
    }

    void reviewSettersTouchTheFirstRowOfAnIdAlone()
    {
        UninstallEntry keyed = entry(QStringLiteral("Shown Name"));
        keyed.keyName = QStringLiteral("{KEY}");
        const UninstallEntry twin = entry(QStringLiteral("Twin"));
        UninstallModel model;
        model.setRecords({keyed, twin, twin});
        QCOMPARE(entryId(keyed), QStringLiteral("{KEY}"));
        // Twin stands in rows 1 and 2, and the lookup returns the first. It is case sensitive, so
        // "twin" is not found.
        QCOMPARE(model.rowOfId(QStringLiteral("Twin")), 1);
        QCOMPARE(model.rowOfId(QStringLiteral("twin")), -1);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Of the three ids only Twin names a row, so a single signal is expected; the others are
        // skipped silently.
        model.setReviewPending({QStringLiteral("Twin"), QStringLiteral("unknown"), QStringLiteral("Shown Name")});
        QCOMPARE(changed.size(), 1);
        const QModelIndex only = changed.first().at(0).toModelIndex();
        QCOMPARE(only, changed.first().at(1).toModelIndex());
        QCOMPARE(only.row(), 1);
        QCOMPARE(only.column(), int(UninstallModel::ReviewColumn));
        // An empty role list tells views that every role may have changed, which is needed as
        // text, tooltip and colour all depend on the review.
        QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
        QCOMPARE(model.reviewAt(2).status, qint32(ReviewState::NotReviewed));
        // The display name of a keyed entry is not its id.
        QCOMPARE(model.reviewAt(0).status, qint32(ReviewState::NotReviewed));

        model.setReviewVerdict(QStringLiteral("{KEY}"), QStringLiteral("可卸"), QStringLiteral("r"));
        // A failure overwrites the reason but leaves the earlier verdict in the record, so code
        // must look at the status before using the verdict.
        model.setReviewFailed(QStringLiteral("{KEY}"), QStringLiteral("超时"));
        QCOMPARE(model.reviewAt(0).verdict, QStringLiteral("可卸"));
        QCOMPARE(model.reviewAt(0).reason, QStringLiteral("超时"));
        model.setReviewFailed(QStringLiteral("nobody"), QStringLiteral("x"));
        // One signal from the pending call plus one each from the verdict and the failure; the
        // unknown id adds none.
        QCOMPARE(changed.size(), 3);

        // A refresh drops every verdict.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The same {KEY} and Twin ids return, so dashes here prove that reviews are not carried
        // over by id.
        model.setRecords({keyed, twin});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(cell(model, 0, UninstallModel::ReviewColumn, Qt::DisplayRole).toString(), QStringLiteral("—"));
        QCOMPARE(cell(model, 1, UninstallModel::ReviewColumn, Qt::DisplayRole).toString(), QStringLiteral("—"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestUninstallModel)
#include "tst_uninstallmodel.moc"
