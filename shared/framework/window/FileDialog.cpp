/*
 * Asks for a file name through a replaceable chooser function and turns the answer into IDOK or
 * IDCANCEL. The constructor packs its arguments into m_request, which callers may still adjust
 * before DoModal hands it to the installed sink. The built-in sink translates the request into a
 * QFileDialog. The default extension is added in DoModal, after the sink returns, so it applies to
 * an installed sink's answer as well.
 */
#include "window/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <utility>

#include "core/PromptSeam.h"
#include "window/CommandIds.h"
#include "window/WinThread.h"
#include "window/Wnd.h"

namespace {

CString trimmed(const CString& s) { return QString::fromStdString(s).trimmed().toStdString(); }

std::optional<CString> qtChooser(const FileChooserRequest& r)
{
    QWidget* parent = nullptr;
    // Only a visible main window becomes the parent; otherwise the chooser opens without one.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeWidget() && main->GetSafeWidget()->isVisible())
        parent = main->GetSafeWidget();
    QFileDialog dlg(parent, QString::fromStdString(r.title));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(r.open && (r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & OFN_OVERWRITEPROMPT));
    QStringList filters;
    for (const auto& [desc, patterns] : r.filters) {
        const QString d = QString::fromStdString(desc);
        QString p = QString::fromStdString(patterns);
        // Qt separates patterns with spaces, so "*.dic;*.txt" becomes "*.dic *.txt".
        p.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "Словарь (*.dic)" already names its patterns in Qt's form.
        filters << (d.endsWith(QLatin1Char(')')) && d.contains(p) ? d : QStringLiteral("%1 (%2)").arg(d, p));
    }
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    // "*.dic" lists "WORDS.DIC" too.
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
    const QFileInfo initial(QString::fromStdString(r.initialPath));
    if (!r.initialPath.empty()) {
        // An existing folder is simply opened. For anything else the folder and the name are used
        // separately: a bare "words.dic" has the path "." and leaves the chooser's folder alone,
        // and a name with a wildcard such as "*.dic" is not preselected.
        if (initial.isDir())
            dlg.setDirectory(initial.absoluteFilePath());
        else {
            if (initial.dir().exists() && initial.path() != QLatin1String("."))
                dlg.setDirectory(initial.absolutePath());
            if (!initial.fileName().contains(QLatin1Char('*')))
                dlg.selectFile(initial.fileName());
        }
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().constFirst().toStdString();
}

PromptSeam<std::optional<CString>(const FileChooserRequest&)>& seam()
{
    // Created on first use with qtChooser as its default, and shared by SetFileChooserSink and
    // every CFileDialog.
    static PromptSeam<std::optional<CString>(const FileChooserRequest&)> seam(qtChooser);
    return seam;
}

} // namespace

FileChooserSink SetFileChooserSink(FileChooserSink sink)
{
    return seam().Install(std::move(sink));
}

std::vector<std::pair<CString, CString>> CFileDialog::ParseFilter(const CString& filter)
{
    std::vector<std::pair<CString, CString>> out;
    std::vector<CString> parts;
    size_t start = 0;
    // The test is <= so that a trailing bar still yields a last empty part: "a|b||" splits into
    // "a", "b", "" and "".
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == CString::npos ? CString::npos : bar - start));
        if (bar == CString::npos)
            break;
        start = bar + 1;
    }
    // Parts are taken in pairs. In that example (a, b) is kept and the empty pair ends the list; a
    // description left without a pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const CString desc = trimmed(parts[i]);
        const CString pattern = trimmed(parts[i + 1]);
        if (desc.empty() && pattern.empty())
            break;
        out.emplace_back(desc, pattern);
    }
    return out;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, CWnd*)
{
    m_request.open = bOpenFileDialog != FALSE;
    if (lpszDefExt) {
        m_request.defaultExt = lpszDefExt;
        // ".dic" is stored as "dic", because DoModal adds the dot itself.
        if (!m_request.defaultExt.empty() && m_request.defaultExt.front() == '.')
            m_request.defaultExt.erase(0, 1);
    }
    if (lpszFileName)
        m_request.initialPath = lpszFileName;
    m_request.flags = dwFlags;
    if (lpszFilter)
        m_request.filters = ParseFilter(lpszFilter);
}

int CFileDialog::DoModal()
{
    // On cancel or an empty answer m_path is not touched, so GetPathName still returns the path of
    // an earlier successful run.
    std::optional<CString> chosen = seam()(m_request);
    if (!chosen || chosen->empty())
        return IDCANCEL;
    QString path = QString::fromStdString(*chosen);
    // Saving "words" with the default "dic" gives "words.dic", while "words.txt" is kept. Opening
    // never changes the name.
    if (!m_request.open && !m_request.defaultExt.empty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromStdString(m_request.defaultExt);
    m_path = path.toStdString();
    return IDOK;
}
