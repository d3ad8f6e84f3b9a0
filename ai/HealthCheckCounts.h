#pragma once

#include "core/records/SystemMetrics.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace tamberlode {

struct HealthCheckDisk {
    QString rootPath;
    quint64 totalBytes = 0;
    quint64 availableBytes = 0; // to the user
};

// What the one-click health check counts on a pool thread, beside the resource sample.
struct HealthCheckCounts {
    qint32 startupTotal = 0; // registry Run entries
    qint32 startupEnabled = 0;
    qint32 startupSuspicious = 0; // cached verdict invalid or unsigned
    qint32 startupUnverified = 0; // not verified yet
    qint32 tasksTotal = 0;        // logon and boot tasks
    qint32 tasksEnabled = 0;
    qint32 shellExtensions = 0;
    qint32 servicesTotal = 0;
    qint32 servicesRunning = 0;
    qint32 servicesAuto = 0; // automatic, delayed included
    qint32 servicesDisabled = 0;
    bool servicesEnumerated = false;
    QList<HealthCheckDisk> disks; // volumes over 1 GiB, in the system's order
};

// Counts startup entries, tasks, shell extensions and services and lists the volumes. Runs on
// a pool thread: it reads the signature cache only and never starts a verification.
HealthCheckCounts collectHealthCheckCounts();

// The sample as the prompts quote it.
QString systemSnapshotText(const SystemMetrics& sample);
// The sample followed by the collector's lines.
QString inspectionSnapshotText(const SystemMetrics& sample, const HealthCheckCounts& extras);
// The "系统医生" request around a snapshot text.
QString inspectionPrompt(const QString& snapshot);

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::HealthCheckCounts)
