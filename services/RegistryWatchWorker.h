#pragma once

#include "core/CancellableWorker.h"
#include "services/AlertEvent.h"

#include <QString>

namespace tamberlode {

// Watches one registry key for changes and reports each as an alert with its source.
// Lives on a thread of its own; process() runs the watch and always ends with stopped().
class RegistryWatchWorker : public CancellableWorker {
    Q_OBJECT
public:
    // hive: 0 the machine's, 1 the current user's (the startup items' scope convention).
    RegistryWatchWorker(int source, int hive, const QString& subKey, QObject* parent = nullptr);

signals:
    void alert(tamberlode::AlertEvent evt);
    void failed(QString reason);
    void stopped();

public slots:
    void process();

private:
    qint32 m_source;
    qint32 m_hive;
    QString m_subKey;
    quint64 m_notifyHandle = 0; // the change notification the watch waits on
};

} // namespace tamberlode
