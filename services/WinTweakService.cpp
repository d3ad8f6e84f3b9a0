/*
 * Keeps a fixed table of shell tweaks and switches them by id. Registry tweaks are read and
 * written with QSettings, while the special one goes through the platform layer. setEnabled looks
 * the tweak up, compares the current state, writes, then emits tweakChanged and records an
 * undoable operation. Restarting Explorer is a separate call that setEnabled does not make, even
 * for tweaks marked as needing it.
 */
#include "services/WinTweakService.h"

#include "core/OperationLogService.h"
#include "platform/Platform.h"

#include <QProcess>
#include <QSettings>

namespace tamberlode {

// The constructor copies both keys into the table, so they must be initialised before the first
// instance is made.
const QString WinTweakService::kExplorerKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
const QString WinTweakService::kKeyboardKey = QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\Keyboard");

namespace {

// Fits only values under Explorer's Advanced key, and marks each as needing an Explorer restart.
TweakDef dword(const char* id, const char* name, const char* description, const char* category, const char* valueName,
               int on, int off)
{
    return {QString::fromUtf8(id),
            QString::fromUtf8(name),
            QString::fromUtf8(description),
            QString::fromUtf8(category),
            TweakKind::DwordValue,
            WinTweakService::kExplorerKey,
            QString::fromUtf8(valueName),
            on,
            off,
            true};
}

} // namespace

WinTweakService::WinTweakService()
{
    // On and off are registry values, not booleans: HideFileExt hides, so showing extensions is on
    // at 0 and off at 1. Ids must stay unique and stable, as the first match wins and undo records
    // refer to them.
    m_tweaks = {
        dword("show-file-ext", "显示文件扩展名", "始终显示 .exe/.txt 等后缀,防伪装文件钓鱼", "资源管理器",
              "HideFileExt", 0, 1),
        dword("show-hidden-files", "显示隐藏文件", "显示隐藏属性的文件和文件夹", "资源管理器", "Hidden", 1, 2),
        dword("taskbar-left-align", "任务栏图标左对齐", "Win11 任务栏图标改回左对齐(经典风格)", "任务栏", "TaskbarAl",
              0, 1),
        dword("hide-taskbar-widgets", "隐藏任务栏小组件", "移除任务栏左侧天气/资讯小组件按钮", "任务栏", "TaskbarDa", 0,
              1),
        dword("clock-show-seconds", "任务栏时钟显示秒", "系统托盘时钟显示到秒", "任务栏", "ShowSecondsInSystemClock", 1,
              0),
        {QStringLiteral("numlock-on-boot"), QStringLiteral("开机锁定 NumLock"),
         QStringLiteral("开机/登录后默认开启数字小键盘锁定"), QStringLiteral("键盘"), TweakKind::StringValue,
         kKeyboardKey, QStringLiteral("InitialKeyboardIndicators"), QStringLiteral("2147483650"),
         QStringLiteral("2147483648"), false},
        {QStringLiteral("classic-context-menu"),
         QStringLiteral("恢复 Win10 经典右键菜单"),
         QStringLiteral("取消 Win11 \"显示更多选项\"二级菜单,直接展开完整右键菜单"),
         QStringLiteral("右键菜单"),
         TweakKind::Special,
         {},
         {},
         {},
         {},
         true},
    };
}

bool WinTweakService::isSupported()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

std::optional<TweakDef> WinTweakService::findTweak(const QString& id) const
{
    for (const TweakDef& tweak : m_tweaks) {
        if (tweak.id == id)
            return tweak;
    }
    return std::nullopt;
}

bool WinTweakService::isOnValue(const TweakDef& tweak, const QVariant& stored)
{
    // Text is compared exactly; whatever differs from the on value counts as off.
    if (tweak.kind == TweakKind::StringValue)
        return stored.toString() == tweak.onValue.toString();
    return stored.toInt() == tweak.onValue.toInt(); // a value that does not convert reads as 0
}

OperationRecord WinTweakService::changeRecord(const TweakDef& tweak, bool on)
{
    OperationRecord entry;
    entry.category = QStringLiteral("系统优化");
    entry.action = on ? QStringLiteral("启用") : QStringLiteral("关闭");
    entry.target = tweak.name;
    // Constant because setEnabled builds the record only after the write succeeded.
    entry.success = true;
    entry.detail = tweak.description;
    entry.source = QStringLiteral("GUI");
    entry.undoable = true;
    entry.undoKind = QStringLiteral("tweak");
    entry.undoTargetId = tweak.id;
    // Holds the opposite of the change just made: switching on records "off", which is what undo
    // has to apply.
    entry.undoArg = on ? QStringLiteral("off") : QStringLiteral("on");
    return entry;
}

bool WinTweakService::readState(const TweakDef& tweak)
{
    // Must come before the registry access, as a special tweak has no path or value name.
    // writeState keeps the same order.
    if (tweak.kind == TweakKind::Special)
        return platform::isClassicContextMenuEnabled();
    const QSettings registry(tweak.registryPath, QSettings::NativeFormat);
    // If HideFileExt is missing, the default 1 is read, which differs from the on value 0, so the
    // tweak reports off.
    return isOnValue(tweak, registry.value(tweak.valueName, tweak.offValue));
}

bool WinTweakService::writeState(const TweakDef& tweak, bool on)
{
    if (tweak.kind == TweakKind::Special)
        return platform::setClassicContextMenu(on);
    QSettings registry(tweak.registryPath, QSettings::NativeFormat);
    // Switching off writes the off value instead of deleting the entry.
    registry.setValue(tweak.valueName, on ? tweak.onValue : tweak.offValue);
    // Syncing first lets the status below cover the write just made.
    registry.sync();
    return registry.status() == QSettings::NoError;
}

bool WinTweakService::isEnabled(const QString& id) const
{
    const auto tweak = findTweak(id);
    // The order guards the dereference: an unknown id ends the test before *tweak is used.
    return tweak && isSupported() && readState(*tweak);
}

bool WinTweakService::setEnabled(const QString& id, bool on)
{
    const auto tweak = findTweak(id);
    if (!tweak || !isSupported())
        return false;
    // Already in that state: nothing is written or recorded, so an undo can never move the
    // tweak away from the state the user had before.
    if (readState(*tweak) == on)
        return true;
    if (!writeState(*tweak, on))
        return false;
    // Reached only after a successful write, so neither listeners nor the log hear of a change
    // that did not happen.
    emit tweakChanged(id, on);
    OperationLogService::instance().record(changeRecord(*tweak, on));
    return true;
}

bool WinTweakService::restartExplorer()
{
    if (!isSupported())
        return false;
    // Waits for taskkill to finish, so the new Explorer starts after the old one was told to end.
    // Its exit code is not used: with no Explorer running, one is still started, and the result
    // tells only whether that start worked.
    QProcess::execute(QStringLiteral("taskkill"),
                      {QStringLiteral("/F"), QStringLiteral("/IM"), QStringLiteral("explorer.exe")});
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {});
}

} // namespace tamberlode
