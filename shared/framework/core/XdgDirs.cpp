/*
 * Takes each base folder from its environment variable when that holds an absolute path, tidied by
 * cleanPath(), and otherwise from a fixed folder below the home folder.
 */
#include "core/XdgDirs.h"

#include <QDir>

namespace {

QString fromEnvironment(const char* variable, const char* fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

} // namespace

QString xdgConfigHome() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }
QString xdgDataHome() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }
