#pragma once

#include "scanners/JunkItem.h"

#include "core/CancellableWorker.h"

namespace tamberlode {

// Measures every junk category in turn, for one run on a thread of its own: construct without
// parent, move to the thread, call process() once, delete with the thread. Ends with exactly one
// of finished or cancelled; an unreadable category simply measures as empty.
class JunkScanner : public CancellableWorker {
    Q_OBJECT

public:
    explicit JunkScanner(QObject* parent = nullptr);

signals:
    void progress(QString categoryName, int index, int total);
    void finished(QList<tamberlode::JunkItem> items, qlonglong totalBytes);
    void cancelled();

public slots:
    void process();
};

} // namespace tamberlode
