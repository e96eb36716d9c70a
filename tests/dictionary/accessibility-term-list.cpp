// The term list as a screen reader reads it: each item named by its English
// term and described by the translation drawn beneath it; the item a search
// selects is the selected one.
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "TermListBox.h"
#include "view-TestSettings.h"
#include "window/OwnerDrawListBox.h"

namespace {

class TermListAccessibility : public ::testing::Test {
protected:
    TermListAccessibility()
    {
        view_test::WriteTermFontSettings({"Liberation Sans", -16, RGB(200, 0, 0)});
        box = new OwnerDrawListBox;
        box->setSorted(true);
        box->setVariableHeight(true);
        (new QVBoxLayout(&window))->addWidget(box);
        window.resize(300, 200);
        list.SubclassWindow(box);
        list.ResetTerms();
        window.show();
    }

    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(box); }

    std::vector<std::pair<QString, QString>> read() const
    {
        std::vector<std::pair<QString, QString>> items;
        QAccessibleInterface* a = accessible();
        for (int i = 0; i < a->childCount(); ++i)
            items.emplace_back(a->child(i)->text(QAccessible::Name), a->child(i)->text(QAccessible::Description));
        return items;
    }

    QStringList selected() const
    {
        QStringList names;
        QAccessibleInterface* a = accessible();
        for (int i = 0; i < a->childCount(); ++i)
            if (a->child(i)->state().selected)
                names << a->child(i)->text(QAccessible::Name);
        return names;
    }

    // The form's search: the first item after item 0 that begins with the
    // text, wrapping round, scrolled to the top and selected; else item 0.
    void search(const CString& text)
    {
        const int found = list.FindString(0, text);
        if (found >= 0) {
            list.SetTopIndex(found);
            list.SetCurSel(found);
        } else {
            list.SetCurSel(0);
        }
    }

    QWidget window;
    OwnerDrawListBox* box = nullptr;
    CTermListBox list;
};

using Items = std::vector<std::pair<QString, QString>>;

TEST_F(TermListAccessibility, ItemsAreNamedByTheTermAndDescribedByTheTranslation)
{
    list.AddTerm("cherry", "вишня");
    list.AddTerm("Apple", "яблоко");
    list.AddTerm("banana", "банан, жёлтый плод тропического растения");
    EXPECT_EQ(accessible()->role(), QAccessible::List);
    EXPECT_EQ(read(), (Items{{"Apple", "яблоко"}, {"banana", "банан, жёлтый плод тропического растения"},
                             {"cherry", "вишня"}}));

    // A second item of the same text shares its translation, the latest one.
    list.AddTerm("cherry", "черешня");
    EXPECT_EQ(read(), (Items{{"Apple", "яблоко"}, {"banana", "банан, жёлтый плод тропического растения"},
                             {"cherry", "черешня"}, {"cherry", "черешня"}}));

    // An inserted term stands where it is put, described by its own translation.
    list.DeleteString(0);
    list.InsertTerm(0, "zebra", "зебра");
    EXPECT_EQ(read().front(), (std::pair<QString, QString>{"zebra", "зебра"}));

    // A reset empties the list; terms added again are read with their new translations.
    list.ResetTerms();
    EXPECT_EQ(accessible()->childCount(), 0);
    list.AddTerm("Apple", "яблочко");
    EXPECT_EQ(read(), (Items{{"Apple", "яблочко"}}));
}

TEST_F(TermListAccessibility, TheTermASearchFindsIsTheSelectedItem)
{
    for (const auto& [term, translation] : Items{{"a", "первый"}, {"abc", "второй"}, {"abd", "третий"}, {"apple", "яблоко"}})
        list.AddTerm(term.toStdString(), translation.toStdString());
    const std::vector<std::pair<CString, QString>> rows = {
        {"a", "abc"},       // item 0 only when no later item begins with the text
        {"APP", "apple"},   // case is ignored
        {"abd", "abd"},
        {"zzz", "a"},       // nothing found: the first item
    };
    for (const auto& [typed, found] : rows) {
        SCOPED_TRACE(typed);
        search(typed);
        EXPECT_EQ(selected(), QStringList{found});
    }
}

} // namespace
