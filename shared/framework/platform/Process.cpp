#include "platform/Process.h"

#include <QProcess>
#include <QString>

namespace platform {

bool StartDetached(const CString& path)
{
    if (path.empty())
        return false;
    // No shell: the path is the program, with no arguments.
    return QProcess::startDetached(QString::fromStdString(path), {});
}

} // namespace platform
