#pragma once

#include "core/ServiceLifetime.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

#include <atomic>

namespace tamberlode {

// Process-wide service access. A service derives from QObject first and from Singleton of
// itself second; instance() makes the one object on first use and lists it with
// ServiceLifetime, which ends it, newest first, before the Qt application object goes.
template <typename T>
class Singleton {
public:
    static T& instance()
    {
        if (T* object = s_object.load(std::memory_order_acquire))
            return *object;
        return create();
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static T& create()
    {
        QMutexLocker locker(&ServiceLifetime::creationLock());
        if (T* object = s_object.load(std::memory_order_acquire))
            return *object;
        auto* object = new T;
        ServiceLifetime::created(object, &Singleton::end);
        s_object.store(object, std::memory_order_release);
        return *object;
    }

    // The object stays reachable while its destructor runs, as a function-local static was.
    static void end()
    {
        delete s_object.load(std::memory_order_acquire);
        s_object.store(nullptr, std::memory_order_release);
    }

    static inline std::atomic<T*> s_object = nullptr;
};

} // namespace tamberlode
