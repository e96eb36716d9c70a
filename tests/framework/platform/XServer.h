#pragma once

// A private Xvfb for one test suite, and programs run against it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace test {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a free display; false when it does not come up.
    bool Start();
    // ":N"
    QString Display() const { return m_display; }

    // Runs program on this display to its end; its exit code, -1 when it failed.
    int Run(const QString& program, const QStringList& args, const QByteArray& input = {});
    // Starts program on this display in the background; ended with the server.
    QProcess* Launch(const QString& program, const QStringList& args);

private:
    QProcessEnvironment environment() const;

    std::unique_ptr<QProcess> m_server;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    QString m_display;
};

} // namespace test
