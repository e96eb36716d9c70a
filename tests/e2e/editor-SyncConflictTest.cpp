// The real editor on a dictionary in a folder that a sync engine shares,
// under its own X session. The test plays the sync engine: it brings the
// other machine's version and keeps this machine's beside it in Syncthing's
// naming. Once the editor has saved, the dictionary holds the words of both
// and the copy is in the desktop's trash; an editor that ends unsaved leaves
// the copy where it is.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "TermFile.h"
#include "TestEnvironment.h"
#include "core/MapStringToString.h"
#include "editor-EditorFixture.h"

namespace {

using Terms = std::vector<std::pair<CString, CString>>;

class SyncedFolder : public e2e::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        QDir().mkpath(folder());
        Write(path(), {{"apple", "яблоко"}});
        QDir().mkpath(test::configHome() + QStringLiteral("/personal-dictionary"));
        QFile settings(test::configHome() + QStringLiteral("/personal-dictionary/registry.reg"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n\"DefaultDocument\"=\"" +
                       path().toUtf8() + "\"\n");
        settings.close();
        runSetup();
    }
    void StartEditor()
    {
        // The trash of the home the synced folder shares a mount with.
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("HOME"), test::dataHome());
        startEditor({}, env);
        ASSERT_FALSE(waitForWindow(QStringLiteral("terms\\.dic - Словарь")).isEmpty()) << errors.report();
    }
    static QString folder() { return test::dataHome() + QStringLiteral("/Sync"); }
    static QString path() { return folder() + QStringLiteral("/terms.dic"); }
    static QString copy() { return folder() + QStringLiteral("/terms.sync-conflict-20261225-081500-ABCDEF7.dic"); }
    static QString trashed() { return test::dataHome() + QStringLiteral("/Trash/files/terms.sync-conflict-20261225-081500-ABCDEF7.dic"); }

    static void Write(const QString& file, const Terms& terms)
    {
        CMapStringToString map(10);
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        SaveTermFile(file.toStdString(), map);
    }
    static std::optional<CString> OnDisk(const CString& term)
    {
        CMapStringToString map(10);
        try {
            LoadTermFile(path().toStdString(), map);
        } catch (...) {
            return std::nullopt;
        }
        return map.Find(term);
    }
    // The sync engine: this machine's version becomes the conflict copy, the other's the file.
    static void Sync()
    {
        Write(copy(), {{"apple", "яблочко"}, {"laptop", "ноутбук"}});
        Write(path(), {{"apple", "яблоко"}, {"phone", "телефон"}});
    }

};

TEST_F(SyncedFolder, AfterASaveTheDictionaryHoldsBothMachinesWordsAndTheCopyIsInTheTrash)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    Sync();
    // Save is possible once the copy's words are in as unsaved changes.
    EXPECT_TRUE(e2e::waitFor([&] {
        x.key(QStringLiteral("ctrl+s"));
        return OnDisk("laptop").has_value();
    })) << "saved with the copy's word";
    EXPECT_EQ(OnDisk("phone"), std::optional<CString>("телефон")) << "the other machine's word";
    EXPECT_EQ(OnDisk("apple"), std::optional<CString>("яблоко")) << "the dictionary's own entry wins";
    EXPECT_TRUE(e2e::waitFor([&] { return !QFile::exists(copy()) && QFile::exists(trashed()); })) << "in the trash";
}

TEST_F(SyncedFolder, AnEditorEndingUnsavedLeavesTheCopyBesideTheFile)
{
    // Synced while the editor was not running: it takes the copy in as it opens the file.
    Sync();
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    editor->kill();
    editor->waitForFinished(5000);
    EXPECT_TRUE(QFile::exists(copy()));
    EXPECT_FALSE(OnDisk("laptop").has_value());
}

} // namespace
