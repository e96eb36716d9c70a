/*
 * Builds resource paths under a root held in one static string; while that is empty, the root is
 * derived from the application name on every call.
 */
#include "window/ResourcePath.h"

#include <QCoreApplication>

namespace framework {
namespace {
QString& rootStorage()
{
    static QString root;
    return root;
}
} // namespace

void setResourceRoot(const QString& root)
{
    rootStorage() = root;
}

QString resourceRoot()
{
    if (!rootStorage().isEmpty())
        return rootStorage();
    return QStringLiteral(":/") + QCoreApplication::applicationName().toLower();
}

QString resourcePath(const QString& kind, UINT id, const QString& extension)
{
    return QStringLiteral("%1/%2/%3.%4").arg(resourceRoot(), kind).arg(id).arg(extension);
}

} // namespace framework
