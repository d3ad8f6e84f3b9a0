#pragma once

#include "core/records/ServiceItem.h"

#include <QString>

// From a service's registered command line to the file it runs.
namespace tamberlode::servicebinary {

// A service registration's path as an ordinary file path: "%SystemRoot%" and "%windir%" from
// the environment in any letter case, a leading "\SystemRoot" component and the "\??\" prefix of
// native paths.
QString expandServicePath(QString path);

// The file the command line runs: the text between leading quotes (not checked), else the
// shortest beginning ending in .exe, .dll or .sys before white space, else the whole text when
// such a file or folder exists; empty when none of these applies.
QString resolveBinaryPath(const ServiceItem& service);

} // namespace tamberlode::servicebinary
