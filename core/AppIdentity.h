#pragma once

#include <QString>

#include <functional>

namespace tamberlode {

inline const QString kApplicationName = QStringLiteral("TamberLode");
inline const QString kApplicationVersion = QStringLiteral("0.3.0");
inline const QString kOrganizationDomain = QStringLiteral("org.tamberlode");
inline const QString kOrganizationName = QStringLiteral("TamberLode");

// The file names of the GUI program and of the console sidecar as this platform spells them.
#ifdef Q_OS_WIN
inline const QString kGuiProgramFile = QStringLiteral("tamber-lode.exe");
inline const QString kSidecarProgramFile = QStringLiteral("tamberlode-mcp.exe");
#else
inline const QString kGuiProgramFile = QStringLiteral("tamber-lode");
inline const QString kSidecarProgramFile = QStringLiteral("tamberlode-mcp");
#endif

// Sets the identity that settings and data folders derive from: application name, display
// name (GUI only, through the callback), version, organisation domain, organisation name.
// Every program entry calls it right after its application object, before any other object,
// so it also registers the shared records with the meta-type system and keeps QSettings
// away from a settings file that is no regular file.
void applyApplicationIdentity(const std::function<void()>& setDisplayName = {});

} // namespace tamberlode
