#pragma once

#include "core/records/NetConnection.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The network page's two plain-text reports, built from the texts the table shows.
namespace tamberlode::netreports {

// Eight lines describing one endpoint.
QString details(const NetConnection& connection);

// The whole list and the traffic rates when the snapshot was taken.
struct SnapshotView {
    int totalCount = 0;
    QDateTime time;
    double recvKBs = 0;
    double sendKBs = 0;
};

// The counts over the visible endpoints (as the cards count them), the rates and one line per
// endpoint.
QString snapshot(const QList<NetConnection>& visible, const SnapshotView& view);

} // namespace tamberlode::netreports
