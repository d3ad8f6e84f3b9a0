#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

enum class EnvScope : qint32 { User = 0, System = 1 };

inline QString envScopeText(EnvScope scope)
{
    return scope == EnvScope::System ? QStringLiteral("system") : QStringLiteral("user");
}

struct EnvironmentVariable {
    QString name;
    QString value;           // as stored, not expanded
    bool expandable = false; // the registry's expandable string kind
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::EnvironmentVariable)
