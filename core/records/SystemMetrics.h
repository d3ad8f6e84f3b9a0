#pragma once

#include <QMetaType>

namespace tamberlode {

// One resource sample. Rates and busy percentages are measured between two samples.
struct SystemMetrics {
    double cpuPercent = 0;
    double memoryPercent = 0;
    quint64 memoryUsedBytes = 0;
    quint64 memoryTotalBytes = 0;
    double diskPercent = 0;
    double diskReadKBs = 0;
    double diskWriteKBs = 0;
    double netRecvKBs = 0;
    double netSendKBs = 0;
    double commitPercent = 0;
    quint64 commitChargeBytes = 0;
    quint64 commitLimitBytes = 0; // 0 means unknown
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::SystemMetrics)
