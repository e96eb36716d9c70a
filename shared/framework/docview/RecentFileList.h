#pragma once

// The File menu's recent-file list: up to nSize paths, newest first, kept in
// the program's profile (CWinApp::GetProfileString) as "File1", "File2", ...
// The menu shows them in place of the "Recent File" item (command
// ID_FILE_MRU_FILE1), which stays, greyed, while the list is empty.
#include <vector>

#include "core/String.h"
#include "core/Types.h"

class CCmdUI;

class CRecentFileList {
public:
    CRecentFileList(UINT nStart, const CString& section, const CString& entryFormat, int nSize);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const CString& operator[](int nIndex) const { return m_files.at(static_cast<size_t>(nIndex)); }
    // Puts path first (moving it up when it is listed already).
    void Add(const CString& path);
    void Remove(int nIndex);
    void ReadList();
    void WriteList() const;
    // Rebuilds the menu items after the placeholder that pCmdUI updates.
    void UpdateMenu(CCmdUI* pCmdUI);
    // The menu text of entry nIndex: "&1 ~/words.dic".
    CString GetDisplayName(int nIndex) const;

private:
    CString EntryName(int nIndex) const;
    UINT m_nStart;
    CString m_section;
    CString m_entryFormat;
    int m_nSize;
    std::vector<CString> m_files;
};
