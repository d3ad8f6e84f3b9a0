#pragma once

#include <QKeySequence>
#include <QObject>

#include <memory>

namespace tamberlode::platform {

// A system-wide hot key; every press emits triggered() until the object is destroyed.
class GlobalHotkey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotkey(QObject* parent);
    ~GlobalHotkey() override;

    bool registerHotkey(const QKeySequence& sequence);

signals:
    void triggered();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tamberlode::platform
