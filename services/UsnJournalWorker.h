#pragma once

#include "core/CancellableWorker.h"
#include "services/AlertEvent.h"

#include <QChar>

namespace tamberlode {

// Watches the file-system change journal of one drive and reports each change as an alert.
// Lives on a thread of its own; process() runs the watch and always ends with stopped().
class UsnJournalWorker : public CancellableWorker {
    Q_OBJECT
public:
    UsnJournalWorker(QChar drive, QObject* parent = nullptr);

signals:
    void alert(tamberlode::AlertEvent evt);
    void failed(QString reason);
    void started_();
    void stopped();

public slots:
    void process();

private:
    QChar m_drive;
    qint64 m_nextUsn = 0; // where the journal watch resumes reading
};

} // namespace tamberlode
