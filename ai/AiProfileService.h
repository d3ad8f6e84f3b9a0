#pragma once

#include "ai/AiProfile.h"
#include "core/Singleton.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tamberlode {

// The user's AI model profiles and the active one, kept in "shared/ai-profiles.json" with
// protected keys. Nothing is cached: every call reads the file, every change writes it whole,
// so a change another program makes is seen at the next call. Failures are return values with
// a warning tagged "[AiProfileService] ".
class AiProfileService : public QObject, public Singleton<AiProfileService> {
    Q_OBJECT
public:
    // Reached through instance() (tests build their own over a sandbox).
    AiProfileService() = default;

    QList<AiProfile> profiles() const;
    // The stored active id when it names a profile, else the first profile's; empty without profiles.
    QString activeProfileId() const;
    // The profile of the stored active id, else the first one, but only when it is usable:
    // there is no falling back to another profile.
    std::optional<AiProfile> activeProfile() const;
    bool hasActiveProfile() const;

    // Adds or replaces (same id) a usable profile; the id it was stored under, empty on failure.
    QString upsertProfile(const AiProfile& profile);
    // The same, and the profile becomes the active one.
    bool saveActiveProfile(const AiProfile& profile);
    bool removeProfile(const QString& id);
    bool setActiveProfile(const QString& id);

    // The "ai.profile" share text (version 1): indented UTF-8 JSON with the key in the clear.
    static QByteArray exportEnvelope(const AiProfile& profile);
    // Saves the profile a share text carries as a new active profile. `message`, when given,
    // receives the failure text or the success text.
    bool importFromEnvelope(const QByteArray& text, QString* message);

    static QString sharedDir();
    static QString storePath();

signals:
    void profileChanged();

private:
    struct StoredProfile;
    struct Store;

    static Store loadAll();
    bool saveAll(const Store& store);
    // Shared by upsertProfile and saveActiveProfile; the stored id, or nothing on failure.
    std::optional<QString> addOrReplace(const AiProfile& profile, bool makeActive, const char* operation);
};

} // namespace tamberlode
