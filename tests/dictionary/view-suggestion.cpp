// The form's "Подсказка: …" line: a translation offered from a dictd
// dictionary for the English field while the Russian field is empty; a click
// puts it into the Russian field as real text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "DictdWriter.h"
#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "TranslationSuggester.h"
#include "docview/FrameWnd.h"
#include "view-TestSettings.h"
#include "window/CommandIds.h"
#include "window/ResourcePath.h"

// view-search-edit.cpp defines the same two globals with external linkage, so the two files cannot
// be linked into one test program.
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

// The constructor brings up the whole form, so each test starts with empty fields and a suggester
// on its own small dictionary. The temporary directory is a member and outlives the view, which
// the destructor destroys first.
class SuggestionView : public ::testing::Test {
protected:
    SuggestionView()
    {
        view_test::WriteTermFontSettings({"Liberation Sans", -13, RGB(128, 0, 0)});
        doc.m_bAutoDelete = FALSE;
        base = dir.path() + "/test-eng-rus";
        // An entry's text starts with the headword, and the translations follow. The tests expect
        // only the first sense as the offer: 'яблоко' for 'apple', without '1.' and without
        // 'яблоня'.
        test::WriteDictdDictionary(base, {{"apple", "apple /ˈæpl/\n1. яблоко\n2. яблоня\n"}, {"cat", "cat\nкошка\n"}});
        view = new CDictionarySrchView;
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        EXPECT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, &context));
        view->OnInitialUpdate();
        view->m_suggestion.SetSuggester(std::make_unique<TranslationSuggester>(base.toStdString()));
        view->GetSafeWidget()->show();
    }
    ~SuggestionView() override { view->DestroyWindow(); }

    QLineEdit* Edit(UINT id) const { return qobject_cast<QLineEdit*>(view->GetDlgItemWidget(static_cast<int>(id))); }
    QPushButton* Line() const { return qobject_cast<QPushButton*>(view->m_suggestion.GetSafeWidget()); }
    // Qt counts a widget as visible only when its parents are shown too, hence the show() in the
    // constructor.
    bool LineShown() const { return Line()->isVisible(); }

    QTemporaryDir dir;
    QString base;
    CDictionaryDoc doc;
    CDictionarySrchView* view = nullptr;
};

TEST_F(SuggestionView, ShowsWhileTheEnglishFieldHoldsAKnownWordAndTheRussianOneIsEmpty)
{
    ASSERT_NE(Line(), nullptr);
    EXPECT_FALSE(LineShown()) << "nothing typed yet";
    struct Row {
        const char* english;
        const char* russian;
        const char* line; // nullptr: hidden
    };
    // The rows run on one form, one after another. 'Apple' and '  cat ' show that case and outer
    // spaces do not matter; 'своё' shows that the user's own text hides the offer.
    const Row rows[] = {
        {"apple", "", "Подсказка: яблоко"},
        {"Apple", "", "Подсказка: яблоко"},
        {"  cat ", "", "Подсказка: кошка"},
        {"apple", "своё", nullptr},
        {"pear", "", nullptr},
        {"", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english);
        Edit(IDC_ENGLISH_TERM)->setText(QString::fromUtf8(row.english));
        Edit(IDC_RUSSIAN_TERM)->setText(QString::fromUtf8(row.russian));
        EXPECT_EQ(LineShown(), row.line != nullptr);
        if (row.line) {
            EXPECT_EQ(Line()->text(), QString::fromUtf8(row.line));
        }
    }
}

TEST_F(SuggestionView, AClickPutsItIntoTheRussianFieldAndAddTakesIt)
{
    Edit(IDC_ENGLISH_TERM)->setText("apple");
    ASSERT_TRUE(LineShown());
    EXPECT_EQ(view->m_strRussian, "") << "only a hint until clicked";
    {
        // The recorder lives only in this block: Add with an offer on show still finds the Russian
        // field empty, refuses and leaves the document as it was.
        test::MessageBoxRecorder boxes;
        view->m_btnAdd.Click();
        EXPECT_EQ(boxes.texts(), std::vector<CString>{"Нечего добавлять!"});
        EXPECT_EQ(doc.m_terms.GetCount(), 0);
    }
    QTest::mouseClick(Line(), Qt::LeftButton);
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), QStringLiteral("яблоко"));
    EXPECT_FALSE(LineShown()) << "the Russian field is no longer empty";
    view->m_btnAdd.Click();
    EXPECT_EQ(doc.m_terms.Find("apple"), CString("яблоко"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(LineShown()) << "both fields were emptied";
}

TEST_F(SuggestionView, TheSettingNamesTheDictionariesAndAnEmptyOneNone)
{
    test::MessageBoxRecorder boxes;
    for (const auto& [setting, line] : {std::pair{base.toStdString(), "Подсказка: кошка"}, std::pair{CString(), ""}}) {
        ASSERT_TRUE(theSettings.WriteString("SuggestionDictionaries", setting));
        view->m_suggestion.SetSuggester(nullptr); // read again at the next word
        Edit(IDC_ENGLISH_TERM)->setText("cat");
        EXPECT_EQ(LineShown(), *line != 0) << setting;
        if (*line) {
            EXPECT_EQ(Line()->text(), QString::fromUtf8(line));
        }
        // Qt signals a text change only when the text differs, so without the clearing the second
        // round's 'cat' would trigger no new lookup.
        Edit(IDC_ENGLISH_TERM)->clear();
    }
    // The streamed part is evaluated only on failure, when there is at least one text to index.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
}

} // namespace
