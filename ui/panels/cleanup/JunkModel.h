#pragma once

#include "scanners/JunkItem.h"
#include "ui/panels/cleanup/JunkReview.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The categories of one junk scan, in the order the scanner delivered them (by group, then
// largest first), each with a check mark that picks it for cleaning and the AI's review of it.
// The table shows it as it is: no proxy, no sorting.
class JunkModel : public RecordListModel<JunkItem> {
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        GroupColumn,
        DescriptionColumn,
        SizeColumn,
        FileCountColumn,
        AdviceColumn,
        ReviewColumn,
        ColumnCount
    };

    explicit JunkModel(QObject* parent = nullptr);
    ~JunkModel() override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the check mark of column 0 can be set; the partly checked state counts as unchecked.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString idAt(int row) const;
    bool isChecked(int row) const;
    const JunkReview& reviewAt(int row) const;

    QList<JunkItem> checkedItems() const;
    int checkedCount() const;
    qint64 checkedBytes() const;
    qint64 totalBytes() const;

    void setAllChecked(bool checked);
    void checkSafeOnly();
    // Removes the first row with this id; false when there is none.
    bool removeById(const QString& id);
    int indexOfId(const QString& id) const;

    // The review operations act on whatever row carries the id now and skip unknown ids;
    // they leave the check marks alone, so they emit no checkStateChanged.
    void markReviewing(const QStringList& ids);
    void setReviewResult(const QString& id, const QString& verdict, const QString& reason);
    void setReviewFailed(const QString& id, const QString& message);

signals:
    // After every change of the check marks or of the rows.
    void checkStateChanged();

private:
    // A new list: safe categories arrive checked, caution ones unchecked, none reviewed.
    void recordsReplaced() override;
    void recordsReset() override;
    void emitCheckColumnChanged();
    void reviewChanged(int row);

    QList<bool> m_checkFlags;
    QList<JunkReview> m_reviews;
};

} // namespace tamberlode
