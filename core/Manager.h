#pragma once

#include <QObject>

namespace tamberlode {

// Base of the main window's managers (the action registry, the unlocker front end).
class Manager : public QObject {
    Q_OBJECT
public:
    explicit Manager(QObject* parent)
        : QObject(parent)
    {
    }

    // Set-up beyond the constructor; the owner calls it once when the subclass needs it.
    virtual void initialize() {}
};

} // namespace tamberlode
