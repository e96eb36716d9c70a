// Exclusive opens and safe saving on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/Archive.h"
#include "core/File.h"
#include "core/MapStringToString.h"

namespace {

// Checks what CFile does to real files: who may open one while it is held, and when a save changes
// it. The fixture gives each test its own temporary directory. Bytes are planted and read back
// through standard streams, so the expected contents don't depend on the class under test. Opens
// expected to fail go through openFailure, which turns the outcome into a cause to compare. Tests
// that save then look at both the target's contents and the directory listing.
class FileTest : public testing::Test {
protected:
    std::string path(const char* name) const { return (m_dir.path() + "/" + name).toStdString(); }

    static void put(const std::string& path, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the test opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string get(const std::string& path)
    {
        // A missing file reads as an empty string, the same as an empty one.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Hidden files are listed too, so a leftover work file with a leading dot would also show up.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

// Tries one open and gives its cause, with none meaning success. The file is local, so a
// successful open is over by the time the caller sees the result.
CFileException::Cause openFailure(const std::string& path, UINT flags)
{
    CFile file;
    CFileException error(CFileException::none, 0, {});
    if (file.Open(path, flags, &error))
        return CFileException::none;
    return error.m_cause;
}

TEST_F(FileTest, AnOpenThatMeetsAnotherOpenFails)
{
    const std::string dic = path("a.dic");
    put(dic, "old");
    {
        // The holder and the probes share one process, so the lock has to belong to the open file:
        // classic POSIX record locks never conflict within a process.
        CFile holder(dic, CFile::modeRead | CFile::shareExclusive);
        EXPECT_EQ(openFailure(dic, CFile::modeRead), CFileException::sharingViolation);
        EXPECT_EQ(openFailure(dic, CFile::modeWrite), CFileException::sharingViolation);
        EXPECT_EQ(openFailure(dic, CFile::modeWrite | CFile::modeSafeSave), CFileException::sharingViolation);
        EXPECT_EQ(openFailure(dic, CFile::modeRead | CFile::shareDenyNone), CFileException::none)
            << "a read without the lock";
        EXPECT_EQ(openFailure(dic, CFile::modeWrite | CFile::shareDenyNone), CFileException::sharingViolation)
            << "only a read goes without the lock";
    }
    {
        CFile reader(dic, CFile::modeRead | CFile::shareDenyNone);
        EXPECT_EQ(openFailure(dic, CFile::modeWrite | CFile::modeSafeSave), CFileException::none)
            << "a read without the lock holds no one up";
    }
    {
        CFile saver(dic, CFile::modeWrite | CFile::modeSafeSave);
        EXPECT_EQ(openFailure(dic, CFile::modeRead), CFileException::sharingViolation)
            << "the file being replaced stays locked until the save ends";
        saver.Write("new", 3);
        // Only Close puts the new bytes in place; a save that is merely destroyed leaves the old
        // file, as AnErrorWhileSavingLeavesTheOldFileWhole checks.
        saver.Close();
    }
    EXPECT_EQ(openFailure(dic, CFile::modeRead), CFileException::none);
    EXPECT_EQ(get(dic), "new");
}

TEST_F(FileTest, OpenFailuresSayWhy)
{
    EXPECT_EQ(openFailure(path("missing.dic"), CFile::modeRead), CFileException::fileNotFound);
    EXPECT_EQ(openFailure(path("missing.dic"), CFile::modeWrite | CFile::modeSafeSave), CFileException::fileNotFound);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("missing.dic")))) << "a file that must exist is not created";
    EXPECT_EQ(openFailure(m_dir.path().toStdString(), CFile::modeRead), CFileException::isDirectory);
    EXPECT_EQ(openFailure(m_dir.path().toStdString(), CFile::modeWrite), CFileException::isDirectory);
    // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so an
    // Open that waited would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo.dic").c_str(), 0600), 0);
    EXPECT_EQ(openFailure(path("fifo.dic"), CFile::modeRead), CFileException::notRegularFile);
    EXPECT_EQ(openFailure("/dev/null", CFile::modeWrite | CFile::modeSafeSave), CFileException::notRegularFile);
}

TEST_F(FileTest, SafeSaveReplacesOnCloseAndKeepsPermissions)
{
    const std::string dic = path("a.dic");
    put(dic, "old content");
    ::chmod(dic.c_str(), 0640);
    CFile file(dic, CFile::modeWrite | CFile::modeSafeSave);
    ASSERT_TRUE(file.GetIdentity().valid);
    file.Write("new", 3);
    // The stream behind get takes no lock, so it can look at the file while the save still holds
    // it.
    EXPECT_EQ(get(dic), "old content") << "nothing changes before Close";
    file.Close();
    EXPECT_EQ(get(dic), "new");
    struct stat st {};
    ::stat(dic.c_str(), &st);
    // 0640 is neither the 0644 usual under a 022 umask nor the 0600 that mkstemp gives, so the
    // mode must have been carried over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(file.GetSavedIdentity().size, 3u);
    EXPECT_EQ(entries(), QStringList{"a.dic"});
}

TEST_F(FileTest, SafeSaveCreatesOnlyWithModeCreate)
{
    const std::string dic = path("new.dic");
    CFile file(dic, CFile::modeCreate | CFile::modeWrite | CFile::modeSafeSave);
    // There was no file to replace, so there is no identity to report, unlike in the replacing
    // test above.
    EXPECT_FALSE(file.GetIdentity().valid);
    file.Write("x", 1);
    file.Close();
    EXPECT_EQ(get(dic), "x");
}

TEST_F(FileTest, AnErrorWhileSavingLeavesTheOldFileWhole)
{
    const std::string dic = path("a.dic");
    put(dic, "old content");
    // Unwinding destroys the archive before the file it points to, and file.Close is never
    // reached, so whatever was written must be dropped.
    try {
        CFile file(dic, CFile::modeWrite | CFile::modeSafeSave);
        CArchive ar(&file, CArchive::store);
        ar.WriteString("half");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(get(dic), "old content");
    EXPECT_EQ(entries(), QStringList{"a.dic"});
}

TEST_F(FileTest, AFullDiskLeavesTheOldFileWhole)
{
    const std::string dic = path("a.dic");
    put(dic, "old content");
    CMapStringToString map(10);
    // Even at one byte a letter the keys and values come to over 28,000 bytes, far beyond the 4096
    // allowed below.
    for (int i = 0; i < 2000; ++i)
        map.SetAt("term" + std::to_string(i), "перевод");

    // The file size limit stands in for a full disk.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process; with it ignored, the write that passes the
    // limit fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops. The hard one stays, so the process can raise the limit again
    // afterwards without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        CFile file(dic, CFile::modeWrite | CFile::modeSafeSave);
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
        // Buffered bytes may reach the disk only at one of these closes, so both stay inside the
        // try.
        ar.Close();
        file.Close();
    } catch (const CFileException& e) {
        failed = true;
        EXPECT_NE(e.m_cause, CFileException::none);
        // The error names the file the caller asked for, not any temporary one.
        EXPECT_EQ(e.m_strFileName, dic);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(failed);
    EXPECT_EQ(get(dic), "old content");
    EXPECT_EQ(entries(), QStringList{"a.dic"});
}

TEST_F(FileTest, PlainWriteTruncatesOnlyWithModeCreate)
{
    const std::string dic = path("a.dic");
    put(dic, "0123456789");
    {
        CFile file(dic, CFile::modeWrite);
        // A plain write goes into the existing file from its start: two bytes over ten leave
        // "23456789" behind them.
        file.Write("ab", 2);
    }
    EXPECT_EQ(get(dic), "ab23456789") << "the tail of the older file remains";
    {
        CFile file(dic, CFile::modeCreate | CFile::modeWrite);
        file.Write("ab", 2);
    }
    EXPECT_EQ(get(dic), "ab");
}

TEST_F(FileTest, TheReplacedFileCanBeReadUnderTheSavesLock)
{
    const std::string dic = path("a.dic");
    put(dic, "old");
    CFile saver(dic, CFile::modeWrite | CFile::modeSafeSave);
    auto replaced = saver.OpenReplacedFile();
    ASSERT_TRUE(replaced);
    char buffer[8] = {};
    // Eight bytes are asked for and three come back: a read at the end of the file is short, not
    // an error.
    EXPECT_EQ(replaced->Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "old");
    EXPECT_EQ(replaced->GetIdentity(), saver.GetIdentity());
    // With POSIX record locks, closing any descriptor of a file drops the process's locks on it,
    // so the save's lock must outlive this close.
    replaced.reset();
    EXPECT_EQ(openFailure(dic, CFile::modeRead), CFileException::sharingViolation) << "closing the reader keeps the lock";
}

} // namespace
