// CWinApp::RegisterShellFileTypes: the desktop learns the document type
// through the XDG data folder of the user:
//   mime/packages/<name>.xml                 the type, "*<ext>" files
//   icons/hicolor/<n>x<n>/mimetypes/...png   the document icon
//   icons/hicolor/<n>x<n>/apps/<name>.png    the program's icon
//   applications/<name>-open.desktop         opens such files with this program
// and the MIME and desktop-entry caches are refreshed when something changed.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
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

QString xmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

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

bool writeIcon(UINT id, const QString& dataHome, const char* context, const QString& name)
{
    const QString ico = framework::resourcePath(QStringLiteral("icon"), id, QStringLiteral("ico"));
    const QString svg = framework::resourcePath(QStringLiteral("icon"), id, QStringLiteral("svg"));
    bool changed = false;
    if (QFile::exists(ico)) {
        const QIcon icon(ico);
        for (int size : {16, 32, 48}) {
            const QPixmap pm = icon.pixmap(QSize(size, size));
            if (pm.isNull() || pm.width() != size)
                continue;
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            pm.toImage().save(&buffer, "PNG");
            changed |= writeIfChanged(QStringLiteral("%1/icons/hicolor/%2x%2/%3/%4.png").arg(dataHome).arg(size).arg(QLatin1String(context), name), png);
        }
    }
    if (QFile::exists(svg)) {
        QFile f(svg);
        if (f.open(QIODevice::ReadOnly))
            changed |= writeIfChanged(QStringLiteral("%1/icons/hicolor/scalable/%2/%3.svg").arg(dataHome, QLatin1String(context), name), f.readAll());
    }
    return changed;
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

    QString types;
    QString appTitle;
    for (const auto& t : m_templates) {
        CString typeId, typeName, ext, title;
        if (!t->GetDocString(ext, CDocTemplate::filterExt) || !t->GetDocString(typeId, CDocTemplate::regFileTypeId))
            continue;
        t->GetDocString(typeName, CDocTemplate::regFileTypeName);
        t->GetDocString(title, CDocTemplate::windowTitle);
        if (appTitle.isEmpty())
            appTitle = QString::fromStdString(title);
        types += QStringLiteral("  <!-- %1 -->\n"
                                "  <mime-type type=\"%2\">\n"
                                "    <comment>%3</comment>\n"
                                "    <icon name=\"%4\"/>\n"
                                "    <glob pattern=\"*%5\"/>\n"
                                "  </mime-type>\n")
                     .arg(xmlEscaped(QString::fromStdString(typeId)), mimeType, xmlEscaped(QString::fromStdString(typeName)), mimeIcon,
                          xmlEscaped(QString::fromStdString(ext).toLower()));
    }
    if (types.isEmpty())
        return;
    const QByteArray mimeXml = (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n")
                                + types + QStringLiteral("</mime-info>\n"))
                                   .toUtf8();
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
