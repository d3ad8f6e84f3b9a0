#pragma once

namespace tamberlode {

// Process-wide service access. A service derives from QObject first and from Singleton of
// itself second; instance() builds the one object on first use (thread-safe static
// initialisation) and the exit-time destructor list destroys services in reverse order.
template <typename T>
class Singleton {
public:
    static T& instance()
    {
        static T object;
        return object;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace tamberlode
