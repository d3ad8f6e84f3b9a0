#pragma once

#include <QString>

namespace tamberlode {

// The writable application-data folder (not created here).
QString appDataDir();
// appDataDir() + "/logs".
QString appLogsDir();
// Creates the application-data folder and its logs folder; failures are left to the writers.
void ensureAppDataDirs();
// The folder "shared" beside the application-data folder (inside it when it has no parent):
// files every program of the user reads, such as the AI profile store and the key file.
QString sharedDataDir();

} // namespace tamberlode
