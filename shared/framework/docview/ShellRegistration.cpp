// CWinApp::RegisterShellFileTypes: the desktop learns the document type
// through the XDG data folder of the user:
//   mime/packages/<name>.xml                  the type: the template's MIME
//                                             package, <root>/mime/<id>.xml
//   icons/hicolor/scalable/mimetypes/...svg   the document icon
//   icons/hicolor/scalable/apps/<name>.svg    the program's icon
//   applications/<name>-open.desktop          opens such files with this program
// and the MIME and desktop-entry caches are refreshed when something changed.
// Nothing is written when a system data folder already has the type and its
// icon (a package installed them).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include "docview/DocTemplate.h"
#include "docview/WinApp.h"
#include "window/ResourcePath.h"

namespace {

// Writes text when the file does not hold it already; true when written.
bool writeIfChanged(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

// A value of a desktop entry: backslash escapes for the characters the
// format reserves.
QString desktopValue(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// The program's path as an Exec= argument: quoted, with " ` $ \ escaped.
QString execArgument(const QString& path)
{
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The string escape of the desktop file doubles each backslash; % is %%.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return quoted;
}

// The icon resource's scalable drawing, <root>/icon/<id>.svg, in the hicolor theme.
bool writeIcon(UINT id, const QString& dataHome, const char* context, const QString& name)
{
    QFile svg(framework::resourcePath(QStringLiteral("icon"), id, QStringLiteral("svg")));
    if (!svg.open(QIODevice::ReadOnly))
        return false;
    return writeIfChanged(QStringLiteral("%1/icons/hicolor/scalable/%2/%3.svg").arg(dataHome, QLatin1String(context), name),
                          svg.readAll());
}

// A system data folder (not the user's own) holds the MIME package and the
// type's icon at some size.
bool systemKnowsType(const QString& name, const QString& mimeIcon)
{
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (dir == own || !QFileInfo::exists(dir + QStringLiteral("/mime/packages/") + name + QStringLiteral(".xml")))
            continue;
        QDirIterator sizes(dir + QStringLiteral("/icons/hicolor"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (sizes.hasNext()) {
            const QString icons = sizes.next() + QStringLiteral("/mimetypes/") + mimeIcon;
            if (QFileInfo::exists(icons + QStringLiteral(".png")) || QFileInfo::exists(icons + QStringLiteral(".svg")))
                return true;
        }
    }
    return false;
}

void refresh(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty())
        QProcess::startDetached(program, {folder});
}

} // namespace

void CWinApp::RegisterShellFileTypes(BOOL)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return;
    const QString name = QString::fromStdString(m_pszShellName.empty() ? m_pszExeName : m_pszShellName);
    if (name.isEmpty())
        return;
    const QString mimeType = QStringLiteral("application/x-") + name;
    const QString mimeIcon = QStringLiteral("application-x-") + name;

    if (systemKnowsType(name, mimeIcon))
        return;

    QByteArray mimeXml;
    QString appTitle;
    for (const auto& t : m_templates) {
        QFile package(framework::resourcePath(QStringLiteral("mime"), t->GetResourceId(), QStringLiteral("xml")));
        if (!package.open(QIODevice::ReadOnly))
            continue;
        mimeXml = package.readAll();
        CString title;
        t->GetDocString(title, CDocTemplate::windowTitle);
        appTitle = QString::fromStdString(title);
        break;
    }
    if (mimeXml.isEmpty())
        return;
    const bool mimeChanged = writeIfChanged(dataHome + QStringLiteral("/mime/packages/") + name + QStringLiteral(".xml"), mimeXml);
    writeIcon(m_nDocIconId, dataHome, "mimetypes", mimeIcon);
    writeIcon(m_nAppIconId, dataHome, "apps", name);

    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\nIcon=%3\nTerminal=false\nNoDisplay=true\nMimeType=%4;\n")
                        .arg(desktopValue(appTitle.isEmpty() ? QString::fromStdString(AfxGetAppName()) : appTitle),
                             execArgument(QCoreApplication::applicationFilePath()), name, mimeType);
    const QString apps = dataHome + QStringLiteral("/applications");
    // Its own entry, hidden from menus: the installed entry stays the one the menus show.
    const bool entryChanged = writeIfChanged(apps + QLatin1Char('/') + name + QStringLiteral("-open.desktop"), entry.toUtf8());
    if (mimeChanged)
        refresh(QStringLiteral("update-mime-database"), dataHome + QStringLiteral("/mime"));
    if (entryChanged)
        refresh(QStringLiteral("update-desktop-database"), apps);
}
