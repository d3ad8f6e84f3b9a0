/*
 * Declares the handlers that list processes, look them up by command line, tree or port, and kill
 * them. They share one signature, JSON arguments and a progress callback in, a JSON object out.
 */
#pragma once

#include "mcp/McpToolEntry.h"

// Handlers of the process tools.
namespace tamberlode {

QJsonObject toolListProcesses(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolGetProcessCommandLine(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolGetProcessTree(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolFindProcessByPort(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolKillProcess(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolKillByPort(const QJsonObject& arguments, const McpProgressCallback& progress);

} // namespace tamberlode
