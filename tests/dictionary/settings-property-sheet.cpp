// The property sheet under the settings pages: when pages are made, asked
// and confirmed, and what a page that refuses to be left does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "core/MessageBox.h"
#include "window/PropertyPage.h"
#include "window/PropertySheet.h"
#include "window/ResourcePath.h"

namespace {

// Runs CPropertySheet with two pages that append each call they receive to one shared log, then
// compares the log with the expected order. Run queues a script that plays the user inside
// DoModal, switching tabs and clicking the sheet's buttons by object name. The variable exists for
// its initialiser, which sets the resource root before the tests so that the pages' dialog
// templates can be found.
const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

// A page that writes down what the sheet asks of it.
class RecordingPage : public CPropertyPage {
public:
    RecordingPage(UINT id, std::string name, std::vector<std::string>& log)
        : CPropertyPage(id)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    BOOL OnInitDialog() override
    {
        m_log.push_back(m_name + ".init");
        return CPropertyPage::OnInitDialog();
    }
    // Returning FALSE refuses to let the page go. The call is logged before the answer, so refused
    // attempts show up too.
    BOOL OnKillActive() override
    {
        m_log.push_back(m_name + ".leave");
        return m_bLeavable;
    }
    void OnOK() override { m_log.push_back(m_name + ".ok"); }
    void OnCancel() override { m_log.push_back(m_name + ".cancel"); }

    BOOL m_bLeavable = TRUE;

private:
    std::string m_name;
    // A reference, so that both pages write into one list and the order between them can be seen.
    std::vector<std::string>& m_log;
};

class PropertySheetTest : public testing::Test {
protected:
    INT_PTR Run(CPropertySheet& sheet, const std::function<void(QWidget*, QTabWidget*)>& script)
    {
        // Capturing by reference works because DoModal keeps this frame alive until the sheet
        // closes, and the callback runs within that call.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            script(w, w->findChild<QTabWidget*>("sheetTabs"));
            // A sheet left open would block DoModal forever, so it is reported and cancelled
            // instead.
            if (QApplication::activeModalWidget() == w) {
                ADD_FAILURE() << "the script left the sheet open";
                sheet.PressCancel();
            }
        });
        return sheet.DoModal();
    }
    static void Click(QWidget* w, const char* name) { w->findChild<QPushButton*>(name)->click(); }

    // Declared before the pages, which bind a reference to it and must be destroyed before it.
    std::vector<std::string> m_log;
    RecordingPage m_first{163, "first", m_log};
    RecordingPage m_second{149, "second", m_log};
};

using Log = std::vector<std::string>;

TEST_F(PropertySheetTest, APageIsMadeWhenFirstShownAndOnlyShownPagesConfirm)
{
    CPropertySheet sheet("Sheet", nullptr, 0);
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    const INT_PTR result = Run(sheet, [&](QWidget* w, QTabWidget*) {
        EXPECT_EQ(m_log, Log{"first.init"});
        EXPECT_EQ(w->windowTitle(), "Sheet");
        Click(w, "sheetOk");
    });
    EXPECT_EQ(result, IDOK);
    // The current page is asked whether it may be left before it confirms, even though no tab was
    // changed.
    EXPECT_EQ(m_log, (Log{"first.init", "first.leave", "first.ok"}));
    EXPECT_EQ(m_second.GetSafeWidget(), nullptr);
}

TEST_F(PropertySheetTest, EveryShownPageConfirmsInPageOrderAndIsMadeOnce)
{
    CPropertySheet sheet("Sheet", nullptr, 1); // starts on the second page
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    Run(sheet, [&](QWidget* w, QTabWidget* tabs) {
        EXPECT_EQ(tabs->currentIndex(), 1);
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        Click(w, "sheetOk");
    });
    // Each switch asks the page being left, and a page's init appears just once, on its first
    // showing. OK asks only the current page, giving the last "first.leave", then confirms in the
    // order of AddPage, although the second page was opened first.
    EXPECT_EQ(m_log, (Log{"second.init", "second.leave", "first.init", "first.leave", "second.leave", "first.leave",
                         "first.ok", "second.ok"}));
}

TEST_F(PropertySheetTest, CancelConfirmsNothing)
{
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    const INT_PTR result = Run(sheet, [&](QWidget* w, QTabWidget* tabs) {
        tabs->setCurrentIndex(1);
        Click(w, "sheetCancel");
    });
    EXPECT_EQ(result, IDCANCEL);
    // The one "first.leave" comes from the tab change. Cancel does not ask the current page, so
    // there is no "second.leave", and both pages made so far are told.
    EXPECT_EQ(m_log, (Log{"first.init", "first.leave", "second.init", "first.cancel", "second.cancel"}));
}

TEST_F(PropertySheetTest, APageThatRefusesToBeLeftKeepsItsTabAndTheSheet)
{
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    m_first.m_bLeavable = FALSE;
    const INT_PTR result = Run(sheet, [&](QWidget* w, QTabWidget* tabs) {
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        // The refusal comes before the next page is made, so its window still does not exist.
        EXPECT_EQ(m_second.GetSafeWidget(), nullptr);
        Click(w, "sheetOk");
        EXPECT_EQ(QApplication::activeModalWidget(), w); // still open
        m_first.m_bLeavable = TRUE;
        Click(w, "sheetOk");
    });
    EXPECT_EQ(result, IDOK);
    // The three "first.leave" entries are the refused tab change, the refused OK and the accepted
    // OK.
    EXPECT_EQ(m_log, (Log{"first.init", "first.leave", "first.leave", "first.leave", "first.ok"}));
}

TEST_F(PropertySheetTest, TabsShowTheTemplateCaptionOrTheTitleAndTheIcon)
{
    CPropertySheet sheet("Sheet");
    // Added with |= so that flags already set by the page's constructor are kept.
    m_first.m_psp.dwFlags |= PSP_USEHICON;
    m_first.m_psp.hIcon = AfxLoadIcon(177);
    ASSERT_NE(m_first.m_psp.hIcon, nullptr);
    EXPECT_EQ(AfxLoadIcon(177), m_first.m_psp.hIcon); // loaded once
    EXPECT_EQ(AfxLoadIcon(9999), nullptr);
    m_second.m_psp.dwFlags |= PSP_USETITLE;
    m_second.m_psp.pszTitle = "Другое";
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    Run(sheet, [&](QWidget* w, QTabWidget* tabs) {
        // The first page sets no title and shows its template's caption; PSP_USETITLE makes the
        // second show pszTitle instead.
        EXPECT_EQ(tabs->tabText(0), "Программа");
        EXPECT_FALSE(tabs->tabIcon(0).isNull());
        EXPECT_EQ(tabs->tabText(1), "Другое");
        EXPECT_TRUE(tabs->tabIcon(1).isNull());
        Click(w, "sheetCancel");
    });
}

TEST_F(PropertySheetTest, ASheetWithoutPagesFails)
{
    CPropertySheet sheet("Sheet");
    // DoModal returns at once here, so no script is needed to close anything.
    EXPECT_EQ(sheet.DoModal(), -1);
}

} // namespace
