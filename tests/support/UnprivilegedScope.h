#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace tamberlode::test {

// While it lives, a test run as root acts as the unprivileged user "nobody" (its effective user
// and group, for every thread), so that file permissions bind it as they bind a user; a test run
// by a user is left as it is. Files it is to read must then be open to everyone, their folders
// included (FileTree with a template under /tmp, mode 0755).
class UnprivilegedScope {
public:
    UnprivilegedScope()
        : m_dropped(::geteuid() == 0)
    {
        if (m_dropped)
            m_dropped = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~UnprivilegedScope()
    {
        if (m_dropped) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // Whether permissions now bind this process: not root, or root acting as nobody.
    static bool permissionsBind() { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_dropped;
};

} // namespace tamberlode::test
