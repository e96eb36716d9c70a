/*
 * Lets one process per name hold a file lock and answer one-line requests from later processes
 * over a local socket. lock() settles the private folder that holds the lock and the socket, and
 * has to succeed before listen(), which hands each connection to serve(). A process that found the
 * lock taken calls ask(), which sends one line and blocks for the reply, probing the lock to
 * decide whether trying again makes sense. Owning the lock means owning the name, so the socket
 * file is removed or replaced just while the lock is held.
 */
#include "platform/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kFolderName[] = "personal-dictionary";
// A client that connects and says nothing is dropped after this long.
constexpr int kRequestTimeoutMs = 2000;

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A folder that is the user's alone: made with 0700 when missing, refused when
// it is a link, someone else's, or open to others.
bool ensurePrivateFolder(const QString& folder, QString* error)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = systemError(folder);
        return false;
    }
    // lstat does not follow links, so a link planted under this name shows up as a link and fails
    // the directory test below.
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0) {
        *error = systemError(folder);
        return false;
    }
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, mode 0755
    // leaves 055 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *error = folder + QStringLiteral(" is not a folder private to this user");
        return false;
    }
    return true;
}

bool peerIsThisUser(qintptr fd)
{
    // The kernel supplies these credentials, not the peer; a failed query counts as a stranger.
    struct ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

} // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel()
{
    // The socket goes while the lock is still held. The other way round, a new holder could
    // already be listening under the name and lose its socket here.
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(path(".socket"));
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::optional<QString> InstanceChannel::privateFolder(QString* error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString base;
    // The runtime folder must itself be the user's alone, as the XDG rules ask.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && ensurePrivateFolder(runtime, error))
        base = runtime;
    else
        base = QDir::tempPath();
    // The temporary folder is shared between users, so there the name carries the user id: user
    // 1000 gets personal-dictionary-1000, while under the runtime folder the plain name is enough.
    const QString folder = base == runtime ? base + QLatin1Char('/') + QLatin1String(kFolderName)
                                           : base + QStringLiteral("/%1-%2").arg(QLatin1String(kFolderName)).arg(::getuid());
    if (!ensurePrivateFolder(folder, error))
        return std::nullopt;
    return folder;
}

QString InstanceChannel::path(const char* suffix) const
{
    return m_folder + QLatin1Char('/') + m_name + QLatin1String(suffix);
}

InstanceChannel::Lock InstanceChannel::lock()
{
    // A repeated call has to stop here: flock treats each open of the file separately, so a second
    // descriptor would find this object's own lock busy.
    if (m_lockFd >= 0)
        return Lock::Held;
    const std::optional<QString> folder = privateFolder(&m_error);
    if (!folder)
        return Lock::Unavailable;
    m_folder = *folder;
    const QByteArray lockPath = QFile::encodeName(path(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError(path(".lock"));
        return Lock::Unavailable;
    }
    // The kernel drops the lock when its holder ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before close can overwrite errno. EWOULDBLOCK means that another holder exists,
        // which is a normal answer and sets no error text.
        const bool busy = errno == EWOULDBLOCK;
        if (!busy)
            m_error = systemError(path(".lock"));
        ::close(fd);
        return busy ? Lock::HeldElsewhere : Lock::Unavailable;
    }
    m_lockFd = fd;
    return Lock::Held;
}

bool InstanceChannel::heldElsewhere() const
{
    if (m_lockFd >= 0)
        return false;
    // Opened without O_CREAT, since a lock file that does not exist has no holder.
    const int fd = ::open(QFile::encodeName(path(".lock")).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared lock is refused as long as someone has the exclusive one; if it is granted, closing
    // the descriptor gives it back.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool InstanceChannel::listen(Handler handler)
{
    // Without the lock, the removal below could take away the socket of a live holder.
    if (m_lockFd < 0)
        return false;
    m_handler = std::move(handler);
    // A second call just swaps the handler; connections look it up at the time of each request.
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left under the name is a dead holder's.
    QLocalServer::removeServer(path(".socket"));
    if (!m_server->listen(path(".socket"))) {
        m_error = m_server->errorString();
        // Back to null, so that a later call tries to listen again instead of reporting success.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void InstanceChannel::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The socket is the timer's context, so a connection that has already been deleted gets no
    // late abort.
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A request may arrive in pieces: without a newline, up to MaxLineBytes bytes are left
        // waiting for the rest, and more than that drops the connection.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > MaxLineBytes) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        const QByteArray request = socket->readLine(MaxLineBytes + 1).trimmed();
        QByteArray reply = m_handler ? m_handler(request) : QByteArray();
        // Cut before the newline is added: a reply of 300 bytes becomes 256 and goes out as 257,
        // the most that ask() reads. Inner newlines turn into spaces because the first one ends
        // the reply.
        reply.truncate(MaxLineBytes);
        reply.replace('\n', ' ');
        socket->write(reply + '\n');
        // Out at once: the handler may have asked the program to end.
        socket->flush();
        socket->disconnectFromServer();
    });
}

std::optional<QByteArray> InstanceChannel::ask(const QByteArray& request, int timeoutMs)
{
    // Needed when lock() was not called first; the socket path and the lock probe both start from
    // m_folder.
    if (m_folder.isEmpty()) {
        const std::optional<QString> folder = privateFolder(&m_error);
        if (!folder)
            return std::nullopt;
        m_folder = *folder;
    }
    // One deadline spans connecting, retries and the reply: with 5000 ms given and 2000 spent on
    // connecting, 3000 remain for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The holder may have taken the lock and not yet be listening.
    for (;;) {
        socket.connectToServer(path(".socket"));
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        // Retrying makes sense just while someone holds the lock and may yet listen. Once it is
        // free nobody will answer, so this gives up before the deadline.
        if (deadline.hasExpired() || !heldElsewhere()) {
            m_error = socket.errorString();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Checked before anything is written, so that another user's process does not get the request.
    if (!peerIsThisUser(socket.socketDescriptor())) {
        m_error = QStringLiteral("the socket %1 belongs to another user").arg(path(".socket"));
        return std::nullopt;
    }
    QByteArray line = request.left(MaxLineBytes);
    line.replace('\n', ' ');
    socket.write(line + '\n');
    QByteArray reply;
    // The reply can come in several pieces; reading stops at the newline or after MaxLineBytes + 1
    // bytes, which bounds the memory a peer can make this use.
    while (!reply.contains('\n') && reply.size() <= MaxLineBytes) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = deadline.hasExpired() ? QStringLiteral("no answer") : socket.errorString();
            return std::nullopt;
        }
        reply += socket.read(MaxLineBytes + 1 - reply.size());
    }
    return reply.left(reply.indexOf('\n'));
}

} // namespace platform
