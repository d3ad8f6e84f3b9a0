#pragma once

#include "core/records/StartupItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The two plain-text reports of the startup page, built from the texts the cards show.
namespace tamberlode::startupreports {

// One visible item and its model row (the impact label depends on it).
struct VisibleItem {
    StartupItem item;
    int modelRow = -1;
};

// What the view was filtered by when the snapshot was taken.
struct SnapshotView {
    QString searchText;
    bool onlySuspicious = false;
    int totalCount = 0;
    QDateTime time;
};

// Eleven lines describing one item.
QString details(const StartupItem& item, int modelRow);
// The filter, the counts over the visible items and three lines per item.
QString snapshot(const QList<VisibleItem>& visible, const SnapshotView& view);

} // namespace tamberlode::startupreports
