/*
 * Converts one profile between its JSON element and memory, and supplies the endpoint origin for a
 * blank base URL. Reading unprotects the key itself, while writing takes key text that is already
 * protected, so the caller has to deal with a failed protection before it calls toJson().
 */
#include "ai/AiProfile.h"

#include "core/JsonFields.h"
#include "platform/Dpapi.h"

namespace tamberlode {

namespace {

const QString kOpenAiCompatibleWord = QStringLiteral("openai_compatible");

} // namespace

QString defaultBaseUrl(AiProvider provider)
{
    return provider == AiProvider::OpenAiCompatible ? QStringLiteral("https://api.openai.com")
                                                    : QStringLiteral("https://api.anthropic.com");
}

bool AiProfile::isUsable() const
{
    return !apiKey.trimmed().isEmpty() && !model.trimmed().isEmpty();
}

AiProfile AiProfile::fromJson(const QJsonObject& object)
{
    AiProfile profile;
    profile.id = json::string(object, QStringLiteral("id"));
    profile.name = json::string(object, QStringLiteral("name"));
    // Any other word, or none, leaves the default Anthropic; " OpenAI_Compatible " still matches
    // after trimming and lowering.
    if (json::string(object, QStringLiteral("provider")).trimmed().toLower() == kOpenAiCompatibleWord)
        profile.provider = AiProvider::OpenAiCompatible;
    profile.baseUrl = json::string(object, QStringLiteral("baseUrl"));
    const QString apiKeyEnc = json::string(object, QStringLiteral("apiKeyEnc"));
    // An empty apiKey can therefore mean no stored key or one that failed to unprotect; the
    // profile service tells them apart by reading apiKeyEnc again.
    if (!apiKeyEnc.isEmpty())
        profile.apiKey = QString::fromUtf8(platform::Dpapi::unprotect(apiKeyEnc.toLatin1()));
    profile.model = json::string(object, QStringLiteral("model"));
    return profile;
}

QJsonObject AiProfile::toJson(const QString& apiKeyEnc) const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("provider"),
         provider == AiProvider::OpenAiCompatible ? kOpenAiCompatibleWord : QStringLiteral("anthropic")},
        {QStringLiteral("baseUrl"), baseUrl},
        {QStringLiteral("apiKeyEnc"), apiKeyEnc},
        {QStringLiteral("model"), model},
    };
}

} // namespace tamberlode
