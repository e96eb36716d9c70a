// The editor's "Импорт..." and "Экспорт..." from the File menu on the
// offscreen platform: the file chooser and the message boxes answered by the
// test, the document and the list checked after each.
#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

#include "MessageBoxRecorder.h"
#include "Resource.h"
#include "TermTransfer.h"
#include "TestFiles.h"
#include "app-editor-fixture.h"

// Drives the import and export commands through the real menu handlers and checks what the user
// would see and what the dictionary then holds. A test calls startWith to open the editor on given
// terms, then choose to run a command with the path the chooser is to return. A MessageBoxRecorder
// must be alive before choose, since the boxes come up during that call. Tests that loop destroy
// the main window before the next startWith, so no round inherits terms from the one before.
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

using test::dataPath;
using test::Terms;

// Presses Cancel on the import's progress dialog as soon as it is shown.
struct CancelOnShow : QObject {
    // Installed on the application object, the filter sees events for the dialog that the import
    // creates itself, to which the test has no pointer.
    CancelOnShow() { qApp->installEventFilter(this); }
    ~CancelOnShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* progress = qobject_cast<QProgressDialog*>(watched); progress && event->type() == QEvent::Show) {
            cancelled = true;
            emit progress->canceled(); // what its Cancel button sends
        }
        // False lets the event go on to its receiver, so the dialog is still shown as usual.
        return false;
    }
    // Lets the test tell a cancelled import from one that never showed a dialog.
    bool cancelled = false;
};

using TermTransferTest = test::EditorFixture;

TEST_F(TermTransferTest, MenuItemsSitInTheFileMenuWithTheirPrompts)
{
    startWith({});
    QAction* import = frame()->GetMenu()->FindAction(ID_FILE_IMPORT);
    QAction* exportItem = frame()->GetMenu()->FindAction(ID_FILE_EXPORT);
    // ASSERT, not EXPECT: both pointers are dereferenced below.
    ASSERT_NE(import, nullptr);
    ASSERT_NE(exportItem, nullptr);
    EXPECT_EQ(import->text(), QStringLiteral("Импорт..."));
    EXPECT_EQ(exportItem->text(), QStringLiteral("Экспорт..."));
    EXPECT_FALSE(import->statusTip().isEmpty());
}

TEST_F(TermTransferTest, ImportAddsAndSummarisesAndMarksTheDictionaryModified)
{
    startWith({{"apple", "яблоко"}});
    const QString file = dataPath("words.csv");
    ASSERT_TRUE(test::writeFile(file, "\xEF\xBB\xBF" "cat,кошка\n\"ice, cream\",\"мороженое\nпломбир\"\nbroken\n"));
    test::MessageBoxRecorder boxes;
    choose(ID_FILE_IMPORT, file);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Импорт завершён.\nДобавлено: 2\nЗаменено: 0\nПропущено: 0\nОшибочных строк: 1 (строки 4)");
    EXPECT_EQ(terms(), (Terms{{"apple", "яблоко"}, {"cat", "кошка"}, {"ice, cream", "мороженое\nпломбир"}}));
    EXPECT_TRUE(doc()->IsModified());
    EXPECT_EQ(listed().size(), 3u) << "the list shows the imported terms";
    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_TRUE(chooserRequests[0].open);
}

TEST_F(TermTransferTest, WordsAlreadyThereAreReplacedOnlyWhenTheUserSaysSo)
{
    struct Row {
        int answer;
        Terms after;
        const char* summary; // nullptr: no summary, the import stopped
        bool modified;
    };
    // "apple" is already there and "pear" is new. Yes and No both add "pear" and differ only in
    // the fate of "apple"; Cancel must drop "pear" as well and leave the document unmodified.
    const Row rows[] = {
        {IDYES, {{"apple", "новое"}, {"pear", "груша"}}, "Импорт завершён.\nДобавлено: 1\nЗаменено: 1\nПропущено: 0", true},
        {IDNO, {{"apple", "яблоко"}, {"pear", "груша"}}, "Импорт завершён.\nДобавлено: 1\nЗаменено: 0\nПропущено: 1", true},
        {IDCANCEL, {{"apple", "яблоко"}}, nullptr, false},
    };
    const QString file = dataPath("words.tsv");
    ASSERT_TRUE(test::writeFile(file, "apple\tновое\npear\tгруша\n"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        startWith({{"apple", "яблоко"}});
        test::MessageBoxRecorder boxes(row.answer);
        choose(ID_FILE_IMPORT, file);
        ASSERT_GE(boxes.texts().size(), 1u);
        EXPECT_NE(boxes.texts()[0].find("уже есть в словаре: 1"), CString::npos) << boxes.texts()[0];
        if (row.summary) {
            // The question comes first, the summary second.
            ASSERT_EQ(boxes.texts().size(), 2u);
            EXPECT_EQ(boxes.texts()[1], row.summary);
        } else {
            EXPECT_EQ(boxes.texts().size(), 1u);
        }
        EXPECT_EQ(terms(), row.after);
        EXPECT_EQ(bool(doc()->IsModified()), row.modified);
        // The Yes and No rows leave the document modified, so the flag is cleared before the
        // window goes.
        doc()->SetModifiedFlag(FALSE);
        app.m_pMainWnd->DestroyWindow();
    }
}

TEST_F(TermTransferTest, AFileThatCannotBeReadIsReported)
{
    startWith({{"apple", "яблоко"}});
    test::MessageBoxRecorder boxes;
    choose(ID_FILE_IMPORT, dataPath("missing.tsv"));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("missing.tsv"), CString::npos);
    EXPECT_FALSE(doc()->IsModified());
}

// A large file shows its progress dialog at once; its cancel leaves the
// dictionary as it was.
TEST_F(TermTransferTest, CancelledImportChangesNothing)
{
    startWith({{"apple", "яблоко"}});
    std::string text;
    // The keys word0 to word99999 are distinct and none equals "apple", so no question about
    // replacing words is due.
    for (int i = 0; i < 100'000; ++i)
        text += "word" + std::to_string(i) + "\tслово\n";
    const QString file = dataPath("large.tsv");
    ASSERT_TRUE(test::writeFile(file, text));
    test::MessageBoxRecorder boxes;
    // Must exist before choose, as the dialog is shown during that call.
    CancelOnShow canceller;
    choose(ID_FILE_IMPORT, file);
    EXPECT_TRUE(canceller.cancelled);
    // The streamed texts()[0] is evaluated only when the check fails, that is, when there is a
    // first text.
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
    EXPECT_EQ(terms(), (Terms{{"apple", "яблоко"}}));
    EXPECT_FALSE(doc()->IsModified());
}

// Export, then import into an empty dictionary: the same terms, keys with
// tabs and line breaks included; the file follows the list's order.
TEST_F(TermTransferTest, ExportThenImportRoundTripsTheDictionary)
{
    // The keys hold the characters that could break a row: the tab in TSV, the comma and quotes in
    // CSV, the line break in both.
    const Terms original = {{"apple", "яблоко"}, {"tab\tkey", "с табуляцией"}, {"line\nbreak", "две\nстроки"},
                            {"\"quoted\", comma", "«кавычки»"}, {"Zebra", "зебра"}};
    for (const char* name : {"out.tsv", "out.csv"}) {
        SCOPED_TRACE(name);
        startWith(original);
        test::MessageBoxRecorder boxes;
        choose(ID_FILE_EXPORT, dataPath(name));
        EXPECT_TRUE(boxes.texts().empty());
        EXPECT_FALSE(doc()->IsModified());
        // Taken while the window that shows the list is still open.
        const std::vector<CString> order = listed();
        app.m_pMainWnd->DestroyWindow();

        startWith({});
        choose(ID_FILE_IMPORT, dataPath(name));
        EXPECT_EQ(terms(), original);
        app.m_pMainWnd->DestroyWindow();

        // The order is checked on the file itself, parsed without the editor.
        const ParsedTerms parsed = ParseTermText(test::readFile(dataPath(name)), FormatForPath(name));
        std::vector<CString> fileOrder;
        for (const auto& row : parsed.rows)
            fileOrder.push_back(row.first);
        EXPECT_EQ(fileOrder, order);
    }
}

} // namespace
