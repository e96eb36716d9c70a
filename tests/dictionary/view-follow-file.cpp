// The editor's document and view follow their file: another program's
// version is listed at once, with the editor's unsaved changes on top, the
// selection kept and the modified flag as it was; a damaged version is not
// taken; nothing happens while a modal box is open. A sync engine's conflict
// copy is merged in and goes to the trash once the editor has saved.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "TermFile.h"
#include "docview/FrameWnd.h"
#include "view-TestSettings.h"
#include "window/CommandIds.h"
#include "window/ResourcePath.h"

HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

using Terms = std::vector<std::pair<CString, CString>>;

class FollowFile : public ::testing::Test {
protected:
    FollowFile()
    {
        view_test::WriteTermFontSettings({"Liberation Sans", -13, RGB(128, 0, 0)});
        doc.m_bAutoDelete = FALSE;
        path = QDir(dir.path()).filePath("terms.dic").toStdString();
    }
    ~FollowFile() override
    {
        if (view)
            view->DestroyWindow();
    }

    // Another program saves: a new file renamed over the old one.
    void Replace(const Terms& terms) const
    {
        CMapStringToString map(10);
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        SaveTermFile(path, map);
    }

    void Open(const Terms& terms)
    {
        Replace(terms);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        view = new CDictionarySrchView;
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, &context));
        view->OnInitialUpdate();
        view->GetSafeWidget()->resize(400, 500);
        view->GetSafeWidget()->show();
    }

    std::vector<CString> Items() const
    {
        std::vector<CString> items;
        for (int i = 0; i < view->m_termList.GetCount(); ++i)
            items.push_back(view->m_termList.GetTerm(i));
        return items;
    }
    bool Lists(const CString& term) const
    {
        const std::vector<CString> items = Items();
        return std::find(items.begin(), items.end(), term) != items.end();
    }

    QTemporaryDir dir;
    CString path;
    CDictionaryDoc doc;
    CDictionarySrchView* view = nullptr;
};

TEST_F(FollowFile, AnotherProgramsVersionIsListedWithOwnUnsavedChangesOnTop)
{
    Open({{"apple", "яблоко"}, {"cat", "кот"}, {"dog", "собака"}});
    // Own unsaved change, and a selection.
    view->m_strEnglish = "kiwi";
    view->m_strRussian = "киви";
    view->UpdateData(FALSE);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_TERM, BN_CLICKED), 0);
    ASSERT_TRUE(doc.IsModified());
    view->m_termList.SetCurSel(view->m_termList.FindTerm("dog"));

    Replace({{"apple", "яблоко"}, {"cat", "кошка"}, {"dog", "собака"}, {"pear", "груша"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lists("pear"); }, 5000));
    EXPECT_EQ(Items(), (std::vector<CString>{"apple", "cat", "dog", "kiwi", "pear"}));
    CString translation;
    EXPECT_TRUE(doc.m_terms.Lookup("cat", translation));
    EXPECT_EQ(translation, "кошка");
    EXPECT_TRUE(doc.IsModified()) << "kiwi is still unsaved";
    EXPECT_EQ(view->m_termList.GetTerm(view->m_termList.GetCurSel()), "dog") << "the selection stays";

    // A damaged version is not taken; the next good one is.
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\x05\x00", 2));
    }
    Replace({{"fig", "инжир"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lists("fig"); }, 5000));
    EXPECT_EQ(Items(), (std::vector<CString>{"fig", "kiwi"}));
}

TEST_F(FollowFile, ADamagedVersionIsNotTaken)
{
    Open({{"apple", "яблоко"}});
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\x05\x00", 2));
    }
    doc.FollowFile();
    EXPECT_EQ(Items(), (std::vector<CString>{"apple"}));
    EXPECT_EQ(doc.m_terms.GetCount(), 1);
}

TEST_F(FollowFile, NothingChangesWhileAModalBoxIsOpen)
{
    Open({{"apple", "яблоко"}});
    QDialog box;
    bool listedWhileOpen = true;
    QTimer::singleShot(0, &box, [&] {
        Replace({{"apple", "яблоко"}, {"pear", "груша"}});
        // Had it not waited for the box, the watch would list it well within this.
        listedWhileOpen = QTest::qWaitFor([&] { return Lists("pear"); }, 1000);
        box.accept();
    });
    box.exec();
    EXPECT_FALSE(listedWhileOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lists("pear"); }, 5000)) << "taken once the box closed";
}

// The test plays a sync engine that brought the other machine's version and
// kept this machine's as a conflict copy.
TEST_F(FollowFile, ASyncConflictCopyIsMergedAndTrashedOnceSaved)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8()); // the trash of the copies' mount
    const QString copy = QDir(dir.path()).filePath("terms.sync-conflict-20261225-081500-ABCDEF7.dic");
    const QString trashed = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash/files/" + QFileInfo(copy).fileName();
    Open({{"apple", "яблоко"}});
    ASSERT_FALSE(doc.IsModified());

    {
        CMapStringToString mine(10);
        mine.SetAt("apple", "яблочко");
        mine.SetAt("laptop", "ноутбук");
        SaveTermFile(copy.toStdString(), mine);
    }
    Replace({{"apple", "яблоко"}, {"phone", "телефон"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lists("laptop") && Lists("phone"); }, 5000));
    EXPECT_TRUE(doc.IsModified()) << "the copy's words are unsaved changes";
    EXPECT_TRUE(QFile::exists(copy)) << "nothing moves before a save";

    ASSERT_TRUE(doc.OnSaveDocument(path));
    CMapStringToString saved(10);
    LoadTermFile(path, saved);
    EXPECT_EQ(saved.GetCount(), 3);
    EXPECT_EQ(saved.Find("apple"), std::optional<CString>("яблоко")) << "the dictionary's own entry wins";
    EXPECT_EQ(saved.Find("laptop"), std::optional<CString>("ноутбук"));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(trashed)) << "moved to the trash, not deleted";
    qputenv("HOME", home);
}

TEST_F(FollowFile, AConflictCopyStaysBesideTheFileWhenTheEditorClosesUnsaved)
{
    const QString copy = QDir(dir.path()).filePath("terms (conflicted copy 2026-12-25 081500).dic");
    {
        CMapStringToString mine(10);
        mine.SetAt("laptop", "ноутбук");
        SaveTermFile(copy.toStdString(), mine);
    }
    Open({{"apple", "яблоко"}});
    EXPECT_TRUE(Lists("laptop")) << "merged when the file is opened";
    EXPECT_TRUE(doc.IsModified());
    view->DestroyWindow();
    view = nullptr;
    doc.OnCloseDocument();
    EXPECT_TRUE(QFile::exists(copy));
}

} // namespace
