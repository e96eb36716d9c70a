#pragma once

// The dictionary file as both programs share it. The editor and the spy each
// hold one CDictionaryFile beside their term map and read and write the file
// only through it:
//
//   Load(path, terms)  empties terms, reads the whole file under an exclusive
//                      lock, and remembers which version of the file it read.
//   Save(path, terms)  writes the whole map by a safe save (a temporary file
//                      beside the target, flushed and renamed over it). When
//                      the file on disk is no longer the version last read or
//                      written here, Save first re-reads it and applies this
//                      program's own changes since then (added, replaced and
//                      removed terms, taken from terms' change record) on top;
//                      where both programs changed a term, this program's
//                      change wins. terms then hold the merged dictionary and
//                      Save returns true, so the editor refills its list.
//
// The programs change terms directly (operator[], SetAt, RemoveKey,
// RemoveAll); the change record that Load and Save start on the map notes
// what changed. Only a net change counts: Lookup, reading through
// operator[] a term that exists, or changing a term and changing it back
// leave the other program's version of that term standing.
//
// Editor (CDictionaryDoc):   OnOpenDocument(path): m_file.Load(path, m_terms);
//                            OnSaveDocument(path): if (m_file.Save(path, m_terms)) refill the view;
//                            OnNewDocument:        m_terms.RemoveAll(); m_file.Reset(m_terms);
// Spy (CGlancioDlg):         start-up:  m_file.Load(path, m_terms, CDictionaryFile::ZeroLength::damaged);
//                            add word:  m_terms[word] = translation;
//                                       m_file.Save(path, m_terms, CDictionaryFile::Missing::fail);
//
// Failures throw: CFileException for an open that fails (missing, no access,
// or sharingViolation while the other program has the file open at that
// instant) or a failed write; CArchiveException::endOfFile for a damaged
// file. A failed Save leaves the old file whole and keeps terms' own changes
// pending for the next Save. A file that could not be read is never
// overwritten by a Save to the same path: Save re-reads it first and fails
// the same way.
#include "SyncConflictCopies.h"
#include "TermFile.h"
#include "core/File.h"
#include "core/MapStringToString.h"
#include "core/String.h"

class CDictionaryFile {
public:
    using ZeroLength = TermFileZeroLength;
    using Missing = TermFileMissing;

    CDictionaryFile() = default;
    virtual ~CDictionaryFile() = default;

    // Empties terms and reads the file at path into them; terms stay empty
    // when the read fails. Remembers path either way. Then merges the sync
    // engines' conflict copies of the file (SyncConflictCopies) as this
    // program's own changes: ConflictCopiesPending() tells.
    void Load(const CString& path, CMapStringToString& terms, ZeroLength zeroLength = ZeroLength::emptyDictionary);

    // Writes terms to path, merging first as described above when path is
    // the remembered one; any other path (Save As) is replaced by terms as
    // they are. Returns true when it merged changes from disk into terms.
    bool Save(const CString& path, CMapStringToString& terms, Missing missing = Missing::create);

    // What Follow did.
    // busy: the other program held the file at that instant; try again.
    enum class Followed { unchanged, taken, refused, busy };
    // When the remembered file is no longer the version last read or written
    // here (another program or a sync engine replaced or rewrote it), reads
    // it and puts this program's own changes on top, as Save merges: terms
    // then hold the new version with them and it returns taken. A version
    // that a rename brought in is read without the lock, so a save of the
    // other program meanwhile does not fail; one rewritten in place is read
    // under the lock (busy while another program holds it). A version
    // that cannot be read is not taken (terms stay as they are); it returns
    // refused once for that version, then unchanged. New conflict copies are
    // merged in too, whether the file changed or not (taken when they
    // changed terms).
    Followed Follow(CMapStringToString& terms);
    // Conflict copies merged into terms that no save has written yet; a save
    // of the file moves them to the trash.
    bool ConflictCopiesPending() const { return m_conflicts.Pending(); }

    // Forgets the remembered file and stops terms' change record (a new,
    // untitled document).
    void Reset(CMapStringToString& terms);

    const CString& GetPath() const { return m_path; }

protected:
    // Follow has a new version open and is about to read it (tests start
    // another program's save at this instant).
    virtual void ReadingVersion() {}

private:
    CString m_path;
    CFileIdentity m_identity; // the version of m_path that terms were last in step with
    CFileIdentity m_refused;  // a version Follow could not read
    SyncConflictCopies m_conflicts;
    ZeroLength m_zeroLength = ZeroLength::emptyDictionary;
};
