/*
 * Fills in the hot key interface where none is supported: registration logs the sequence and
 * returns false, so triggered() is never emitted.
 */
#include "guiservices/GlobalHotkey.h"

#include <QDebug>

namespace tamberlode::platform {

// Empty but complete, as make_unique and the unique_ptr's destructor require.
struct GlobalHotkey::State {};

GlobalHotkey::GlobalHotkey(QObject* parent)
    : QObject(parent)
    , m_state(std::make_unique<State>())
{
}

GlobalHotkey::~GlobalHotkey() = default;

bool GlobalHotkey::registerHotkey(const QKeySequence& sequence)
{
    qInfo() << "GlobalHotkey: 当前平台不支持全局热键,忽略" << sequence.toString(QKeySequence::PortableText);
    return false;
}

} // namespace tamberlode::platform
