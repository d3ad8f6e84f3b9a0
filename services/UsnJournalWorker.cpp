#include "services/UsnJournalWorker.h"

namespace tamberlode {

UsnJournalWorker::UsnJournalWorker(QChar drive, QObject* parent)
    : CancellableWorker(parent)
    , m_drive(drive)
{
}

void UsnJournalWorker::process()
{
    emit started_();
    // The change journal exists only on NTFS volumes under Windows; this build has no
    // journal to read, so the watch ends at once.
    emit failed(QStringLiteral("当前平台不支持 USN Journal"));
    emit stopped();
}

} // namespace tamberlode
