#pragma once

#include "ai/PromptRequest.h"
#include "core/records/NetConnection.h"
#include "core/records/ProcessSnapshot.h"
#include "core/records/ServiceItem.h"
#include "core/records/StartupItem.h"
#include "core/records/SystemMetrics.h"
#include "core/records/UninstallEntry.h"
#include "scanners/JunkItem.h"
#include "scanners/LargeFileItem.h"
#include "scanners/VirusThreatItem.h"
#include "services/AlertEvent.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tamberlode {

// The questions that explain an item selected in another page. Each gives nothing for a record
// that names no item (its guard), so the chat sends nothing for it.
class ExplainPrompts {
public:
    static std::optional<PromptRequest> process(const ProcessSnapshot& process);
    static std::optional<PromptRequest> memory(const SystemMetrics& sample);
    static std::optional<PromptRequest> startup(const StartupItem& item);
    static std::optional<PromptRequest> connection(const NetConnection& connection);
    static std::optional<PromptRequest> software(const UninstallEntry& entry);
    static std::optional<PromptRequest> file(const LargeFileItem& item);
    static std::optional<PromptRequest> junk(const JunkItem& item);
    static std::optional<PromptRequest> threat(const VirusThreatItem& threat);
    static std::optional<PromptRequest> alert(const AlertEvent& event);
    static std::optional<PromptRequest> service(const ServiceItem& service);

    // One rule for sizes: MB with 1 decimal below 100 MB, 0 from there, GB with 2 decimals from
    // 1024 MB; the three differ in their unit and in what a size of 0 or less reads.
    static QString formatSizeKb(qint64 kilobytes);      // "—" for ≤ 0
    static QString formatSizeBytes(qint64 bytes);       // "—" for ≤ 0
    static QString formatSizeBytesOrZero(qint64 bytes); // "0 MB" for ≤ 0

    ExplainPrompts() = delete;
};

} // namespace tamberlode
