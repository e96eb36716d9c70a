/*
 * Finds the conflict copies beside a dictionary by their names and adds their missing terms to the
 * map in memory. A copy goes through two lists: Merge puts it in m_merged, and Trash, to be called
 * once the map has been saved, moves it on to m_seen. Either list keeps Merge from reading it
 * again.
 */
#include "SyncConflictCopies.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

#include "TermFile.h"

std::vector<CString> SyncConflictCopies::Find(const CString& path)
{
    const QFileInfo dictionary(QString::fromStdString(path));
    // Both parts are escaped because they go into a pattern. For "my.words.dic" the base is
    // "my.words" and the suffix "dic", so only the last dot separates them.
    const QString base = QRegularExpression::escape(dictionary.completeBaseName());
    const QString suffix = dictionary.suffix().isEmpty() ? QString() : "\\." + QRegularExpression::escape(dictionary.suffix());
    const QRegularExpression syncthing("^" + base + "\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}" + suffix + "$");
    const QRegularExpression nextcloud("^" + base + " \\(conflicted copy .+\\)" + suffix + "$");
    std::vector<CString> copies;
    const QDir folder = dictionary.absoluteDir();
    // Listed by name, which fixes the merge order: when two copies hold the same new term, the
    // first name's translation is the one kept.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        if (syncthing.match(name).hasMatch() || nextcloud.match(name).hasMatch())
            copies.push_back(folder.filePath(name).toStdString());
    return copies;
}

bool SyncConflictCopies::Merge(const CString& path, CMapStringToString& terms)
{
    // Adding, removing or renaming an entry changes the folder's own times;
    // they tick coarsely, so a folder changed within the last second is
    // always listed again.
    struct stat folder {};
    const CString dir = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    // If the folder cannot be examined, the shortcut is skipped and the copies are looked for
    // anyway.
    if (::stat(dir.c_str(), &folder) == 0) {
        const long long stamp = static_cast<long long>(folder.st_mtim.tv_sec) * 1'000'000'000 + folder.st_mtim.tv_nsec;
        // Milliseconds scaled to nanoseconds, the unit of stamp.
        const long long now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        if (stamp == m_folderStamp && now - stamp > 1'000'000'000)
            return false;
        m_folderStamp = stamp;
    }
    bool changed = false;
    for (const CString& copy : Find(path)) {
        auto known = [&](const std::vector<CString>& list) { return std::find(list.begin(), list.end(), copy) != list.end(); };
        if (known(m_merged) || known(m_seen))
            continue;
        // Read into a map of its own, so a copy that fails halfway adds nothing to terms.
        CMapStringToString theirs(10);
        try {
            LoadTermFile(copy, theirs, TermFileZeroLength::damaged);
        } catch (const std::exception&) {
            m_seen.push_back(copy); // not a dictionary this program can read: left as it is
            continue;
        }
        for (const auto& [term, translation] : theirs)
            if (!terms.Find(term)) {
                terms.SetAt(term, translation);
                changed = true;
            }
        // Remembered even when it added nothing, so a copy with no new terms is also trashed after
        // the next save.
        m_merged.push_back(copy);
    }
    return changed;
}

void SyncConflictCopies::Trash()
{
    for (const CString& copy : m_merged) {
        // Without a trash the copy stays where it is.
        QFile::moveToTrash(QString::fromStdString(copy));
        m_seen.push_back(copy);
    }
    m_merged.clear();
}
