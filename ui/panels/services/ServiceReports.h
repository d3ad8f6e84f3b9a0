#pragma once

#include "core/records/ServiceItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The services page's counts and its two plain-text reports, built from the texts the table
// shows.
namespace tamberlode::servicereports {

// How many of a list of services run, are stopped, change state, and how they start.
struct Counts {
    int running = 0;
    int stopped = 0;
    int pending = 0; // start, stop, continue or pause pending
    int disabled = 0;
    int automatic = 0; // delayed or not
    int manual = 0;
};
Counts count(const QList<ServiceItem>& services);

// A service's dependencies in both directions, as the service manager listed them.
struct Dependencies {
    QStringList dependencies;
    QStringList dependents;
};

// Twelve lines describing one service; `resolvedPath` is the file its command names.
QString details(const ServiceItem& service, const QString& resolvedPath, const Dependencies& links,
                const QDateTime& time);

// What the view was filtered by when the snapshot was taken.
struct SnapshotView {
    QString searchText;
    int totalCount = 0;
    QDateTime time;
};

// The filter, the counts over the visible services and two lines per service.
QString snapshot(const QList<ServiceItem>& visible, const SnapshotView& view);

} // namespace tamberlode::servicereports
