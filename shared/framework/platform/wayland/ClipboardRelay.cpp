// Run by `wl-paste --watch` for each new Wayland selection, with the text on
// standard input; hands it to the watching program on standard output, which
// is the pipe the watcher reads (wl-paste passes its own on):
//
//   B <pid>\n                 a new copy, its fetch begins
//   C <pid> <length>\n<bytes> a piece of its text
//   T <pid> <length>\n        its text is complete, <length> bytes in all
//   S <pid>\n                 skipped: marked secret, or longer than allowed
//
// Relays of quick copies share the pipe, so every frame is written whole in
// one write of at most PIPE_BUF bytes, which the pipe never interleaves.
//
// Usage: clipboard-relay <max-bytes> <timeout-ms>. A fetch that takes longer
// than the timeout ends the relay without a word; the watcher gives it up too.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <climits>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kMaxTypeListBytes = 64 * 1024;

bool parseNumber(const char* text, unsigned long long* value)
{
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && *text != '-';
}

// One frame (at most PIPE_BUF bytes) in one write.
bool writeFrame(const std::string& frame)
{
    for (;;) {
        const ssize_t n = ::write(STDOUT_FILENO, frame.data(), frame.size());
        if (n < 0 && errno == EINTR)
            continue;
        return n == static_cast<ssize_t>(frame.size());
    }
}

bool writeText(const std::string& pid, const std::string& text)
{
    const std::size_t room = PIPE_BUF - ("C " + pid + " 4096\n").size();
    for (std::size_t at = 0; at < text.size(); at += room) {
        const std::string piece = text.substr(at, room);
        if (!writeFrame("C " + pid + " " + std::to_string(piece.size()) + "\n" + piece))
            return false;
    }
    return writeFrame("T " + pid + " " + std::to_string(text.size()) + "\n");
}

// Reads fd to its end, up to limit + 1 bytes (so that "too long" shows).
std::string readUpTo(int fd, std::size_t limit)
{
    std::string bytes;
    char chunk[65536];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(n), limit + 1 - bytes.size())));
    }
    return bytes;
}

// The selection's MIME types, one a line, from `wl-paste --list-types`.
std::string offeredTypes()
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char arg0[] = "wl-paste";
    char arg1[] = "--list-types";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "wl-paste", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string types;
    if (!failed) {
        types = readUpTo(out[0], kMaxTypeListBytes);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    return types;
}

bool offers(const std::string& types, const std::string& type)
{
    std::size_t at = 0;
    while (at < types.size()) {
        std::size_t end = types.find('\n', at);
        if (end == std::string::npos)
            end = types.size();
        if (types.compare(at, end - at, type) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long maxBytes = 0, timeoutMs = 0;
    if (argc != 3 || !parseNumber(argv[1], &maxBytes) || !parseNumber(argv[2], &timeoutMs) || timeoutMs == 0) {
        std::fprintf(stderr, "usage: clipboard-relay <max-bytes> <timeout-ms>\n");
        return 2;
    }
    // A source that never finishes sending ends the relay (SIGALRM).
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const std::string pid = std::to_string(::getpid());
    if (!writeFrame("B " + pid + "\n"))
        return 1;
    // Password managers mark what they copy; it is never read.
    if (offers(offeredTypes(), "x-kde-passwordManagerHint"))
        return writeFrame("S " + pid + "\n") ? 0 : 1;
    const std::string text = readUpTo(STDIN_FILENO, static_cast<std::size_t>(maxBytes));
    if (text.size() > maxBytes)
        return writeFrame("S " + pid + "\n") ? 0 : 1;
    return writeText(pid, text) ? 0 : 1;
}
