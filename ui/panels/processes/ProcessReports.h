#pragma once

#include "core/records/ProcessSnapshot.h"
#include "core/records/SignatureStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The process page's two plain-text reports, built from the texts the table shows.
namespace tamberlode::processreports {

// What the signature cache knew of a process's executable when the report was made.
struct Signature {
    int status = SignatureStatus::NotQueried;
    QString signer; // empty: not cached
};

struct Row {
    ProcessSnapshot process;
    Signature signature;
};

// Ten lines describing one process.
QString details(const ProcessSnapshot& process, const Signature& signature);

// What the view was filtered by when the snapshot was taken.
struct SnapshotView {
    QString searchText;
    QString signatureFilter; // the filter's text, empty for all signatures
    int totalCount = 0;
    QDateTime time;
};

// The filter, the totals and signature counts over the visible processes, three lines each.
QString snapshot(const QList<Row>& visible, const SnapshotView& view);

} // namespace tamberlode::processreports
