#pragma once

#include "core/records/StartupItem.h"

#include <QString>

// How a startup item reads wherever the page shows it: the model's columns, the cards, the
// details dialog and both reports take their texts from here, so they always agree.
namespace tamberlode::startuptexts {

// "用户" / "系统" for a Run key, then "服务", "计划任务", "Shell 扩展"; empty for any other source.
QString sourceLabel(const StartupItem& item);
// Where the item is registered; empty for an unknown source.
QString sourceLocation(const StartupItem& item);
// The first line of the source column's tooltip.
QString scopeSentence(const StartupItem& item);
// "—", "已签名 ✓", "签名无效", "未签名", "未知" for 0 to 4; an empty text for anything else.
QString signatureText(int status);
// The command, or the executable path when the command is empty.
QString commandText(const StartupItem& item);
// The cached signature status of the item's executable.
int cachedStatus(const StartupItem& item);
QString cachedSigner(const StartupItem& item);
bool isSuspicious(const StartupItem& item);
// Enabled and suspicious: what the advice asks to disable.
bool isSuggestedForDisabling(const StartupItem& item);
// The letter of an avatar: the trimmed name's first character upper-cased, "?" without one.
QString avatarLetter(const StartupItem& item);

} // namespace tamberlode::startuptexts
