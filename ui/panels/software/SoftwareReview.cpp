/*
 * Builds the prompt and data for a model that judges installed programs, then reads its JSON
 * answer back. Ids tie the two ends together: buildRequest() sends one per program and
 * parseReply() returns it with each verdict. The keys id, verdict and reason named in
 * systemPrompt() must match those the parser looks up.
 */
#include "ui/panels/software/SoftwareReview.h"

#include "ui/panels/software/UninstallModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamberlode::softwarereview {

QString systemPrompt()
{
    return QStringLiteral(
        "你是 Windows 软件管理专家。用户给你一组「已安装软件」, 逐个判断是否建议卸载。"
        "只输出 JSON 数组, 不要任何额外文字或 markdown 围栏。"
        "每个元素: {\"id\":\"原样回传\",\"verdict\":\"可卸|谨慎|勿动\",\"reason\":\"≤30字中文理由\"}。"
        "判断依据: 这是什么软件、是否常用/捆绑/广告/冗余、卸载是否安全、是否系统或运行库依赖(勿动)。");
}

Request buildRequest(const QList<UninstallEntry>& items)
{
    Request request;
    QJsonArray programs;
    for (const UninstallEntry& item : items) {
        const QString id = entryId(item);
        // Ids are appended in item order, so ids[i] belongs to items[i].
        request.ids.append(id);
        programs.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("name"), item.displayName},
                                    {QStringLiteral("version"), item.displayVersion},
                                    {QStringLiteral("publisher"), item.publisher},
                                    {QStringLiteral("size"), formatSizeKbOrDash(item.sizeKb)},
                                    {QStringLiteral("location"), item.installLocation}});
    }
    request.userText = QStringLiteral("请逐个判断以下软件 (JSON):\n%1")
                           .arg(QString::fromUtf8(QJsonDocument(programs).toJson(QJsonDocument::Compact)));
    return request;
}

QList<Verdict> parseReply(const QString& reply)
{
    QString kept = reply.trimmed();
    const qsizetype open = kept.indexOf(QLatin1Char('['));
    const qsizetype close = kept.lastIndexOf(QLatin1Char(']'));
    // Drops text around the array, such as a markdown fence: "Result: [{...}] done" becomes
    // "[{...}]". Without a bracket pair the whole reply goes to the parser.
    if (open >= 0 && close > open)
        kept = kept.mid(open, close - open + 1);
    const QJsonDocument document = QJsonDocument::fromJson(kept.toUtf8());
    QList<Verdict> verdicts;
    // A failed parse or a non-array document gives an empty array, hence no verdicts.
    const QJsonArray elements = document.array();
    for (const QJsonValue& element : elements) {
        const QJsonObject object = element.toObject();
        Verdict verdict{object.value(QStringLiteral("id")).toString(),
                        object.value(QStringLiteral("verdict")).toString(),
                        object.value(QStringLiteral("reason")).toString()};
        // Non-object elements and missing or non-string values read as empty strings, so such
        // entries are dropped here; an empty reason is accepted.
        if (!verdict.id.isEmpty() && !verdict.verdict.isEmpty())
            verdicts.append(verdict);
    }
    return verdicts;
}

} // namespace tamberlode::softwarereview
