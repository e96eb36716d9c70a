/*
 * Keeps a list of paths in memory, mirrors it to the application's profile and builds menu items
 * from it. Add and Remove change the vector and then write the whole list back through WriteList,
 * while ReadList replaces the vector with what the profile holds. UpdateMenu runs on each command
 * update: it throws away the items it made before and inserts new ones after a placeholder action,
 * which is hidden while there are entries.
 */
#include "docview/RecentFileList.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "docview/WinApp.h"
#include "window/CmdTarget.h"
#include "window/CommandIds.h"
#include "window/Resources.h"

namespace {
constexpr const char* kMruEntry = "afxMruEntry";
} // namespace

CRecentFileList::CRecentFileList(UINT nStart, const CString& section, const CString& entryFormat, int nSize)
    : m_nStart(nStart), m_section(section), m_entryFormat(entryFormat), m_nSize(nSize)
{
}

// Entry numbers start at 1: with the format "File%d", index 0 gives "File1". A format without "%d"
// gets the number appended.
CString CRecentFileList::EntryName(int nIndex) const
{
    CString name = m_entryFormat;
    const size_t at = name.find("%d");
    const CString number = std::to_string(nIndex + 1);
    if (at != CString::npos)
        name.replace(at, 2, number);
    else
        name += number;
    return name;
}

void CRecentFileList::Add(const CString& path)
{
    if (path.empty() || m_nSize <= 0)
        return;
    // Entries are absolute and cleaned, so "/a/../b.dic" and "/b.dic" count as one file in the
    // erase below. Symbolic links are not resolved.
    const CString clean = QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
    std::erase(m_files, clean);
    m_files.insert(m_files.begin(), clean);
    if (static_cast<int>(m_files.size()) > m_nSize)
        m_files.resize(static_cast<size_t>(m_nSize));
    WriteList();
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_files.erase(m_files.begin() + nIndex);
    WriteList();
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        const CString path = app->GetProfileString(m_section, EntryName(i));
        // Empty slots are skipped, so the list has no gaps and an entry's index may differ from
        // its slot number in the profile.
        if (!path.empty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The first failure ends the write: each further try would wait out the
    // same busy settings lock again.
    for (int i = 0; i < m_nSize; ++i) {
        // Slots past the end are written as null, which deletes them: with size 4 and two files,
        // "File3" and "File4" are removed, so no old path returns at the next ReadList.
        const CString* file = i < GetCount() ? &m_files[static_cast<size_t>(i)] : nullptr;
        if (!app->WriteProfileString(m_section, EntryName(i), file))
            return;
    }
}

CString CRecentFileList::GetDisplayName(int nIndex) const
{
    QString path = QDir::toNativeSeparators(QString::fromStdString((*this)[nIndex]));
    const QString home = QDir::homePath();
    // The slash is part of the test, so with the home folder /home/u the path /home/u2/x keeps its
    // full form.
    if (path.startsWith(home + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(home.size());
    // A single & would mark a menu shortcut. Doubling comes before the "&1 " prefix is added,
    // whose own & must stay single.
    path.replace(QLatin1Char('&'), QLatin1String("&&"));
    return (QStringLiteral("&%1 ").arg(nIndex + 1) + path).toStdString();
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    QAction* placeholder = pCmdUI->m_pAction;
    // Without an action there is no menu to rebuild, so only the one command ID is enabled or
    // disabled by its index.
    if (!placeholder) {
        const int index = static_cast<int>(pCmdUI->m_nID - ID_FILE_MRU_FILE1 - m_nStart);
        pCmdUI->Enable(index >= 0 && index < GetCount());
        return;
    }
    // The items made below carry IDs counted from ID_FILE_MRU_FILE1, as the placeholder's command
    // does. This mark tells them apart and keeps an update of one from rebuilding the menu.
    if (placeholder->property(kMruEntry).toBool()) {
        pCmdUI->Enable(TRUE);
        return;
    }
    auto* menu = qobject_cast<QMenu*>(placeholder->parent());
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        if (a->property(kMruEntry).toBool()) {
            menu->removeAction(a);
            // Deletion waits for the event loop, as callers further up may still hold the action.
            a->deleteLater();
        }
    if (GetCount() == 0) {
        placeholder->setVisible(true);
        pCmdUI->Enable(FALSE);
        return;
    }
    placeholder->setVisible(false);
    const QList<QAction*> actions = menu->actions();
    const int at = static_cast<int>(actions.indexOf(placeholder));
    // Every new item goes in before this same action, which keeps them in list order. Null, when
    // the placeholder is last, makes insertAction append.
    QAction* before = at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
    CString prompt;
    AfxLoadString(ID_FILE_MRU_FILE1 + m_nStart, prompt);
    for (int i = 0; i < GetCount(); ++i) {
        auto* a = new QAction(QString::fromStdString(GetDisplayName(i)), menu);
        a->setProperty("afxCommand", static_cast<uint>(ID_FILE_MRU_FILE1 + m_nStart + static_cast<UINT>(i)));
        a->setProperty(kMruEntry, true);
        a->setStatusTip(QString::fromStdString(AfxExtractSubString(prompt, 0)));
        a->setToolTip(QString::fromStdString((*this)[i]));
        menu->insertAction(before, a);
    }
}
