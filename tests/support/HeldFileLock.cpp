/*
 * Holds a file lock in a forked child and ties its life to a pipe. The child reports over one pipe
 * whether it got the lock, then blocks reading the other until the parent closes its end.
 * release() closes that end and reaps the child, and a watchdog thread kills the child if an
 * action takes too long.
 */
#include "HeldFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

HeldFileLock::HeldFileLock(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    int releasePipe[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(releasePipe, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(releasePipe[1]); // so that the parent's close ends the read below
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1 || !ok)
            ::_exit(1);
        char byte;
        while (::read(releasePipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(releasePipe[0]);
    m_releaseFd = releasePipe[1];
    char ok = 0;
    // If the child exits without reporting, the read returns 0 and the lock counts as not held.
    const bool locked = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    m_child = pid;
    if (!locked)
        release();
}

HeldFileLock::~HeldFileLock() { release(); }

void HeldFileLock::release()
{
    // Close before waiting: the child ends only when its read does, so the reverse order would
    // hang.
    if (m_releaseFd >= 0) {
        ::close(m_releaseFd);
        m_releaseFd = -1;
    }
    if (m_child > 0) {
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
}

bool HeldFileLock::finishesWhileHeld(const std::function<void()>& action, std::chrono::seconds bound)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> releasedEarly = false;
    const pid_t child = m_child;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // Killing the child drops its lock, which lets a blocked action continue. The predicate
        // covers an action that finishes before the wait begins.
        if (!done.wait_for(lock, bound, [&] { return finished; }) && child > 0) {
            releasedEarly = true;
            ::kill(child, SIGKILL);
        }
    });
    action();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    return held() && !releasedEarly;
}

} // namespace test
