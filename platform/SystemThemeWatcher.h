#pragma once

#include <QObject>

#include <memory>

namespace tamberlode::platform {

// Reports changes of the desktop's dark/light colour scheme once started.
class SystemThemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit SystemThemeWatcher(QObject* parent);
    ~SystemThemeWatcher() override;

    void start();

signals:
    void systemThemeChanged(bool isDark);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tamberlode::platform
