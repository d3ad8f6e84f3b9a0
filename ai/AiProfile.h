#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace tamberlode {

// The protocol a profile speaks; the numbers are part of the stored and passed-on form.
enum class AiProvider : qint32 {
    Anthropic = 0,        // Anthropic Messages
    OpenAiCompatible = 1, // OpenAI-compatible chat completions
};

// The endpoint origin used when a profile leaves its base URL blank.
QString defaultBaseUrl(AiProvider provider);

// One AI model profile. The key is held in the clear in memory only; the store file keeps
// its protected form.
struct AiProfile {
    QString id;
    QString name;
    AiProvider provider = AiProvider::Anthropic;
    QString baseUrl;
    QString apiKey;
    QString model;

    // A request can be sent with it: key and model are not blank.
    bool isUsable() const;

    // One element of the store's "profiles": missing keys give empty fields, a key that cannot
    // be unprotected gives an empty apiKey.
    static AiProfile fromJson(const QJsonObject& object);
    // The store element, with the already protected key text.
    QJsonObject toJson(const QString& apiKeyEnc) const;
};

} // namespace tamberlode
