#pragma once

// An exclusive flock on a file, held by a child process (as another program
// would hold it) from construction until release() or destruction.
#include <QString>

#include <chrono>
#include <functional>

#include <sys/types.h>

namespace test {

class HeldFileLock {
public:
    explicit HeldFileLock(const QString& path);
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    bool held() const { return m_child > 0; }
    void release();

    // Runs action on this thread. Should it still run after bound, the lock
    // is released so that a blocked action can end and the test fail rather
    // than hang. True when action ended while the lock was still held.
    bool finishesWhileHeld(const std::function<void()>& action, std::chrono::seconds bound = std::chrono::seconds(10));

private:
    pid_t m_child = -1;
    int m_releaseFd = -1; // closing it lets the child end
};

} // namespace test
