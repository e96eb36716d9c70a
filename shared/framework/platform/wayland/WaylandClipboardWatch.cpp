#include "platform/wayland/WaylandClipboardWatch_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <climits>
#include <csignal>
#include <sys/prctl.h>
#include <utility>

#include "platform/Clipboard.h"

namespace platform::wayland {

namespace {

constexpr char kTextType[] = "text/plain;charset=utf-8";
// A frame's header line is short; anything longer is not ours.
constexpr qsizetype kMaxHeaderBytes = 64;

QString relayProgram()
{
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(CLIPBOARD_RELAY_FROM_BINDIR));
    for (const QString& path : {installed, QStringLiteral(CLIPBOARD_RELAY_BUILT)}) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return file.canonicalFilePath();
    }
    return {};
}

} // namespace

std::unique_ptr<WaylandClipboardWatch> WaylandClipboardWatch::create()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    const QString wlPaste = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    const QString relay = relayProgram();
    if (wlPaste.isEmpty() || relay.isEmpty())
        return nullptr;
    return std::make_unique<WaylandClipboardWatch>(wlPaste, relay);
}

WaylandClipboardWatch::WaylandClipboardWatch(QString wlPaste, QString relay)
    : m_wlPaste(std::move(wlPaste)), m_relay(std::move(relay))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(Clipboard::TimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, &WaylandClipboardWatch::giveUp);
    // wl-paste's own complaints (no data-control here) are not the user's concern.
    m_lister.setStandardErrorFile(QProcess::nullDevice());
    m_watch.setStandardErrorFile(QProcess::nullDevice());
    m_watch.setStandardInputFile(QProcess::nullDevice());
    // wl-paste ends with the program, also when it is killed: it would
    // otherwise watch for as long as the session lasts.
    m_watch.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&m_watch, &QProcess::readyReadStandardOutput, this, &WaylandClipboardWatch::onOutput);
    connect(&m_watch, &QProcess::finished, this, [this] {
        m_watching = false;
        emit stopped();
    });
    connect(&m_watch, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_watching = false;
            emit stopped();
        }
    });
}

WaylandClipboardWatch::~WaylandClipboardWatch()
{
    m_watch.disconnect(this);
    for (QProcess* p : {&m_lister, &m_watch}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
}

void WaylandClipboardWatch::start()
{
    // wl-paste --watch first reports the selection it finds; that copy is
    // older than the watch. Whether there is one decides whether to skip.
    connect(&m_lister, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        const QList<QByteArray> types = m_lister.readAllStandardOutput().split('\n');
        m_skipNext = status == QProcess::NormalExit && exitCode == 0 && types.contains(kTextType);
        startWatch();
    });
    connect(&m_lister, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit stopped();
    });
    m_lister.start(m_wlPaste, {QStringLiteral("--list-types")});
}

void WaylandClipboardWatch::startWatch()
{
    m_watching = true;
    m_watch.start(m_wlPaste, {QStringLiteral("--type"), QLatin1String(kTextType), QStringLiteral("--watch"), m_relay,
                              QString::number(MaxTextBytes), QString::number(Clipboard::TimeoutMs)});
}

void WaylandClipboardWatch::onOutput()
{
    m_buffer += m_watch.readAllStandardOutput();
    while (takeFrame()) {
    }
}

bool WaylandClipboardWatch::takeFrame()
{
    const qsizetype newline = m_buffer.indexOf('\n');
    if (newline < 0) {
        if (m_buffer.size() > kMaxHeaderBytes)
            m_buffer.clear(); // not a frame of ours: start afresh
        return false;
    }
    const QList<QByteArray> header = m_buffer.left(newline).split(' ');
    const QByteArray kind = header.value(0);
    const QByteArray relay = header.value(1);
    bool sized = false;
    const qsizetype size = header.value(2).toLongLong(&sized);
    if (kind == "C") {
        if (!sized || size < 0 || size > PIPE_BUF) {
            m_buffer.clear();
            return false;
        }
        if (m_buffer.size() < newline + 1 + size)
            return false;
        if (relay == m_current)
            m_text += m_buffer.mid(newline + 1, size);
        m_buffer.remove(0, newline + 1 + size);
        if (m_text.size() > MaxTextBytes)
            giveUp();
        return true;
    }
    m_buffer.remove(0, newline + 1);
    if (kind == "B") {
        if (m_skipNext) {
            m_skipNext = false;
            return true;
        }
        // A newer copy replaces the one under way.
        m_current = relay;
        m_text.clear();
        m_deadline.start();
    } else if (kind == "T" && relay == m_current) {
        const QByteArray text = std::exchange(m_text, {});
        const bool whole = sized && size == text.size();
        giveUp();
        if (whole)
            emit textCopied(QString::fromUtf8(text));
    } else if (kind == "S" && relay == m_current) {
        giveUp();
    }
    return true;
}

void WaylandClipboardWatch::giveUp()
{
    m_current.clear();
    m_text.clear();
    m_deadline.stop();
}

} // namespace platform::wayland
