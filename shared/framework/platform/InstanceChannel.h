#pragma once

// One running program per name for the current user, and a way to ask it
// something. The first process to lock a name listens on a local socket of
// that name; a later one finds the lock held and sends its request there:
//
//   platform::InstanceChannel channel(QStringLiteral("glancio-:0"));
//   if (channel.lock() == platform::InstanceChannel::Lock::HeldElsewhere)
//       return channel.ask("show") ? 0 : 1;      // needs a QCoreApplication
//   ...
//   channel.listen([&](const QByteArray& request) { return QByteArray("ok"); });
//
// Lock and socket live in a folder only the user can enter, and each end of
// a connection checks that the other runs as the same user. Requests and
// replies are one short line each.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace platform {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLineBytes = 256;
    static constexpr int AskTimeoutMs = 5000;

    // name: a file name stem (no '/'), the same in every process that shares it.
    explicit InstanceChannel(QString name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    enum class Lock { Held, HeldElsewhere, Unavailable };
    // Takes the name's lock without waiting; kept until this object goes.
    // Unavailable: no private folder or lock file (see errorString()).
    Lock lock();

    // Answers each request line with handler's reply, on this thread's event
    // loop. Only while the lock is held here; false when the socket fails.
    using Handler = std::function<QByteArray(const QByteArray& request)>;
    bool listen(Handler handler);

    // Sends request to the process that holds the name and returns its reply,
    // or nullopt when none answers within timeoutMs or the holder has ended
    // (see errorString()).
    std::optional<QByteArray> ask(const QByteArray& request, int timeoutMs = AskTimeoutMs);

    QString errorString() const { return m_error; }

    // $XDG_RUNTIME_DIR/personal-dictionary (else a folder of the user's own
    // under the temporary folder), made and checked to be the user's alone.
    static std::optional<QString> privateFolder(QString* error);

private:
    void serve(QLocalSocket* socket);
    bool heldElsewhere() const;
    QString path(const char* suffix) const;

    QString m_name;
    QString m_folder;
    QString m_error;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    Handler m_handler;
};

} // namespace platform
