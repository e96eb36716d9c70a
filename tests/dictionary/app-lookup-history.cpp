// The editor's "Вид" → "Журнал поиска...": the spy's history file shown as
// words with counts, the "не найденные" view, and a double click that hands
// the word to the form.
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

#include "LookupHistory.h"
#include "LookupHistoryDialog.h"
#include "Resource.h"
#include "app-editor-fixture.h"

// These two have external linkage, so other code linked into this program can refer to them.
// app-shell.cpp defines the same names, so the two files must go into separate programs.
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

using Rows = std::vector<std::pair<QString, QString>>; // word, count

// Reads the rows in the order the list holds them; counts are compared as text, so "2" is expected
// and not 2.
Rows rowsOf(const QTreeWidget* list)
{
    Rows rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
    return rows;
}

class LookupHistoryTest : public test::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Oldest first, as the spy appends: pear keeps coming back unknown.
        const LookupHistory history;
        // Fixed UTC times one minute or more apart make the order by time independent of the clock
        // and the time zone.
        const auto at = [](int minute) { return QDateTime(QDate(2026, 12, 25), QTime(8, minute), Qt::UTC); };
        history.Record("pear", false, "", at(0));
        history.Record("Apple", true, "exact", at(1));
        history.Record("pear", false, "", at(2));
        history.Record("plum", false, "", at(3));
        history.Record("cat", false, "", at(4)); // not found then, in the dictionary now
        history.Record("pear", false, "", at(5));
        history.Record("Apple", true, "cleaned", at(6));
    }

    // Runs the menu command; act runs with the dialog once it is up.
    void withDialog(const std::function<void(QDialog*, QTreeWidget*, QCheckBox*)>& act)
    {
        // Stays false when the dialog never came up, so a test cannot pass with its checks
        // skipped.
        bool ran = false;
        // Queued before the command is triggered, because trigger() returns only after the modal
        // dialog has closed; the script runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }, 3000));
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ran = true;
            act(dialog, dialog->findChild<QTreeWidget*>(), dialog->findChild<QCheckBox*>());
            // A double click may have closed the dialog already. If it is still open it must be
            // closed here, or trigger() would never return.
            if (dialog->isVisible())
                dialog->reject();
        });
        QAction* item = frame()->GetMenu()->FindAction(ID_VIEW_LOOKUP_HISTORY);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("Журнал поиска..."));
        item->trigger();
        EXPECT_TRUE(ran);
    }

    void doubleClick(QTreeWidget* list, const QString& word)
    {
        const QList<QTreeWidgetItem*> found = list->findItems(word, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // The rectangle is in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the list itself.
        const QRect r = list->visualItemRect(found[0]);
        // A real double click: the first click, then the second as a double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(LookupHistoryTest, ShowsWordsNewestFirstAndTheUnknownOnesMostLookedUpFirst)
{
    startWith({{"Apple", "яблоко"}, {"cat", "кошка"}});
    withDialog([&](QDialog* dialog, QTreeWidget* list, QCheckBox* notFound) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Журнал поиска"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(notFound, nullptr);
        EXPECT_EQ(notFound->text(), QStringLiteral("не найденные"));
        // Sorted by the latest lookup: Apple at minute 6, pear at 5, cat at 4, plum at 3. The
        // counts add up found and unknown lookups of a word.
        EXPECT_EQ(rowsOf(list), (Rows{{"Apple", "2"}, {"pear", "3"}, {"cat", "1"}, {"plum", "1"}}));
        notFound->click();
        // pear leads with three lookups against one for plum.
        EXPECT_EQ(rowsOf(list), (Rows{{"pear", "3"}, {"plum", "1"}})) << "cat is in the dictionary now";
    });
}

TEST_F(LookupHistoryTest, DoubleClickOffersAnUnknownWordAndSelectsAKnownOne)
{
    startWith({{"Apple", "яблоко"}, {"cat", "кошка"}, {"zebra", "зебра"}});
    withDialog([&](QDialog*, QTreeWidget* list, QCheckBox*) { doubleClick(list, "pear"); });
    // pear is not among the three terms, so it lands in the English field and the Russian one
    // stays empty.
    EXPECT_EQ(view()->GetDlgItemText(IDC_ENGLISH_TERM), "pear");
    EXPECT_EQ(view()->GetDlgItemText(IDC_RUSSIAN_TERM), "");
    EXPECT_FALSE(doc()->IsModified()) << "only offered, not added";

    withDialog([&](QDialog*, QTreeWidget* list, QCheckBox*) { doubleClick(list, "cat"); });
    const int selected = view()->m_termList.GetCurSel();
    // Checked first, since LB_ERR is no index that GetTerm could be asked for.
    ASSERT_NE(selected, LB_ERR);
    EXPECT_EQ(view()->m_termList.GetTerm(selected), "cat");
    EXPECT_TRUE(view()->m_btnDelete.IsWindowEnabled()) << "as if the user had selected it";
}

TEST_F(LookupHistoryTest, NoHistoryShowsAnEmptyList)
{
    // SetUp has just recorded a history, so the file is removed again to get the state before any
    // lookup.
    QFile::remove(LookupHistory::DefaultPath());
    startWith({});
    withDialog([&](QDialog*, QTreeWidget* list, QCheckBox*) { EXPECT_EQ(list->topLevelItemCount(), 0); });
}

} // namespace
