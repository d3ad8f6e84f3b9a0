#pragma once

#include "core/records/UninstallEntry.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>
#include <QStringList>

namespace tamberlode {

// The AI's second opinion on one row, beside the local advice and never an input to it.
struct ReviewState {
    enum Status : qint32 { NotReviewed = 0, Pending = 1, Answered = 2, Failed = 3 };
    qint32 status = NotReviewed;
    QString verdict; // as the AI returned it, not validated
    QString reason;  // the verdict's reason, or the failure message
};

// Advice levels of uninstallAdvice.
enum UninstallAdviceLevel : int { AdviceUninstallable = 0, AdviceCaution = 1, AdviceNotRecommended = 2 };

// The id an AI review sends and matches back: the registry key name, else the display name.
QString entryId(const UninstallEntry& entry);
// The local keyword rule; nothing stores it, every user computes it from the entry.
int uninstallAdvice(const UninstallEntry& entry);
QString adviceLabel(const UninstallEntry& entry);
bool isSystemComponent(const UninstallEntry& entry);
// The theme colour of an advice level: success, warning or danger.
const char* uninstallAdviceColor(int level);
// "系统 64", "系统 32", "用户", or empty for an unknown source.
QString uninstallSourceLabel(qint32 source);
// Sizes in KB as the page, its reports and the AI review write them: "0 MB" or "—" when
// unknown, MB with one decimal below 100 MB and none below 1024 MB, then GB with two.
QString formatSizeKb(qint64 kilobytes);
QString formatSizeKbOrDash(qint64 kilobytes);

// The installed programs as the service listed them, seven columns, with the review state
// of every row. It never sorts; the page's proxy does, by the size under Qt::UserRole.
class UninstallModel : public RecordListModel<UninstallEntry> {
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        VersionColumn,
        PublisherColumn,
        SizeColumn,
        AdviceColumn,
        ReviewColumn,
        LocationColumn,
        ColumnCount
    };

    explicit UninstallModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The first row with this id, or -1.
    int rowOfId(const QString& id) const;
    ReviewState reviewAt(int row) const;

    void setReviewPending(const QStringList& ids);
    void setReviewFailed(const QString& id, const QString& message);
    void setReviewVerdict(const QString& id, const QString& verdict, const QString& reason);

private:
    void recordsReplaced() override;
    // The review of the id's first row, or null; `notify` repaints only that row's review cell.
    ReviewState* reviewOf(const QString& id, int* row);
    void notifyReviewChanged(int row);

    QList<ReviewState> m_reviews;
};

} // namespace tamberlode
