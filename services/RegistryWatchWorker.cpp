#include "services/RegistryWatchWorker.h"

namespace tamberlode {

RegistryWatchWorker::RegistryWatchWorker(int source, int hive, const QString& subKey, QObject* parent)
    : CancellableWorker(parent)
    , m_source(source)
    , m_hive(hive)
    , m_subKey(subKey)
{
}

void RegistryWatchWorker::process()
{
    // Registry change notification is a Windows facility; without a registry the watch
    // ends at once.
    emit failed(QStringLiteral("当前平台无注册表"));
    emit stopped();
}

} // namespace tamberlode
