#pragma once

// The copies of a dictionary file that a sync engine leaves beside it when
// two machines changed the file before they synced:
//   Syncthing  name.sync-conflict-<date>-<time>-<id>.dic
//   Nextcloud  name (conflicted copy <...>).dic
// Merge adds the terms of each new copy that the dictionary lacks (where
// both hold a term, the dictionary's own entry wins) and remembers the copy;
// once a save has put those terms into the dictionary file, Trash moves the
// copies to the desktop's trash. Nothing is ever deleted, and a copy that
// cannot be read is left alone.
#include <vector>

#include "core/MapStringToString.h"
#include "core/String.h"

class SyncConflictCopies {
public:
    // The copies of the dictionary at path, as they lie in its folder now.
    static std::vector<CString> Find(const CString& path);

    // Merges the copies not merged before; true when terms changed. The
    // folder is listed again only when its entries changed since the last look.
    bool Merge(const CString& path, CMapStringToString& terms);
    // Copies merged and not yet put into the file by a save.
    bool Pending() const { return !m_merged.empty(); }
    // After a save of the dictionary: the merged copies go to the trash.
    void Trash();
    void Forget()
    {
        m_merged.clear();
        m_folderStamp = -1;
    }

private:
    std::vector<CString> m_merged;
    std::vector<CString> m_seen; // merged and trashed, or unreadable: not taken again
    long long m_folderStamp = -1; // the folder's change time at the last look
};
