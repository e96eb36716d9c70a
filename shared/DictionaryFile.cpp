#include "DictionaryFile.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"

namespace {

bool sameValue(const std::optional<CString>& a, const std::optional<CString>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Applies ours' own changes onto theirs (the newer file). Returns the changes
// still pending against theirs: those where ours now differs from it.
std::vector<CMapStringToString::KeyChange> applyOwnChanges(const CMapStringToString& ours, CMapStringToString& theirs)
{
    std::vector<CMapStringToString::KeyChange> pending;
    for (CMapStringToString::KeyChange& change : ours.GetChanges()) {
        const std::optional<CString> mine = ours.Find(change.key);
        if (sameValue(mine, change.before))
            continue; // changed and changed back, or only read: theirs stands
        std::optional<CString> other = theirs.Find(change.key);
        if (sameValue(mine, other))
            continue;
        if (mine)
            theirs.SetAt(change.key, *mine);
        else
            theirs.RemoveKey(change.key);
        pending.push_back({std::move(change.key), std::move(other)});
    }
    return pending;
}

} // namespace

void CDictionaryFile::Load(const CString& path, CMapStringToString& terms, ZeroLength zeroLength)
{
    m_path = path;
    m_identity = {};
    m_zeroLength = zeroLength;
    terms.StopChangeRecord();
    terms.RemoveAll();

    CMapStringToString loaded(10);
    CFile file(path, CFile::modeRead | CFile::shareExclusive);
    const CFileIdentity identity = file.GetIdentity();
    ReadTerms(file, loaded, zeroLength);
    file.Close();

    terms = std::move(loaded);
    terms.StartChangeRecord();
    m_identity = identity;
    m_conflicts.Forget();
    m_conflicts.Merge(path, terms);
}

bool CDictionaryFile::Save(const CString& path, CMapStringToString& terms, Missing missing)
{
    CFile file(path, TermFileSaveFlags(missing));
    const CFileIdentity onDisk = file.GetIdentity();
    const bool merge = !m_path.empty() && path == m_path && onDisk.valid && !(m_identity.valid && onDisk == m_identity);
    if (merge) {
        CMapStringToString theirs(10);
        ReadTerms(*file.OpenReplacedFile(), theirs, m_zeroLength);
        std::vector<CMapStringToString::KeyChange> pending = applyOwnChanges(terms, theirs);
        terms = std::move(theirs);
        terms.StartChangeRecord(std::move(pending));
        // terms are now this version plus pending changes, even if the write fails.
        m_identity = onDisk;
    }
    WriteTerms(file, terms);

    // The copies' terms are in the file now (a Save As leaves them to the old one).
    if (path == m_path)
        m_conflicts.Trash();
    else
        m_conflicts.Forget();
    m_path = path;
    m_identity = file.GetSavedIdentity();
    terms.StartChangeRecord();
    return merge;
}

CDictionaryFile::Followed CDictionaryFile::Follow(CMapStringToString& terms)
{
    if (m_path.empty())
        return Followed::unchanged;
    CMapStringToString theirs(10);
    CFileIdentity identity;
    const auto known = [&] { return (m_identity.valid && identity == m_identity) || (m_refused.valid && identity == m_refused); };
    try {
        // A version that came by a rename (a safe save) is never written
        // again: it is read without the lock, so that the other program,
        // which may hold it or start its next save over it meanwhile, does
        // not fail for it. A file rewritten in place is read under the lock.
        auto file = std::make_unique<CFile>(m_path, CFile::modeRead | CFile::shareDenyNone);
        identity = file->GetIdentity();
        if (known())
            return m_conflicts.Merge(m_path, terms) ? Followed::taken : Followed::unchanged;
        const bool renamedIn = m_identity.valid && (identity.device != m_identity.device || identity.inode != m_identity.inode);
        if (!renamedIn) {
            file.reset();
            identity = {};
            file = std::make_unique<CFile>(m_path, CFile::modeRead | CFile::shareExclusive);
            identity = file->GetIdentity();
            if (known())
                return m_conflicts.Merge(m_path, terms) ? Followed::taken : Followed::unchanged;
        }
        ReadingVersion();
        ReadTerms(*file, theirs, m_zeroLength);
    } catch (const CFileException& e) {
        if (e.m_cause == CFileException::sharingViolation)
            return Followed::busy;
        if (!identity.valid || (m_refused.valid && identity == m_refused))
            return Followed::unchanged;
        m_refused = identity;
        return Followed::refused;
    } catch (const std::exception&) {
        // Missing for a moment, held by the other program, or damaged: keep
        // what we have; a damaged version is reported once.
        if (!identity.valid || (m_refused.valid && identity == m_refused))
            return Followed::unchanged;
        m_refused = identity;
        return Followed::refused;
    }
    std::vector<CMapStringToString::KeyChange> pending = applyOwnChanges(terms, theirs);
    terms = std::move(theirs);
    terms.StartChangeRecord(std::move(pending));
    m_identity = identity;
    m_conflicts.Merge(m_path, terms);
    return Followed::taken;
}

void CDictionaryFile::Reset(CMapStringToString& terms)
{
    m_conflicts.Forget();
    m_path.clear();
    m_identity = {};
    terms.StopChangeRecord();
}
