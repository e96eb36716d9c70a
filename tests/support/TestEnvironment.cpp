/*
 * Creates the config, data and runtime folders under one root and points the XDG variables at
 * them. It remembers the first two so that fixtures can restore them.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace test {

namespace {
QString g_configHome;
QString g_dataHome;

QString makeFolder(const QString& root, const char* name)
{
    const QString path = root + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    // Owner-only access, which the XDG specification demands of the runtime folder.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
} // namespace

void useTemporaryXdgFolders(const QString& root)
{
    g_configHome = makeFolder(root, "config");
    g_dataHome = makeFolder(root, "data");
    const QString runtime = makeFolder(root, "runtime");
    qputenv("XDG_CONFIG_HOME", g_configHome.toUtf8());
    qputenv("XDG_DATA_HOME", g_dataHome.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

QString configHome() { return g_configHome; }
QString dataHome() { return g_dataHome; }

} // namespace test
