/*
 * Turns one startup item, or the list of visible ones, into plain text with the labels the cards
 * use. Signature status and signer come from cache lookups, with a placeholder where the signer is
 * empty. The single-item report is a fixed list of lines; the snapshot makes one pass that fills
 * the counters and the item lines together, then puts the filter and the totals ahead of those
 * lines. Neither report changes the items or keeps state between calls.
 */
#include "ui/panels/startup/StartupReports.h"

#include "core/records/SignatureStatus.h"
#include "ui/panels/startup/StartupItemTexts.h"
#include "ui/panels/startup/StartupPanel.h"

#include <QStringList>

namespace tamberlode::startupreports {

namespace {

// Only an empty value is replaced; one made of spaces passes through. The substitutes are narrow
// literals with Chinese text, so they are decoded as UTF-8.
QString orSubstitute(const QString& value, const char* substitute)
{
    return value.isEmpty() ? QString::fromUtf8(substitute) : value;
}

QString stateWord(const StartupItem& item)
{
    return item.enabled ? QStringLiteral("启用") : QStringLiteral("禁用");
}

// The same counts the page's summary line makes, plus the signature tally.
struct Counters {
    int enabled = 0;
    int disabled = 0;
    int trusted = 0;
    int untrusted = 0;
    int unsigned_ = 0;
    int unverified = 0;
    int suggested = 0;

    // Each item raises one of the two state counts and one of the four signature counts, so either
    // group adds up to the number of visible items. A status outside the three named ones counts
    // as unverified.
    void add(const StartupItem& item, int status)
    {
        ++(item.enabled ? enabled : disabled);
        switch (status) {
        case SignatureStatus::Signed: ++trusted; break;
        case SignatureStatus::Invalid: ++untrusted; break;
        case SignatureStatus::Unsigned: ++unsigned_; break;
        default: ++unverified; break;
        }
        // A disabled item has nothing left to switch off, so it adds no suggestion.
        if (item.enabled && isSuspiciousSignature(status))
            ++suggested;
    }
    // An estimate of two seconds per suggested item: three suggestions give 6.
    int saving() const { return suggested * 2; }
};

} // namespace

QString details(const StartupItem& item, int modelRow)
{
    const int status = startuptexts::cachedStatus(item);
    const QStringList lines{
        QStringLiteral("TamberLode 启动项详情"),
        QStringLiteral("名称: %1").arg(item.name),
        QStringLiteral("来源: %1").arg(startuptexts::sourceLabel(item)),
        QStringLiteral("注册表路径: %1").arg(startuptexts::sourceLocation(item)),
        QStringLiteral("状态: %1").arg(stateWord(item)),
        QStringLiteral("签名状态: %1").arg(startuptexts::signatureText(status)),
        QStringLiteral("签名者: %1").arg(orSubstitute(startuptexts::cachedSigner(item), "(未缓存)")),
        QStringLiteral("启动影响: %1").arg(StartupPanel::impactText(item, modelRow)),
        QStringLiteral("AI 建议: %1").arg(StartupPanel::adviceText(item)),
        QStringLiteral("启动命令: %1").arg(orSubstitute(startuptexts::commandText(item), "(未提供)")),
        QStringLiteral("可执行路径: %1").arg(orSubstitute(item.exePath, "(未解析)")),
    };
    return lines.join(QLatin1Char('\n'));
}

QString snapshot(const QList<VisibleItem>& visible, const SnapshotView& view)
{
    Counters counters;
    QStringList itemLines;
    for (const VisibleItem& entry : visible) {
        const StartupItem& item = entry.item;
        const int status = startuptexts::cachedStatus(item);
        counters.add(item, status);
        // One arg() call with all six texts fills the markers in a single pass, so a name that
        // contains %2 is printed as it is; chained calls would replace it.
        itemLines.append(QStringLiteral("- [%1] %2 | %3 | %4 | %5 | %6")
                             .arg(stateWord(item), orSubstitute(item.name, "(未命名)"), startuptexts::sourceLabel(item),
                                  startuptexts::signatureText(status), StartupPanel::impactText(item, entry.modelRow),
                                  StartupPanel::adviceText(item)));
        itemLines.append(
            QStringLiteral("  签名者: %1").arg(orSubstitute(startuptexts::cachedSigner(item), "(未缓存)")));
        itemLines.append(QStringLiteral("  命令: %1").arg(orSubstitute(startuptexts::commandText(item), "(未提供)")));
    }
    // With no visible items the counts are 0 and the joined item text is empty, so the report ends
    // with the list heading and a line break.
    const QStringList parts{
        QStringLiteral("TamberLode 启动项管理快照"),
        QStringLiteral("生成时间: %1").arg(view.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
        QStringLiteral("搜索条件: %1").arg(orSubstitute(view.searchText.trimmed(), "(无)")),
        QStringLiteral("可疑筛选: %1").arg(view.onlySuspicious ? QStringLiteral("仅看可疑") : QStringLiteral("全部")),
        QStringLiteral("可见/总数: %1 / %2").arg(QString::number(visible.size()), QString::number(view.totalCount)),
        QStringLiteral("状态统计: 启用 %1 · 禁用 %2")
            .arg(QString::number(counters.enabled), QString::number(counters.disabled)),
        QStringLiteral("签名统计: 可信 %1 · 不可信 %2 · 未签名 %3 · 未验证 %4")
            .arg(QString::number(counters.trusted), QString::number(counters.untrusted),
                 QString::number(counters.unsigned_), QString::number(counters.unverified)),
        QStringLiteral("AI 建议: 建议禁用 %1 项 · 预计节省 ≈ %2s")
            .arg(QString::number(counters.suggested), QString::number(counters.saving())),
        QStringLiteral("可见启动项:"),
        itemLines.join(QLatin1Char('\n')),
    };
    return parts.join(QLatin1Char('\n'));
}

} // namespace tamberlode::startupreports
