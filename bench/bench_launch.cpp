// Runs one program for the benchmarks and reports what it cost on descriptor 3: wall
// seconds, user+system CPU seconds and peak resident KiB, from wait4. A child's peak RSS
// starts at the size of the process it was forked from, so the benchmarks start every timed
// tool from this small launcher rather than from themselves.
//
//   bench_launch PROGRAM [ARGUMENT...]        (exits with the program's exit code)

#include <cerrno>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double now()
{
    timespec clock{};
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return double(clock.tv_sec) + double(clock.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 127;
    const double start = now();
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        ::close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
    const double wall = now() - start;
    dprintf(3, "%.6f %.6f %ld\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
