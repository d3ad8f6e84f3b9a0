#pragma once

#include "ai/AiProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tamberlode {

// One row of the provider list the profile editor offers. Only what it fills in is stored
// (protocol, base URL, model); the row itself is found again from those when a profile is edited.
struct ProviderPreset {
    QString id;
    QString label;
    AiProvider protocol = AiProvider::Anthropic;
    QString baseUrl;          // empty: the protocol's default endpoint
    bool hideBaseUrl = false; // the editor hides the field and stores an empty base URL
    QStringList models;       // the first is the default
};

// The whole table, new on each call. Row numbers are a contract: the editor keeps them as item
// data, Anthropic profiles map to rows 0 and 1, unmatched OpenAI-compatible ones to the last.
QList<ProviderPreset> providerPresets();

// The row a stored profile is shown under: Anthropic → 1 with a base URL, else 0;
// OpenAI-compatible → the first preset whose non-empty base URL equals the trimmed one
// ignoring case, else the last row.
int presetRowFor(AiProvider provider, const QString& baseUrl);

} // namespace tamberlode
