/*
 * Starts a private X server on a display the server picks itself, and runs programs against it.
 * Start must succeed first, because it stores the display name that environment() puts into the
 * variables of every program. Run blocks until its program ends, while Launch keeps the process in
 * m_clients so that the destructor can end it before the server.
 */
#include "XServer.h"

#include <QDeadlineTimer>

namespace test {

XServer::~XServer()
{
    // Clients go before the server, while their display still exists. The wait lets each killed
    // process be collected before its QProcess is destroyed.
    for (auto& client : m_clients) {
        client->kill();
        client->waitForFinished(2000);
    }
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(3000)) {
            m_server->kill();
            m_server->waitForFinished(2000);
        }
    }
}

bool XServer::Start()
{
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1: the server picks a free display and prints its number.
    // -noreset: otherwise the server resets (keymap and all) whenever its
    // last client leaves, as setxkbmap and xdotool do.
    m_server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
    if (!m_server->waitForStarted(5000))
        return false;
    // The number can arrive in pieces, so reading goes on to the newline: "9" and then "9\n" must
    // give 99. If the server exits early with no output, the loop ends and toInt fails on the
    // empty text.
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(100);
        out += m_server->readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

int XServer::Run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Signals end of input once the pending data is written. A program that reads its input to the
    // end would otherwise hang until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QProcess* XServer::Launch(const QString& program, const QStringList& args)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(program, args);
    if (!process->waitForStarted(5000))
        return nullptr;
    m_clients.push_back(std::move(process));
    // The pointer stays valid when the vector grows, since only the unique_ptr moves. The process
    // remains owned here, so callers must not delete it.
    return m_clients.back().get();
}

} // namespace test
