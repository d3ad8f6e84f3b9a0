/*
 * Turns the command line into a set of options and answers from them how the window starts.
 * Parsing is one pass that remembers whether the argument before takes a value, which tells a
 * value from a stray argument. The two start-up queries build on each other: a request for a
 * picture outranks both ways of asking for a minimised start, and the task bar is considered only
 * once the window is to stay out of sight.
 */
#include "app/GuiOptions.h"

#include <utility>

namespace tamberlode {

namespace {

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

} // namespace

GuiOptions GuiOptions::parse(const QStringList& arguments)
{
    GuiOptions options;
    bool previousTakesValue = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // True only for the argument right after --shot or --panel; the exchange clears the mark
        // for the next one. In "--shot a.png b", "a.png" counts as a value and "b" ends up in
        // unknownArguments.
        const bool isValue = std::exchange(previousTakesValue, false);
        const bool isLast = i + 1 == arguments.size();
        if (argument == QLatin1String("--minimized")) {
            options.minimized = true;
        } else if (argument == QLatin1String("--shot")) {
            if (isLast)
                break;
            options.shotPath = arguments.at(i + 1);
            previousTakesValue = true;
        } else if (argument == QLatin1String("--panel")) {
            if (isLast)
                break;
            options.panelId = arguments.at(i + 1);
            previousTakesValue = true;
        } else if (isHelp(argument)) {
            options.helpRequested = true;
        } else if (!isValue) {
            options.unknownArguments.append(argument);
        }
    }
    return options;
}

QString GuiOptions::usage(const QString& programName)
{
    // Both %1 markers take the program name from the single arg() call.
    return QStringLiteral("Usage: %1 [--minimized] [--shot FILE.png [--panel ID]]\n"
                          "       %1 --mcp-stdio | --mcp-http [PORT]\n"
                          "  --minimized       start without showing the window (in the tray, or minimised "
                          "in the task bar without one)\n"
                          "  --shot FILE.png   show the window, save a picture of it to FILE.png and quit\n"
                          "  --panel ID        the page to show before the picture (with --shot only)\n"
                          "  --mcp-stdio       serve MCP over standard input and output\n"
                          "  --mcp-http [PORT] serve MCP over HTTP on 127.0.0.1 (any free port without PORT)\n"
                          "  --help, -h        print this help and quit\n")
        .arg(programName);
}

bool GuiOptions::showsWindow(bool startMinimizedSetting) const
{
    return takesShot() || !(minimized || startMinimizedSetting);
}

bool GuiOptions::minimizesToTaskBar(bool startMinimizedSetting, bool trayIconShown) const
{
    return !showsWindow(startMinimizedSetting) && !trayIconShown;
}

} // namespace tamberlode
