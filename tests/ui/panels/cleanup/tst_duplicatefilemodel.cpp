#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/cleanup/DuplicateFileModel.h"

#include <QColor>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

DuplicateFileItem item(const QString& path, qint64 size = 2048, const QDateTime& modified = {}, int group = 1,
                       const QString& hash = kHash)
{
    return {path, size, modified, group, hash};
}

QVariant cell(const DuplicateFileModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role);
}

} // namespace

class TestDuplicateFileModel : public QObject {
    Q_OBJECT

private slots:
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-3) << "-3 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1535 rounds down") << qint64(1535) << "1 KB";
        QTest::newRow("unit before rounding") << qint64(1048575) << "1024 KB";
        QTest::newRow("one MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("just below a GiB") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("one GiB") << qint64(1073741824) << "1.00 GB";
    }

    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        DuplicateFileModel model;
        model.setRecords({item(QStringLiteral("D:/a.bin"), bytes)});
        QCOMPARE(cell(model, 0, DuplicateFileModel::SizeColumn).toString(), text);
        QCOMPARE(cell(model, 0, DuplicateFileModel::SizeColumn, Qt::UserRole).toLongLong(), bytes);
        QVERIFY(cell(model, 0, 0, Qt::ToolTipRole).toString().contains(QStringLiteral("大小: %1  ·").arg(text)));
    }

    void rows_data()
    {
        QTest::addColumn<DuplicateFileItem>("record");
        QTest::addColumn<QStringList>("display");
        QTest::addColumn<QString>("toolTip");
        const QDateTime time(QDate(2024, 6, 1), QTime(9, 5, 7));
        QTest::newRow("full")
            << item(QStringLiteral("D:/Photos/a.jpg"), 2048, time, 3)
            << QStringList{"a.jpg", "2 KB", "2024-06-01 09:05", "组 3", "D:/Photos/a.jpg"}
            << "D:/Photos/a.jpg\n大小: 2 KB  ·  修改: 2024-06-01T09:05:07\nSHA-256: 0123456789abcdef…";
        QTest::newRow("no slash, invalid time, short hash")
            << item(QStringLiteral("a.jpg"), 10, QDateTime(), 1, QStringLiteral("abc"))
            << QStringList{"a.jpg", "10 B", "", "组 1", "a.jpg"} << "a.jpg\n大小: 10 B  ·  修改: \nSHA-256: abc…";
        QTest::newRow("trailing slash, empty hash")
            << item(QStringLiteral("D:/dir/"), 10, QDateTime(), 12, QString())
            << QStringList{"", "10 B", "", "组 12", "D:/dir/"} << "D:/dir/\n大小: 10 B  ·  修改: \nSHA-256: …";
    }

    void rows()
    {
        QFETCH(DuplicateFileItem, record);
        QFETCH(QStringList, display);
        QFETCH(QString, toolTip);
        DuplicateFileModel model;
        model.setRecords({record});
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(cell(model, 0, column).toString(), display.at(column));
            QCOMPARE(cell(model, 0, column, Qt::ToolTipRole).toString(), toolTip);
            QCOMPARE(cell(model, 0, column, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
            QCOMPARE(cell(model, 0, column, Qt::ForegroundRole).isValid(), column == 3);
        }
        QCOMPARE(cell(model, 0, 3, Qt::ForegroundRole).value<QColor>(), QColor(themeColorAccent()));
        QCOMPARE(cell(model, 0, 2, Qt::UserRole).toDateTime(), record.modified);
        QCOMPARE(cell(model, 0, 3, Qt::UserRole).toInt(), record.groupId);
        QCOMPARE(cell(model, 0, 0, Qt::UserRole).toString(), display.at(0));
        QCOMPARE(cell(model, 0, 4, Qt::UserRole).toString(), record.path);
        QVERIFY(!cell(model, 0, 0, Qt::DecorationRole).isValid());
        QVERIFY(!cell(model, 1, 0).isValid());
        QVERIFY(!cell(model, 1, 0, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(0, 5), Qt::ToolTipRole).isValid());
    }

    void headers()
    {
        DuplicateFileModel model;
        model.setRecords({item(QStringLiteral("D:/a.bin"))});
        const QStringList titles{"文件名", "大小", "修改时间", "重复组", "路径"};
        for (int section = 0; section < 5; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), titles.at(section));
            QVERIFY(!model.headerData(section, Qt::Vertical).isValid());
        }
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    }

    void removePathTakesTheFirstExactMatch()
    {
        DuplicateFileModel model;
        model.setRecords({item(QStringLiteral("D:/a.bin"), 1), item(QStringLiteral("D:/A.bin"), 2),
                          item(QStringLiteral("D:/a.bin"), 3)});
        QVERIFY(!model.removePath(QStringLiteral("D:/a.bi")));
        QVERIFY(!model.removePath(QStringLiteral("d:/a.bin")));
        QCOMPARE(model.rowCount(), 3);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QVERIFY(model.removePath(QStringLiteral("D:/a.bin")));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(model.rowAt(0).sizeBytes, 2);
        QCOMPARE(model.rowAt(1).sizeBytes, 3);
        QVERIFY(model.removePath(QStringLiteral("D:/a.bin")));
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.removePath(QStringLiteral("D:/a.bin")));
    }

    void clearResetsEvenWhenEmpty()
    {
        DuplicateFileModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.clear();
        QCOMPARE(resets.size(), 1);
        model.setRecords({item(QStringLiteral("D:/a.bin"))});
        model.clear();
        QCOMPARE(resets.size(), 3);
        QCOMPARE(model.rowCount(), 0);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestDuplicateFileModel)
#include "tst_duplicatefilemodel.moc"
