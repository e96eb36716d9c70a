/*
 * Writes and reads whole files for tests, byte for byte.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>

namespace test {

bool writeFile(const QString& path, const std::string& text)
{
    // Everything before the last slash: "/a/b/c.dic" gives "/a/b". Existing folders are fine.
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.data(), static_cast<qint64>(text.size()));
    return true;
}

std::string readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

} // namespace test
