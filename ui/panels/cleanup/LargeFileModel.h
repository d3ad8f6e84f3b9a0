#pragma once

#include "scanners/LargeFileItem.h"
#include "ui/panels/cleanup/FileListModel.h"

namespace tamberlode {

// How safe deleting a large file looks, judged from its path alone.
enum class LargeFileAdvice {
    Safe = 0,
    Caution = 1,
    NotRecommended = 2,
};

// Never stored: the model, the filter and the page's texts compute it from the path each
// time, so they always agree.
LargeFileAdvice largeFileAdvice(const LargeFileItem& item);
// "安全删", "谨慎删" or "不建议"; also what the advice filter compares.
QString largeFileAdviceLabel(const LargeFileItem& item);
// The size of one file as the table shows it: "—" for 0 bytes or less, else formatTotalSize.
QString formatFileSize(qint64 bytes);

// The rows of one large-file scan, in the order the scan delivered them (largest first):
// name, size, modification time, advice and full path. Every column has a sort value in
// Qt::UserRole, so a click on any header sorts.
class LargeFileModel : public FileListModel<LargeFileItem> {
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, AdviceColumn, PathColumn, ColumnCount };

    explicit LargeFileModel(QObject* parent = nullptr);
    ~LargeFileModel() override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Removes the first row with exactly this item's path; false when there is none.
    bool removeItem(const LargeFileItem& item) { return removePath(item.path); }
};

} // namespace tamberlode
