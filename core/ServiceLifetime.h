#pragma once

#include <QtGlobal>

class QObject;
class QRecursiveMutex;

namespace tamberlode {

// The one list of the program's services. Each is made on first use (Singleton::instance()) and
// ended by whoever owns the run, newest first, while the Qt application object still exists: the
// GUI's Application in its destructor, an MCP mode's or a test's main through a Scope. What
// Qt-dependent clean-up a service does at its end (a menu, a thread, a settings file) then runs
// with Qt still there instead of among the exit-time destructors after main returns.
class ServiceLifetime {
public:
    using Ender = void (*)();

    // Ends every service when the run it encloses is over; declare it right after the
    // application object, so it goes first.
    class Scope {
    public:
        Scope() = default;
        ~Scope() { ServiceLifetime::endAll(); }
        Q_DISABLE_COPY_MOVE(Scope)
    };

    // Called by Singleton once a service exists; `end` destroys it. A service first asked for
    // on a worker thread is moved, with its children, to the application's thread, where its
    // queued signals and timers must run. One made after an end is reported (the next end, or
    // the program's exit, ends it).
    static void created(QObject* service, Ender end);

    // Ends every service, newest first; one that appears while another ends is ended in turn.
    // Then reports the worker threads a bounded stop gave up on that are still running.
    static void endAll();

    // Held while a service is made: one lock for all, since a service's constructor reaches
    // the services it depends on.
    static QRecursiveMutex& creationLock();
};

} // namespace tamberlode
