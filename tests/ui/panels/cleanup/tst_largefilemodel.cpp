/*
 * Tests the table model of the large file list and the rules that rate each file as safe, doubtful
 * or not advised to delete. The rating depends on the path alone and is checked twice, through the
 * free function and through the model's advice column. Other tests cover size and time texts,
 * headers, sorting through a proxy and removal by path. Each test fills its own model with
 * setRecords, and the _data slots supply the cases.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/cleanup/LargeFileModel.h"

#include <QBrush>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using namespace tamberlode;

namespace {

// 64-bit because multiples are formed from it: 5 * GiB is 5368709120, which does not fit in 32
// bits.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// The default time is an invalid QDateTime, which the model treats as unknown. The fields are
// filled by position, so their order in LargeFileItem matters.
LargeFileItem item(const QString& path, qint64 size = 1, const QDateTime& modified = {})
{
    return {path, size, modified};
}

// Calls data() on the model directly, so the model's own handling of an index is tested, even of
// an invalid one.
QVariant cell(const LargeFileModel& model, int row, int column, int role)
{
    return model.data(model.index(row, column), role);
}

// Gives an empty string when there is no brush, so "no colour" can be written as "" in a test
// table. Upper case on this side and in token() keeps the comparison independent of how the hex
// digits are written.
QString colorOf(const QVariant& brush)
{
    return brush.isValid() ? brush.value<QBrush>().color().name().toUpper() : QString();
}

QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

} // namespace

// The tests are private slots, found by Qt Test through the meta-object, and share no state.
class TestLargeFileModel : public QObject {
    Q_OBJECT

private slots:
    // The cases fix the order of the rules as well as the rules. System folders and system files
    // are tried first, then the signs of a disposable file, and what matches neither is rated
    // "谨慎删".
    void advice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("downloads folder") << "D:/Downloads/setup.exe"
                                          << "安全删";
        QTest::newRow("suffix in capitals") << "D:/Games/patch.ZIP"
                                            << "安全删";
        QTest::newRow("unknown game data") << "D:/Games/data.pak"
                                           << "谨慎删";
        QTest::newRow("page file") << "C:/pagefile.sys"
                                   << "不建议";
        QTest::newRow("hibernation file in capitals") << "C:/HIBERFIL.SYS"
                                                      << "不建议";
        // An .msi counts as disposable elsewhere, but not in this folder. Testing the suffix first
        // would offer files that Windows needs for repair and uninstall.
        QTest::newRow("installer folder beats msi") << "C:/Windows/Installer/abc.msi"
                                                    << "不建议";
        QTest::newRow("system32 beats log") << "C:/Windows/System32/setup.log"
                                            << "不建议";
        // Being under Windows is not enough for a bad rating. The Temp folder makes this file
        // safe, while the same name under WinSxS below stays doubtful, so the .cab suffix decides
        // nothing.
        QTest::newRow("windows temp") << "C:/Windows/Temp/big.cab"
                                      << "安全删";
        QTest::newRow("component store") << "C:/Windows/WinSxS/big.cab"
                                         << "谨慎删";
        // Only "gz" is looked at, and that is not one of the disposable suffixes.
        QTest::newRow("last suffix only") << "D:/Backup/archive.tar.gz"
                                          << "谨慎删";
        // The folder is "MediaCache.old", not an exact cache name, so a match on the beginning of
        // the name has to be enough.
        QTest::newRow("media cache prefix") << "D:/Video/MediaCache.old/clip.bin"
                                            << "安全删";
        // Folders are split at "/" only, so paths must reach the model with forward slashes. With
        // backslashes the whole string is one file name, and neither "Downloads" nor
        // "pagefile.sys" is recognised.
        QTest::newRow("backslashes are no folders") << "C:\\Users\\me\\Downloads\\big.bin"
                                                    << "谨慎删";
        QTest::newRow("a backslash path is one name") << "C:\\pagefile.sys"
                                                      << "谨慎删";
    }

    void advice()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(largeFileAdviceLabel(item(path)), label);

        LargeFileModel model;
        model.setRecords({item(path)});
        QCOMPARE(cell(model, 0, LargeFileModel::AdviceColumn, Qt::DisplayRole).toString(), label);
        const QString tip = cell(model, 0, LargeFileModel::AdviceColumn, Qt::ToolTipRole).toString();
        // The tooltip must open with the same label as the cell, so the two cannot disagree about
        // the rating.
        QVERIFY2(tip.startsWith(label + QStringLiteral(": ")), qPrintable(tip));
        const char* color = label == QStringLiteral("安全删") ? themeColorSuccess()
            : label == QStringLiteral("不建议")               ? themeColorDanger()
                                                              : themeColorWarning();
        QCOMPARE(colorOf(cell(model, 0, LargeFileModel::AdviceColumn, Qt::ForegroundRole)), token(color));
    }

    void adviceExplanations()
    {
        LargeFileModel model;
        // One path per rating, in the order of the tips: a download, a file without any sign, and
        // a system file.
        model.setRecords({item("D:/Downloads/a.bin"), item("D:/a.bin"), item("C:/swapfile.sys")});
        const QStringList tips{
            QStringLiteral("安全删: 下载、缓存、临时文件或安装包特征明显,仍建议确认不再需要。"),
            QStringLiteral("谨慎删: 未命中明确缓存/临时目录,建议先打开文件位置确认用途。"),
            QStringLiteral("不建议: 位于系统关键目录或属于 pagefile/hiberfil/swapfile 等系统文件。"),
        };
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(model, row, LargeFileModel::AdviceColumn, Qt::ToolTipRole).toString(), tips.at(row));
    }

    // An empty colour means that the cell has no brush. The warning colour starts at exactly 1 GiB
    // and the danger colour at exactly 5 GiB.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("zero") << qint64(0) << "—"
                              << "";
        QTest::newRow("negative") << qint64(-1) << "—"
                                  << "";
        QTest::newRow("50 MB") << qint64(52428800) << "50.0 MB"
                               << "";
        QTest::newRow("100 MB") << qint64(104857600) << "100 MB"
                                << "";
        QTest::newRow("1 GiB") << GiB << "1.00 GB" << token(themeColorWarning());
        // One byte below the limit rounds to "5.00 GB" but keeps the warning colour, because the
        // colour is chosen from the bytes and not from the text.
        QTest::newRow("5 GiB - 1") << 5 * GiB - 1 << "5.00 GB" << token(themeColorWarning());
        QTest::newRow("5 GiB") << 5 * GiB << "5.00 GB" << token(themeColorDanger());
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QFETCH(QString, color);
        LargeFileModel model;
        model.setRecords({item("D:/a.bin", bytes)});
        QCOMPARE(cell(model, 0, LargeFileModel::SizeColumn, Qt::DisplayRole).toString(), text);
        QCOMPARE(cell(model, 0, LargeFileModel::SizeColumn, Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 bytes").arg(bytes));
        QCOMPARE(colorOf(cell(model, 0, LargeFileModel::SizeColumn, Qt::ForegroundRole)), color);
        // Sorting needs the raw number, so it is returned even for 0 and -1, where the display
        // shows just a dash.
        QCOMPARE(cell(model, 0, LargeFileModel::SizeColumn, Qt::UserRole).toLongLong(), bytes);
    }

    void age_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QString>("age");
        // The age counts calendar days, not spans of 24 hours, so the cases are built from today's
        // midnight. 23:00 yesterday is one day ago even if the test runs at 00:30, and noon ten
        // days back is ten days at any hour.
        const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
        QTest::newRow("an hour before midnight") << midnight.addSecs(-3600) << "1 天前修改";
        QTest::newRow("ten days") << midnight.addDays(-10).addSecs(12 * 3600) << "10 天前修改";
        QTest::newRow("today") << midnight << "今天修改";
        // A time ahead of the clock counts as today, so no negative number of days is shown.
        QTest::newRow("future") << midnight.addDays(3) << "今天修改";
    }

    void age()
    {
        QFETCH(QDateTime, modified);
        QFETCH(QString, age);
        LargeFileModel model;
        model.setRecords({item("D:/a.bin", 1, modified)});
        QCOMPARE(cell(model, 0, LargeFileModel::ModifiedColumn, Qt::DisplayRole).toString(),
                 modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // The tooltip adds the seconds that the cell leaves out and puts the age on a second line.
        QCOMPARE(cell(model, 0, LargeFileModel::ModifiedColumn, Qt::ToolTipRole).toString(),
                 modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\n') + age);
    }

    void invalidTime()
    {
        LargeFileModel model;
        // Without a time the cell stays empty and the tooltip says so, instead of showing an age
        // worked out from an invalid date.
        model.setRecords({item("D:/a.bin")});
        QCOMPARE(cell(model, 0, LargeFileModel::ModifiedColumn, Qt::DisplayRole).toString(), QString());
        QCOMPARE(cell(model, 0, LargeFileModel::ModifiedColumn, Qt::ToolTipRole).toString(),
                 QStringLiteral("修改时间不可用"));
    }

    void columnsAndHeaders()
    {
        LargeFileModel model;
        model.setRecords({item("D:/Games/data.pak", 3 * GiB)});
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        const QStringList headers{"文件名", "大小", "修改时间", "建议", "完整路径"};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
            QVERIFY(!model.headerData(column, Qt::Vertical).isValid());
            QVERIFY(!model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).isValid());
            const QVariant alignment = cell(model, 0, column, Qt::TextAlignmentRole);
            // Only size and advice set an alignment; the others leave it to the view. 0x81 is 129
            // in decimal.
            if (column == 1 || column == 3)
                QCOMPARE(alignment.toInt(), 0x81);
            else
                QVERIFY(!alignment.isValid());
        }
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QCOMPARE(cell(model, 0, 0, Qt::DisplayRole).toString(), QStringLiteral("data.pak"));
        QCOMPARE(cell(model, 0, 0, Qt::ToolTipRole).toString(), QStringLiteral("data.pak"));
        QCOMPARE(cell(model, 0, 4, Qt::DisplayRole).toString(), QStringLiteral("D:/Games/data.pak"));
        QCOMPARE(cell(model, 0, 4, Qt::ToolTipRole).toString(), QStringLiteral("D:/Games/data.pak"));
        QVERIFY(!cell(model, 0, 0, Qt::ForegroundRole).isValid());
        QVERIFY(!cell(model, 0, 0, Qt::DecorationRole).isValid());
        // Row 1 and column 5 are each one past the end. Like the null index below, they must give
        // an invalid variant and not read outside the records.
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        QVERIFY(!model.data(model.index(0, 5)).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    // Every column sorts: by name, size, time, advice level and path.
    void sortsByEveryColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("name") << 0 << QStringList{"D:/x/a.bin", "C:/Windows/System32/B.dll", "D:/Downloads/c.iso"};
        QTest::newRow("size") << 1 << QStringList{"D:/Downloads/c.iso", "D:/x/a.bin", "C:/Windows/System32/B.dll"};
        QTest::newRow("time") << 2 << QStringList{"C:/Windows/System32/B.dll", "D:/Downloads/c.iso", "D:/x/a.bin"};
        // Advice sorts by level and not by label: the download is safe, "D:/x/a.bin" is doubtful
        // and the System32 file comes last.
        QTest::newRow("advice") << 3 << QStringList{"D:/Downloads/c.iso", "D:/x/a.bin", "C:/Windows/System32/B.dll"};
        QTest::newRow("path") << 4 << QStringList{"C:/Windows/System32/B.dll", "D:/Downloads/c.iso", "D:/x/a.bin"};
    }

    void sortsByEveryColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        const QDateTime base(QDate(2024, 5, 1), QTime(12, 0));
        LargeFileModel model;
        model.setRecords({item("D:/x/a.bin", 200, base.addDays(2)), item("C:/Windows/System32/B.dll", 300, base),
                          item("D:/Downloads/c.iso", 100, base.addDays(1))});
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The proxy compares user role values, so sizes order as numbers and times as dates
        // instead of by their texts. Ignoring case puts "a.bin" before "B.dll", which a plain
        // character comparison would reverse.
        proxy.setSortRole(Qt::UserRole);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy.sort(column, Qt::AscendingOrder);
        QStringList paths;
        // Column 4 holds the full path, which identifies each row whichever column was sorted.
        for (int row = 0; row < proxy.rowCount(); ++row)
            paths << proxy.index(row, 4).data().toString();
        QCOMPARE(paths, ascending);
    }

    void itemsAndRemoval()
    {
        LargeFileModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.clear();
        // Clearing an empty model still sends a reset, so listeners can rely on one per call.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.rowAt(0).path.isEmpty());
        QVERIFY(model.rowAt(-1).path.isEmpty());
        QVERIFY(!model.removeItem(item("D:/a.bin")));

        // Two records share a path and the third differs only in case; the sizes 1, 2 and 3 tell
        // them apart afterwards.
        model.setRecords({item("D:/a.bin", 1), item("D:/A.bin", 2), item("D:/a.bin", 3)});
        QCOMPARE(resets.size(), 2);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Size 99 matches no record, yet the call succeeds because only the path is compared. It
        // removes the first match alone, so sizes 2 and 3 remain and the duplicate survives.
        QVERIFY(model.removeItem(item("D:/a.bin", 99)));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(removed.first().at(2).toInt(), 0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowAt(0).sizeBytes, 2);
        QCOMPARE(model.rowAt(1).sizeBytes, 3);
        // The path comparison respects case, so this spelling finds nothing and the rows stay.
        QVERIFY(!model.removeItem(item("d:/a.BIN")));
        // Row 2 no longer exists, and rowAt answers with a default record of size 0.
        QCOMPARE(model.rowAt(2).sizeBytes, 0);
    }
};

// The .moc include below supplies the meta-object code for the class in this source file; without
// it the program would not link.
TAMBERLODE_GUI_TEST_MAIN(TestLargeFileModel)
#include "tst_largefilemodel.moc"
