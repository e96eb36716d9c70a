// Saving the shared dictionary without losing the other program's work.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <thread>

#include "DictionaryFile.h"
#include "core/Archive.h"
#include "core/MemFile.h"

namespace {

using Terms = std::map<std::string, std::string>;

// Copies into a sorted map, so that comparisons depend on the contents alone and not on the order
// in which the source walks its entries.
Terms toTerms(const CMapStringToString& map)
{
    Terms terms;
    for (auto [key, value] : map)
        terms.emplace(key, value);
    return terms;
}

class DictionaryFileTest : public testing::Test {
protected:
    void SetUp() override { m_path = (m_dir.path() + "/terms.dic").toStdString(); }

    // Writes the file without going through a CDictionaryFile. To an object that has already
    // loaded the path, this looks like a save by another program.
    void put(const Terms& terms)
    {
        CMapStringToString map(10);
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        SaveTermFile(m_path, map);
    }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line of a test runs.
    void putBytes(const std::string& bytes) { std::ofstream(m_path, std::ios::binary) << bytes; }

    // Rewrites the file in place (the same inode), as a plain writer would.
    void putInPlace(const Terms& terms)
    {
        CMapStringToString map(10);
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        CMemFile file;
        {
            // The archive buffers its output and flushes it into the memory file when destroyed,
            // so this block must end before Detach takes the bytes.
            CArchive ar(&file, CArchive::store);
            map.Serialize(ar);
        }
        putBytes(file.Detach());
    }

    // Raw contents, for showing that a refused save left the file exactly as it was.
    std::string bytes() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Reads the file afresh, independent of whatever the CDictionaryFile under test remembers.
    Terms onDisk() const
    {
        CMapStringToString map(10);
        LoadTermFile(m_path, map);
        return toTerms(map);
    }

    QTemporaryDir m_dir;
    std::string m_path;
};

TEST_F(DictionaryFileTest, LoadAndSaveTheWholeFile)
{
    put({{"cat", "кот"}, {"dog", "собака"}});
    CDictionaryFile file;
    CMapStringToString terms(10);
    // Load must replace what the map held, not add to it, so this entry has to vanish.
    terms.SetAt("stale", "from before");
    file.Load(m_path, terms);
    EXPECT_EQ(toTerms(terms), (Terms{{"cat", "кот"}, {"dog", "собака"}}));

    terms["Apple"] = "яблоко";
    terms.RemoveKey("dog");
    // Save returns true only when it merged in a version written by someone else. Nobody else has
    // written here, so it is false.
    EXPECT_FALSE(file.Save(m_path, terms));
    EXPECT_EQ(onDisk(), (Terms{{"cat", "кот"}, {"Apple", "яблоко"}}));
    // A successful save empties the list of own changes; otherwise the next merge would apply them
    // again over another program's newer work.
    EXPECT_TRUE(terms.GetChanges().empty());
}

// The keys are named for their part in the merge. Both sides change "both", and the editor, saving
// last, wins. Only the spy changes "theirs", so its new value stays. The editor's removal of
// "gone" holds although the spy's file still had it. The spy's removal of "kept" holds because the
// editor's change was undone and so is no change at all.
TEST_F(DictionaryFileTest, AnotherProgramsSaveIsMergedAndOwnChangesWin)
{
    put({{"both", "старый"}, {"gone", "уйдёт"}, {"read", "читали"}, {"theirs", "их старый"}, {"kept", "остаётся"}});
    CDictionaryFile editorFile, spyFile;
    CMapStringToString editor(10), spy(10);
    editorFile.Load(m_path, editor);
    spyFile.Load(m_path, spy);

    spy["Added"] = "шпион";
    spy["both"] = "шпиона";
    spy["theirs"] = "их новый";
    spy.RemoveKey("kept");
    EXPECT_FALSE(spyFile.Save(m_path, spy));

    editor.SetAt("mine", "редактор");
    editor.SetAt("both", "редактора");
    editor.RemoveKey("gone");
    CString ignored = editor["read"];       // reading is not a change
    editor.SetAt("kept", "временно");       // changed and changed back
    editor.SetAt("kept", "остаётся");
    EXPECT_TRUE(editorFile.Save(m_path, editor));

    const Terms merged{{"Added", "шпион"}, {"both", "редактора"}, {"read", "читали"}, {"theirs", "их новый"}, {"mine", "редактор"}};
    EXPECT_EQ(onDisk(), merged);
    // Save updates the caller's map as well as the file, so the spy's terms appear in the editor
    // without another Load.
    EXPECT_EQ(toTerms(editor), merged) << "the editor now holds the merged dictionary";

    // The spy saves again with nothing new of its own: it takes the editor's work.
    EXPECT_TRUE(spyFile.Save(m_path, spy));
    EXPECT_EQ(onDisk(), merged);
    EXPECT_EQ(toTerms(spy), merged);
}

TEST_F(DictionaryFileTest, FollowTakesAnotherProgramsVersionWithOwnChangesOnTopAsSaveWould)
{
    put({{"both", "старый"}, {"gone", "уйдёт"}, {"theirs", "их старый"}});
    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    // Own changes play no part in this answer: Follow asks only whether the file differs from the
    // version last taken.
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::unchanged) << "the version it read";

    terms.SetAt("mine", "мой");
    terms.SetAt("both", "мой вариант");
    terms.RemoveKey("gone");
    put({{"both", "их"}, {"gone", "уйдёт"}, {"theirs", "их новый"}, {"added", "их слово"}});
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::taken);
    // Own edits of "both" and "mine" lie on top of the new version, "gone" stays removed although
    // that version has it, and the rest comes from the file.
    const Terms merged{{"both", "мой вариант"}, {"theirs", "их новый"}, {"added", "их слово"}, {"mine", "мой"}};
    EXPECT_EQ(toTerms(terms), merged);
    // Own changes are still unsaved here, yet the version on disk has been taken, so there is
    // nothing to follow.
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::unchanged);

    // A damaged version is refused once and never taken; own changes stay pending.
    putBytes(std::string("\x05\x00", 2));
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::refused);
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::unchanged);
    EXPECT_EQ(toTerms(terms), merged);

    // The next good version is taken, and a save then writes own changes into it.
    put({{"both", "их"}, {"late", "позже"}});
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::taken);
    EXPECT_FALSE(file.Save(m_path, terms));
    // "theirs" and "added" were never own changes, so they disappear with the version that had
    // them. "both" and "mine" survived the damaged version in between and are written now.
    EXPECT_EQ(onDisk(), (Terms{{"both", "мой вариант"}, {"late", "позже"}, {"mine", "мой"}}));
}

TEST_F(DictionaryFileTest, FollowWaitsWhileTheOtherProgramHoldsAFileRewrittenInPlace)
{
    put({{"cat", "кот"}});
    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    putInPlace({{"cat", "кот"}, {"dog", "собака"}});
    {
        // Opened for exclusive use, so Follow can't read the file until the block ends.
        CFile held(m_path, CFile::modeRead | CFile::shareExclusive);
        EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::busy);
    }
    // Unlike a refused version, a busy one isn't remembered as seen, so the next Follow tries it
    // again and takes it.
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::taken);
    EXPECT_EQ(terms.GetCount(), 2);
}

// The other program saves while this one reads the version it saved before
// (a rename brought it in): that save does not fail, and the next Follow
// takes it too.
class FollowerThatMeetsASave : public CDictionaryFile {
public:
    std::function<void()> duringTheRead;

protected:
    void ReadingVersion() override
    {
        // The callback is cleared before it runs, so it fires once: the second Follow in the test
        // must not set off another save. While it is empty, as during Load, the hook does nothing.
        if (duringTheRead)
            std::exchange(duringTheRead, nullptr)();
    }
};

TEST_F(DictionaryFileTest, TheOtherProgramsSaveDuringTheReadOfItsNewVersionSucceeds)
{
    put({{"cat", "кот"}});
    FollowerThatMeetsASave editor;
    CMapStringToString editorTerms(10);
    editor.Load(m_path, editorTerms);
    CDictionaryFile spy;
    CMapStringToString spyTerms(10);
    spy.Load(m_path, spyTerms);
    spyTerms["dog"] = "собака";
    // Gives the editor a new version to read; without it Follow would have nothing to open and the
    // hook wouldn't run.
    spy.Save(m_path, spyTerms, CDictionaryFile::Missing::fail);

    bool saved = false;
    editor.duringTheRead = [&] {
        spyTerms["owl"] = "сова";
        // Caught inside the callback, so a failed save is reported as such and doesn't unwind
        // through the Follow that is in progress.
        try {
            spy.Save(m_path, spyTerms, CDictionaryFile::Missing::fail);
            saved = true;
        } catch (const CFileException& e) {
            ADD_FAILURE() << "the save failed: " << e.m_cause;
        }
    };
    EXPECT_EQ(editor.Follow(editorTerms), CDictionaryFile::Followed::taken);
    EXPECT_TRUE(saved);
    // The save replaced the file by a rename, so the editor's open handle still reads the version
    // with "dog" but without "owl". The next Follow notices the newer file.
    EXPECT_EQ(toTerms(editorTerms), (Terms{{"cat", "кот"}, {"dog", "собака"}})) << "the version it opened";
    EXPECT_EQ(editor.Follow(editorTerms), CDictionaryFile::Followed::taken);
    EXPECT_EQ(toTerms(editorTerms), (Terms{{"cat", "кот"}, {"dog", "собака"}, {"owl", "сова"}}));
    EXPECT_EQ(onDisk(), toTerms(editorTerms));
}

// A sync engine's conflict copies beside the dictionary: merged in as own
// changes (the dictionary's entry wins), moved to the trash only by a save.
TEST_F(DictionaryFileTest, ConflictCopiesAreMergedAndTrashedAfterASave)
{
    // The trash of the home the copies' folder shares a mount with.
    const QByteArray home = qgetenv("HOME");
    // Changed for this test and put back at its end.
    qputenv("HOME", m_dir.path().toUtf8());
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash/files/";
    // Gives two flags, still beside the dictionary and present in the trash: (true, false) is an
    // untouched copy, (false, true) one that was moved.
    auto besideOrTrashed = [&](const QString& name) {
        return std::pair(QFile::exists(m_dir.filePath(name)), QFile::exists(trash + name));
    };
    auto putAt = [&](const QString& name, const Terms& terms) {
        CMapStringToString map(10);
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        SaveTermFile(m_dir.filePath(name).toStdString(), map);
    };
    put({{"both", "файла"}, {"mine", "мой"}});
    const QString syncthing = "terms.sync-conflict-20261225-081500-ABCDEF7.dic";
    const QString nextcloud = "terms (conflicted copy 2026-12-25 081500).dic";
    putAt(syncthing, {{"both", "копии"}, {"laptop", "ноутбук"}});
    putAt(nextcloud, {{"phone", "телефон"}});
    // This and the next two files must be left alone, each for its own reason: another
    // dictionary's name, no date and time in the name, and contents that can't be read.
    putAt("other.sync-conflict-20261225-081500-ABCDEF7.dic", {{"other", "чужой"}});
    putAt("terms.sync-conflict-soon.dic", {{"odd", "не копия"}});
    {
        QFile damaged(m_dir.filePath("terms.sync-conflict-20261225-081501-ABCDEF8.dic"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x05", 1);
    }

    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    // A copy only supplies terms that the dictionary lacks: "laptop" and "phone" come in, while
    // "both" keeps the dictionary's value.
    const Terms merged{{"both", "файла"}, {"mine", "мой"}, {"laptop", "ноутбук"}, {"phone", "телефон"}};
    EXPECT_EQ(toTerms(terms), merged);
    EXPECT_TRUE(file.ConflictCopiesPending());
    EXPECT_EQ(besideOrTrashed(syncthing), std::pair(true, false)) << "nothing moves before a save";

    // Another program's save meanwhile keeps the copies' terms as ours.
    put({{"both", "файла"}, {"mine", "мой"}, {"spy", "шпион"}});
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::taken);
    EXPECT_FALSE(file.Save(m_path, terms)) << "followed already";
    // The file put there meanwhile had neither "laptop" nor "phone". They are written because
    // merged copies count as own changes, which Follow keeps.
    EXPECT_EQ(onDisk(), (Terms{{"both", "файла"}, {"mine", "мой"}, {"laptop", "ноутбук"}, {"phone", "телефон"}, {"spy", "шпион"}}));
    EXPECT_FALSE(file.ConflictCopiesPending());
    EXPECT_EQ(besideOrTrashed(syncthing), std::pair(false, true));
    EXPECT_EQ(besideOrTrashed(nextcloud), std::pair(false, true));
    EXPECT_EQ(besideOrTrashed("other.sync-conflict-20261225-081500-ABCDEF7.dic"), std::pair(true, false)) << "another file's";
    EXPECT_EQ(besideOrTrashed("terms.sync-conflict-soon.dic"), std::pair(true, false)) << "not a conflict copy's name";
    EXPECT_EQ(besideOrTrashed("terms.sync-conflict-20261225-081501-ABCDEF8.dic"), std::pair(true, false)) << "unreadable";

    // A copy that turns up later, with the dictionary unchanged, is followed too.
    putAt("terms.sync-conflict-20261225-090000-XYZ1234.dic", {{"late", "поздно"}});
    // The result is taken although the dictionary file itself hasn't changed: a new conflict copy
    // is reason enough.
    EXPECT_EQ(file.Follow(terms), CDictionaryFile::Followed::taken);
    EXPECT_EQ(terms.Find("late"), std::optional<CString>("поздно"));
    qputenv("HOME", home);
}

TEST_F(DictionaryFileTest, TwoWritersSavingAtOnceLoseNoTerm)
{
    put({{"shared", "общий"}});
    constexpr int kTermsEach = 150;
    // Atomic because both writer threads count into it.
    std::atomic<int> lockedOpens = 0;
    // Each thread has its own file object and map, so the two meet only through the file on disk,
    // as separate programs would.
    auto writer = [&](const std::string& prefix) {
        CDictionaryFile file;
        CMapStringToString terms(10);
        for (;;) {
            try {
                // With this option a zero-length file throws CArchiveException instead of passing
                // for an empty dictionary.
                file.Load(m_path, terms, CDictionaryFile::ZeroLength::damaged);
                break;
            } catch (const CFileException& e) {
                ASSERT_EQ(e.m_cause, CFileException::sharingViolation);
            }
        }
        for (int i = 0; i < kTermsEach; ++i) {
            // One save for each term makes 300 saves in all, which gives the writers many chances
            // to collide.
            terms[prefix + std::to_string(i)] = "перевод " + std::to_string(i);
            for (;;) {
                try {
                    file.Save(m_path, terms, CDictionaryFile::Missing::fail);
                    break;
                } catch (const CFileException& e) {
                    // Only a sharing violation may be retried. The term stays an own change after
                    // the failed save, so the next attempt still writes it.
                    ASSERT_EQ(e.m_cause, CFileException::sharingViolation);
                    ++lockedOpens; // the other writer holds the file this instant: try again
                }
            }
        }
    };
    std::thread a(writer, "alpha");
    std::thread b(writer, "beta");
    a.join();
    b.join();

    const Terms result = onDisk();
    // 150 terms from each writer and the shared one: 301. A save that overwrote the other writer's
    // version would leave fewer.
    EXPECT_EQ(result.size(), 2u * kTermsEach + 1);
    for (int i = 0; i < kTermsEach; ++i) {
        EXPECT_EQ(result.count("alpha" + std::to_string(i)), 1u) << i;
        EXPECT_EQ(result.count("beta" + std::to_string(i)), 1u) << i;
    }
    EXPECT_EQ(result.at("shared"), "общий");
    // Recorded but not checked, since the number of collisions depends on timing.
    RecordProperty("lockedOpens", lockedOpens.load());
}

TEST_F(DictionaryFileTest, AFailedSaveKeepsOwnChangesForTheNextOne)
{
    put({{"cat", "кот"}});
    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    terms["dog"] = "собака";

    {
        CFile holder(m_path, CFile::modeRead); // the other program, at that instant
        // While the other handle is open the save has to throw, and "dog" must remain an own
        // change.
        EXPECT_THROW(file.Save(m_path, terms), CFileException);
    }
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_path)));
    try {
        file.Save(m_path, terms, CDictionaryFile::Missing::fail);
        ADD_FAILURE() << "saved into a deleted file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path))) << "the spy does not recreate a deleted file";

    put({{"cat", "кот"}, {"owl", "сова"}});
    // "dog" has outlasted two failed saves and is merged with the new file, whose "owl" makes the
    // result true.
    EXPECT_TRUE(file.Save(m_path, terms));
    EXPECT_EQ(onDisk(), (Terms{{"cat", "кот"}, {"dog", "собака"}, {"owl", "сова"}}));
}

TEST_F(DictionaryFileTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // The literal is split because c and a are hex digits and would otherwise be read as part of
    // the escape before them. The length is given since the second byte is a null, where the
    // string would otherwise end.
    const std::string damaged("\x02\x00\x03" "cat\x03\xEA\xEE\xF2", 10);
    putBytes(damaged);
    CDictionaryFile file;
    CMapStringToString terms(10);
    EXPECT_THROW(file.Load(m_path, terms), CArchiveException);
    EXPECT_TRUE(terms.IsEmpty());

    terms["word"] = "слово";
    // To merge, Save must first read what is on disk. That read throws, so nothing has been
    // written when the exception leaves.
    EXPECT_THROW(file.Save(m_path, terms), CArchiveException);
    EXPECT_EQ(bytes(), damaged);

    // Loaded fine, then damaged on disk by someone else: the same.
    put({{"cat", "кот"}});
    file.Load(m_path, terms);
    putBytes(damaged);
    terms["word"] = "слово";
    EXPECT_THROW(file.Save(m_path, terms), CArchiveException);
    EXPECT_EQ(bytes(), damaged);
}

TEST_F(DictionaryFileTest, SaveAsReplacesAnotherFile)
{
    put({{"cat", "кот"}});
    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    const std::string other = (m_dir.path() + "/other.dic").toStdString();
    {
        CMapStringToString old(10);
        old.SetAt("old", "старое");
        SaveTermFile(other, old);
    }
    // A path other than the loaded one is replaced, not merged: "old" is lost and the result is
    // false. The object then works with the new path.
    EXPECT_FALSE(file.Save(other, terms));
    EXPECT_EQ(file.GetPath(), other);
    CMapStringToString back(10);
    LoadTermFile(other, back);
    EXPECT_EQ(toTerms(back), (Terms{{"cat", "кот"}}));
}

// The caller decides what an empty file means: by default it loads as an empty dictionary, while
// ZeroLength::damaged makes the same file throw endOfFile.
TEST_F(DictionaryFileTest, ZeroLengthFile)
{
    putBytes("");
    CDictionaryFile file;
    CMapStringToString terms(10);
    file.Load(m_path, terms);
    EXPECT_TRUE(terms.IsEmpty());
    try {
        file.Load(m_path, terms, CDictionaryFile::ZeroLength::damaged);
        ADD_FAILURE() << "read a zero-length file";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

} // namespace
