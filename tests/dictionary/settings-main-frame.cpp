// The settings command of the editor's main frame: the sheet it opens and
// the term list rebuilt after OK only, so that a new colour shows at once.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "DictionaryApp.h"
#include "DictionarySrchView.h"
#include "MainFrame.h"
#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "TermFile.h"
#include "TestEnvironment.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyLockKeys.h"
#include "settings-store-fixture.h"
#include "window/CommandIds.h"
#include "window/FileDialog.h"
#include "window/FontChooser.h"
#include "window/ResourcePath.h"

// Starts the editor application inside the test process, sends it the settings command and counts
// pixels of the old and new colour in the term list. The dictionary and the settings file are
// written before InitInstance, so that the main window comes up with known terms in green. The
// font chooser is replaced by a sink that answers blue, and a queued callback presses the sheet's
// buttons while the command is still being handled.
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

constexpr UINT kSettingsCommand = 32791;
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class SettingsCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        framework::setResourceRoot(":/dictionary");
        platform::Clipboard::setInstance(&m_clipboard);
        platform::LockKeys::setInstance(&m_lockKeys);
        // The sink answers OK with blue whatever it is given; the earlier sink is kept for
        // TearDown.
        m_previousFonts = SetFontChooserSink([](CHOOSEFONT& cf) {
            cf.rgbColors = kBlue;
            return IDOK;
        });
        const CString path = (test::dataHome() + "/words.dic").toStdString();
        CMapStringToString terms;
        for (const char* term : {"apple", "house", "water"})
            terms[term] = "перевод";
        SaveTermFile(path, terms);
        // The height ffffffee is -18 as a signed value, and 00008000 is RGB(0, 128, 0), the same
        // as kGreen, because a COLORREF keeps green in its second byte.
        test::WriteSettings("\"DefaultDocument\"=\"" + path
            + "\"\n\"EnglishFontName\"=\"Liberation Sans\"\n\"EnglishFontHeight\"=dword:ffffffee\n"
              "\"EnglishFontColor\"=dword:00008000\n");
        // Has to come after the file is written and before InitInstance, or the editor would start
        // with the earlier settings.
        test::RebuildSettingsStore();
        char name[] = "dictionary";
        char* argv[] = {name};
        m_app.SetCommandLine(1, argv);
        ASSERT_TRUE(m_app.InitInstance());
        ASSERT_TRUE(m_app.m_pMainWnd);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, so there may be no main window. The window goes
        // first, while the clipboard and lock keys are still installed.
        if (m_app.m_pMainWnd)
            m_app.m_pMainWnd->DestroyWindow();
        SetFontChooserSink(std::move(m_previousFonts));
        // Both instances point at members of this fixture and must not stay registered after it is
        // gone.
        platform::Clipboard::setInstance(nullptr);
        platform::LockKeys::setInstance(nullptr);
        QDir(test::dataHome()).removeRecursively();
        QDir().mkpath(test::dataHome());
    }

    // Sends the settings command; in the sheet the user changes the colour
    // to blue and presses the named button.
    void RunSettings(const char* button)
    {
        // Queued before the message is sent, because SendMessage does not return until the modal
        // sheet is closed.
        QTimer::singleShot(0, [button] {
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            sheet->findChild<QPushButton*>("1075")->click();
            sheet->findChild<QPushButton*>(button)->click();
        });
        m_app.m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(kSettingsCommand, 0), 0);
    }

    // Pixels of the colour in the term list as it is shown.
    int ListPixels(COLORREF colour) const
    {
        QWidget* list = m_app.m_pMainWnd->GetSafeWidget()->findChild<QWidget*>("1016");
        EXPECT_TRUE(list);
        if (!list)
            return 0;
        const QImage image = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // QRgb and COLORREF order their channels differently, so the colour is rebuilt from its
        // parts. The match is exact: blended pixels at the edges of smoothed letters do not count.
        const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == wanted;
        return n;
    }

    platform::DummyClipboard m_clipboard;
    platform::DummyLockKeys m_lockKeys;
    FontChooserSink m_previousFonts;
    test::MessageBoxRecorder m_boxes;
    // Declared last and so destroyed first, while the dummies and the message recorder still
    // exist.
    CDictionaryApp m_app;
};

TEST_F(SettingsCommandTest, OkRebuildsTheTermListInTheNewColour)
{
    // Without these two checks the later ones could pass on a list that never showed green or
    // already held blue.
    ASSERT_GT(ListPixels(kGreen), 0) << "the terms are shown in the stored colour";
    ASSERT_EQ(ListPixels(kBlue), 0);
    RunSettings("sheetOk");
    EXPECT_GT(ListPixels(kBlue), 0);
    EXPECT_EQ(ListPixels(kGreen), 0);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(SettingsCommandTest, CancelLeavesTheTermListAsItWas)
{
    // The chooser still answers blue here, so an equal count shows that the choice was dropped
    // with the sheet.
    const int green = ListPixels(kGreen);
    ASSERT_GT(green, 0);
    RunSettings("sheetCancel");
    EXPECT_EQ(ListPixels(kBlue), 0);
    EXPECT_EQ(ListPixels(kGreen), green);
}

} // namespace
