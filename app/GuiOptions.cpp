#include "app/GuiOptions.h"

namespace tamberlode {

GuiOptions GuiOptions::parse(const QStringList& arguments)
{
    GuiOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool isLast = i + 1 == arguments.size();
        if (argument == QLatin1String("--minimized")) {
            options.minimized = true;
        } else if (argument == QLatin1String("--shot")) {
            if (isLast)
                break;
            options.shotPath = arguments.at(i + 1);
        } else if (argument == QLatin1String("--panel")) {
            if (isLast)
                break;
            options.panelId = arguments.at(i + 1);
        }
    }
    return options;
}

bool GuiOptions::showsWindow(bool startMinimizedSetting) const
{
    return takesShot() || !(minimized || startMinimizedSetting);
}

} // namespace tamberlode
