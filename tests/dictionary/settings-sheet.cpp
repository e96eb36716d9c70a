// The settings sheet as the user drives it: what the two pages show, what OK
// and Cancel write into the settings file and the autostart folder, and the
// file and font choosers answered through their seams.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "SettingsSheet.h"
#include "core/MessageBox.h"
#include "settings-store-fixture.h"
#include "window/FileDialog.h"
#include "window/FontChooser.h"
#include "window/ResourcePath.h"
#include "window/Resources.h"

namespace {

// Opens the settings sheet on a freshly written settings file and lets each test's script play the
// user. Install writes the file and rebuilds the store, which has to happen before Run, since the
// pages take their values from the store. The file and font choosers are replaced by sinks that
// record each request and return the answer the test prepared, and a recorder collects message
// boxes. Results are then read back through the store, the settings file and the autostart entry.
const std::string kSpyPath = "\"Glancio program path\"=\"/usr/bin/Glancio\"\n";
// Starts with kSpyPath, which one test relies on to cut that line off by its length. The height
// fffffff0 is -16 as a signed value, and the colour 00008000 is RGB(0, 128, 0).
const std::string kStored = kSpyPath
    + "\"DefaultDocument\"=\"/home/user/words.dic\"\n"
      "\"EnglishFontName\"=\"Liberation Serif\"\n"
      "\"EnglishFontHeight\"=dword:fffffff0\n"
      "\"EnglishFontColor\"=dword:00008000\n";

// The expected warning text; name is a value, or the key itself when the whole key is missing.
CString Warning(const CString& name)
{
    return "Please, reinstall Dictionary !\n\nCan't access the registry information in section:\n" + name;
}

// The open sheet, as the user sees it.
struct Sheet {
    QWidget* window = nullptr;

    // Object names are the numeric control ids. A control on a hidden tab is passed over, so call
    // ShowTab first; the result is null when no shown page has the control, as with a page not
    // made yet.
    template <class T> T* Control(int id) const
    {
        // the page being shown holds the control
        for (T* c : window->findChildren<T*>(QString::number(id)))
            if (c->isVisibleTo(window))
                return c;
        return nullptr;
    }
    QCheckBox* Check(int id) const { return Control<QCheckBox>(id); }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    QTabWidget* Tabs() const { return window->findChild<QTabWidget*>("sheetTabs"); }
    void ShowTab(int index) const { Tabs()->setCurrentIndex(index); }
    void Ok() const { window->findChild<QPushButton*>("sheetOk")->click(); }
    void Cancel() const { window->findChild<QPushButton*>("sheetCancel")->click(); }
};

// By default the user cancels, so a test that sets no answer still gets its request recorded.
struct FontAnswer {
    int result = IDCANCEL;
    std::function<void(CHOOSEFONT&)> choose; // what the user picks, on OK
};

class SettingsSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        framework::setResourceRoot(":/dictionary");
        // Resources cached under another root, as the last test here sets one, would otherwise
        // survive the switch.
        AfxResetResourceCache();
        // An entry left by an earlier test would make the start-up page look already enabled.
        QFile::remove(test::SpyEntryPath());
        Install(kStored);
        m_previousFiles = SetFileChooserSink([this](const FileChooserRequest& request) {
            m_fileRequests.push_back(request);
            return m_fileAnswer;
        });
        // The font is copied before choose runs, so the record holds what the page passed in and
        // not what the user picked. The answer is read at the time of the call, so tests may set
        // it after SetUp.
        m_previousFonts = SetFontChooserSink([this](CHOOSEFONT& cf) {
            m_fontRequests.push_back({*cf.lpLogFont, cf.rgbColors, cf.Flags});
            if (m_fontAnswer.result == IDOK && m_fontAnswer.choose)
                m_fontAnswer.choose(cf);
            return m_fontAnswer.result;
        });
    }
    void TearDown() override
    {
        // Both sinks capture this fixture and must be gone before it is destroyed.
        SetFileChooserSink(std::move(m_previousFiles));
        SetFontChooserSink(std::move(m_previousFonts));
    }

    // A new settings file, and the store rebuilt on it as at the editor's start.
    void Install(const std::optional<std::string>& values)
    {
        // The store must be rebuilt after the write to see the new values. Boxes are cleared last,
        // which drops warnings raised by the rebuild itself; a test that wants those cannot use
        // Install.
        test::WriteSettings(values);
        test::RebuildSettingsStore();
        m_boxes.clear();
    }

    // Runs the sheet; script plays the user and must close it.
    int Run(const std::function<void(const Sheet&)>& script)
    {
        bool closedByScript = true;
        // Queued first, as RunSettingsSheet blocks until the sheet closes; the callback then runs
        // in the sheet's event loop.
        QTimer::singleShot(0, [&] {
            Sheet sheet{QApplication::activeModalWidget()};
            // Leaves only the callback, not the test itself.
            ASSERT_TRUE(sheet.window) << "no sheet is shown";
            script(sheet);
            if (QApplication::activeModalWidget() == sheet.window) {
                closedByScript = false;
                sheet.Cancel();
            }
        });
        const int result = RunSettingsSheet();
        EXPECT_TRUE(closedByScript) << "the script left the sheet open";
        return result;
    }

    CString Stored(const char* name)
    {
        // A marker that shows up in the comparison if the read leaves the variable untouched;
        // StoredDword does the same with a number.
        CString value = "<unreadable>";
        theSettings.ReadString(name, value);
        return value;
    }
    DWORD StoredDword(const char* name)
    {
        DWORD value = 0xDEADBEEF;
        theSettings.ReadDword(name, &value);
        return value;
    }

    struct FontRequest {
        // A copy, since the page's own font may change once the chooser has answered.
        LOGFONT font;
        COLORREF colour;
        DWORD flags;
    };

    test::MessageBoxRecorder m_boxes;
    std::optional<CString> m_fileAnswer;
    std::vector<FileChooserRequest> m_fileRequests;
    FontAnswer m_fontAnswer;
    std::vector<FontRequest> m_fontRequests;
    FileChooserSink m_previousFiles;
    FontChooserSink m_previousFonts;
};

TEST_F(SettingsSheetTest, ShowsTheStoredSettingsOnTheProgramPage)
{
    const int result = Run([&](const Sheet& sheet) {
        EXPECT_EQ(sheet.window->windowTitle(), "Установки Словаря");
        ASSERT_EQ(sheet.Tabs()->count(), 2);
        EXPECT_EQ(sheet.Tabs()->tabText(0), "Программа");
        EXPECT_EQ(sheet.Tabs()->tabText(1), "Старт Windows95");
        EXPECT_FALSE(sheet.Tabs()->tabIcon(0).isNull());
        EXPECT_FALSE(sheet.Tabs()->tabIcon(1).isNull());
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);

        ASSERT_TRUE(sheet.Check(1032));
        EXPECT_TRUE(sheet.Check(1032)->isChecked());
        EXPECT_TRUE(sheet.Check(1032)->isEnabled());
        EXPECT_EQ(sheet.Edit(1035)->text(), "/home/user/words.dic");
        EXPECT_EQ(sheet.Edit(1053)->text(), ""); // never filled
        EXPECT_EQ(sheet.Check(1028), nullptr);   // the start-up page is not made yet

        sheet.Button(1075)->click();
        sheet.Cancel();
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(m_fontRequests.size(), 1u);
    EXPECT_STREQ(m_fontRequests[0].font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(m_fontRequests[0].font.lfHeight, -16);
    EXPECT_EQ(m_fontRequests[0].colour, RGB(0, 128, 0));
    // The sum of CF_SCREENFONTS (0x1), CF_INITTOLOGFONTSTRUCT (0x40), CF_EFFECTS (0x100) and
    // CF_FORCEFONTEXIST (0x10000).
    EXPECT_EQ(m_fontRequests[0].flags, 0x10141u);
    EXPECT_TRUE(m_boxes.shown().empty());
}

enum class Leave { CancelButton, EscapeKey, CloseBox };

class SettingsSheetCancel : public SettingsSheetTest, public testing::WithParamInterface<Leave> {};

TEST_P(SettingsSheetCancel, WritesNothing)
{
    // The script changes something on both pages before leaving, so a value written early by
    // either page would show in the file, the entry or the store.
    const std::string before = test::SettingsText();
    m_fileAnswer = CString("/elsewhere/other.dic");
    m_fontAnswer = {IDOK, [](CHOOSEFONT& cf) {
                        SetFaceName(*cf.lpLogFont, "Liberation Mono");
                        cf.rgbColors = RGB(0, 0, 255);
                    }};
    const int result = Run([&](const Sheet& sheet) {
        sheet.Check(1032)->click(); // untick
        sheet.Button(1037)->click();
        sheet.Button(1075)->click();
        sheet.ShowTab(1);
        sheet.Check(1028)->click(); // tick
        switch (GetParam()) {
        case Leave::CancelButton: sheet.Cancel(); break;
        case Leave::EscapeKey: {
            // Escape goes to the focused control, as from a real keyboard, and to the window when
            // nothing has the focus.
            QWidget* focus = sheet.window->focusWidget();
            QTest::keyClick(focus ? focus : sheet.window, Qt::Key_Escape);
            break;
        }
        case Leave::CloseBox: sheet.window->close(); break;
        }
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(test::SettingsText(), before);
    EXPECT_FALSE(QFile::exists(test::SpyEntryPath()));
    EXPECT_FALSE(theSettings.m_bAutoStart);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsSheetCancel, testing::Values(Leave::CancelButton, Leave::EscapeKey, Leave::CloseBox));

TEST_F(SettingsSheetTest, OkWritesAllFourValuesAndLeavesTheUnopenedStartupPageAlone)
{
    // an entry from before, and no font values stored yet
    Install(kSpyPath + "\"DefaultDocument\"=\"/home/user/words.dic\"\n");
    // Creates the entry beforehand, so that the test can tell an untouched file from one that is
    // missing or rewritten.
    theSettings.EnableAutoStart();
    ASSERT_TRUE(QFile::exists(test::SpyEntryPath()));
    QFile entry(test::SpyEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray entryBefore = entry.readAll();
    entry.close();
    m_boxes.clear();

    // no stored font name: the chooser starts from Arial, height 0, red
    const int result = Run([&](const Sheet& sheet) {
        sheet.Button(1075)->click();
        sheet.Ok();
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_fontRequests.size(), 1u);
    EXPECT_STREQ(m_fontRequests[0].font.lfFaceName, "Arial");
    EXPECT_EQ(m_fontRequests[0].font.lfHeight, 0);
    EXPECT_EQ(m_fontRequests[0].colour, 0xFFu);
    // the three missing values warned once each, at page start
    EXPECT_EQ(m_boxes.texts(), (std::vector<CString>{Warning("EnglishFontName"), Warning("EnglishFontHeight"),
                                   Warning("EnglishFontColor")}));
    m_boxes.clear();

    EXPECT_EQ(Stored("DefaultDocument"), "/home/user/words.dic");
    // The chooser was cancelled, so what OK stores are the defaults the page fell back to: Arial,
    // height 0 and red.
    EXPECT_EQ(Stored("EnglishFontName"), "Arial");
    EXPECT_EQ(StoredDword("EnglishFontHeight"), 0u);
    EXPECT_EQ(StoredDword("EnglishFontColor"), 0xFFu);
    EXPECT_TRUE(m_boxes.shown().empty());

    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The start-up page was never shown, so OK does not reach it and the entry keeps its exact
    // bytes.
    EXPECT_EQ(entry.readAll(), entryBefore);
    EXPECT_TRUE(theSettings.m_bAutoStart);
}

TEST_F(SettingsSheetTest, EmptyDocumentPathDisablesTheBoxAndIsStoredEmpty)
{
    // automatic opening off: OK stores the empty path
    Run([&](const Sheet& sheet) {
        sheet.Check(1032)->click();
        EXPECT_FALSE(sheet.Check(1032)->isChecked());
        sheet.Ok();
    });
    // Clearing the tick gives up the path: it is stored as empty, not kept beside a separate
    // switch.
    EXPECT_EQ(Stored("DefaultDocument"), "");
    EXPECT_TRUE(m_boxes.shown().empty());

    // the next opening: no warning, box unchecked and disabled, fonts as stored
    Run([&](const Sheet& sheet) {
        EXPECT_FALSE(sheet.Check(1032)->isChecked());
        EXPECT_FALSE(sheet.Check(1032)->isEnabled());
        EXPECT_EQ(sheet.Edit(1035)->text(), "");
        sheet.Button(1075)->click();
        sheet.Ok();
    });
    // A value that is present but empty is not a missing one, so nothing is warned about.
    EXPECT_TRUE(m_boxes.shown().empty());
    ASSERT_EQ(m_fontRequests.size(), 1u);
    EXPECT_STREQ(m_fontRequests[0].font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(m_fontRequests[0].font.lfHeight, -16);
    EXPECT_EQ(m_fontRequests[0].colour, RGB(0, 128, 0));
    EXPECT_EQ(Stored("DefaultDocument"), "");
}

struct BrowseCase {
    const char* name;
    std::optional<CString> chosen; // the file chooser's answer; nothing: cancelled
    bool tick;                     // the user ticks the box afterwards
    CString stored;                // "DefaultDocument" after OK
    CString shown;                 // the path field after Browse
};

// Makes googletest print the case's name instead of the raw bytes of the struct.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

class SettingsSheetBrowse : public SettingsSheetTest, public testing::WithParamInterface<BrowseCase> {};

TEST_P(SettingsSheetBrowse, EnablesTheBoxWithoutTickingIt)
{
    const BrowseCase& c = GetParam();
    // The path starts out empty, which leaves the box disabled until Browse is used.
    Install(kSpyPath + "\"DefaultDocument\"=\"\"\n\"EnglishFontName\"=\"Arial\"\n\"EnglishFontHeight\"=dword:00000000\n"
                       "\"EnglishFontColor\"=dword:000000ff\n");
    m_fileAnswer = c.chosen;
    Run([&](const Sheet& sheet) {
        ASSERT_FALSE(sheet.Check(1032)->isEnabled());
        sheet.Button(1037)->click();
        // Holds for the cancelled chooser too: using Browse enables the box whatever the answer,
        // and ticking it is left to the user.
        EXPECT_TRUE(sheet.Check(1032)->isEnabled());
        EXPECT_FALSE(sheet.Check(1032)->isChecked());
        EXPECT_EQ(sheet.Edit(1035)->text().toStdString(), c.shown);
        if (c.tick)
            sheet.Check(1032)->click();
        sheet.Ok();
    });
    // The tick decides, not the field: "/data/new.dic" is shown in two cases but stored only in
    // the one where the box was ticked.
    EXPECT_EQ(Stored("DefaultDocument"), c.stored);
    ASSERT_EQ(m_fileRequests.size(), 1u);
    const FileChooserRequest& request = m_fileRequests[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.initialPath, "*.dic");
    EXPECT_EQ(request.flags, 0u);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].first, "Словарь (*.dic)");
    EXPECT_EQ(request.filters[0].second, "*.dic");
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SettingsSheetBrowse,
    testing::Values(BrowseCase{"chosen_not_ticked", CString("/data/new.dic"), false, "", "/data/new.dic"},
        BrowseCase{"cancelled_not_ticked", std::nullopt, false, "", ""},
        BrowseCase{"chosen_then_ticked", CString("/data/new.dic"), true, "/data/new.dic", "/data/new.dic"}),
    [](const testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsSheetTest, BrowseShowsTheMembersOverAnUntakenTypedPath)
{
    m_fileAnswer = std::nullopt;
    Run([&](const Sheet& sheet) {
        sheet.Edit(1035)->setText("/typed/but/not/taken.dic");
        sheet.Button(1037)->click();
        // Browse refills the field from the page's stored path even when the chooser is cancelled,
        // so text typed before it is lost.
        EXPECT_EQ(sheet.Edit(1035)->text(), "/home/user/words.dic");
        sheet.Cancel();
    });
}

TEST_F(SettingsSheetTest, ATypedPathIsStoredWhenTheBoxIsTicked)
{
    Run([&](const Sheet& sheet) {
        sheet.Edit(1035)->clear();
        QTest::keyClicks(sheet.Edit(1035), "/no/such/folder/mine.dic");
        // The box is already ticked from the stored path, so OK takes the typed text; the folder
        // does not have to exist.
        sheet.Ok();
    });
    EXPECT_EQ(Stored("DefaultDocument"), "/no/such/folder/mine.dic");
}

TEST_F(SettingsSheetTest, WarningsForMissingValuesComeInReadOrder)
{
    Install(kSpyPath);
    Run([&](const Sheet& sheet) {
        // A missing path is treated like an empty one, apart from the warning.
        EXPECT_FALSE(sheet.Check(1032)->isChecked());
        EXPECT_FALSE(sheet.Check(1032)->isEnabled());
        sheet.Button(1075)->click();
        sheet.Cancel();
    });
    // The document comes first, then the font's name, height and colour. Each is warned about
    // once, although the font chooser was opened as well.
    EXPECT_EQ(m_boxes.texts(), (std::vector<CString>{Warning("DefaultDocument"), Warning("EnglishFontName"),
                                   Warning("EnglishFontHeight"), Warning("EnglishFontColor")}));
    for (const auto& box : m_boxes.shown())
        EXPECT_EQ(box.type, MB_ICONWARNING);
    ASSERT_EQ(m_fontRequests.size(), 1u);
    EXPECT_STREQ(m_fontRequests[0].font.lfFaceName, "Arial");
    EXPECT_EQ(m_fontRequests[0].font.lfHeight, 0);
    EXPECT_EQ(m_fontRequests[0].colour, 0xFFu);
}

TEST_F(SettingsSheetTest, WithoutTheOptionsKeyThePageWarnsNothing)
{
    // Install is not used because it would clear the very warning checked here. The rebuild warns
    // once, naming the whole key, and the page then adds no warnings for the single values.
    test::WriteSettings(std::nullopt);
    m_boxes.clear();
    test::RebuildSettingsStore();
    EXPECT_EQ(m_boxes.texts(), std::vector<CString>{Warning("Dictionary.Document\\Options")});
    m_boxes.clear();
    const int result = Run([&](const Sheet& sheet) {
        EXPECT_FALSE(sheet.Check(1032)->isEnabled());
        sheet.Ok();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(SettingsSheetTest, CancelledFontChooserKeepsFaceHeightAndColour)
{
    m_fontAnswer = {IDCANCEL, {}};
    Run([&](const Sheet& sheet) {
        sheet.Button(1075)->click();
        sheet.Ok();
    });
    EXPECT_EQ(Stored("EnglishFontName"), "Liberation Serif");
    // -16 read back as an unsigned number.
    EXPECT_EQ(StoredDword("EnglishFontHeight"), 0xFFFFFFF0u);
    EXPECT_EQ(StoredDword("EnglishFontColor"), RGB(0, 128, 0));
}

TEST_F(SettingsSheetTest, BoldItalicChoiceKeepsOnlyFaceHeightAndColour)
{
    // Changes more than the page keeps: weight, italic, underline and strike-out have no stored
    // value and must be gone at the next opening.
    m_fontAnswer = {IDOK, [](CHOOSEFONT& cf) {
                        SetFaceName(*cf.lpLogFont, "Liberation Mono");
                        cf.lpLogFont->lfHeight = -24;
                        cf.lpLogFont->lfWeight = FW_BOLD;
                        cf.lpLogFont->lfItalic = 1;
                        cf.lpLogFont->lfUnderline = 1;
                        cf.lpLogFont->lfStrikeOut = 1;
                        cf.rgbColors = RGB(0, 0, 128);
                    }};
    Run([&](const Sheet& sheet) {
        sheet.Button(1075)->click();
        sheet.Ok();
    });
    EXPECT_EQ(Stored("EnglishFontName"), "Liberation Mono");
    EXPECT_EQ(StoredDword("EnglishFontHeight"), static_cast<DWORD>(-24));
    EXPECT_EQ(StoredDword("EnglishFontColor"), RGB(0, 0, 128));

    // the next opening starts from face, height and colour only
    m_fontAnswer = {IDCANCEL, {}};
    Run([&](const Sheet& sheet) {
        sheet.Button(1075)->click();
        sheet.Cancel();
    });
    // One request from each of the two openings; the second shows what survived the trip through
    // the store.
    ASSERT_EQ(m_fontRequests.size(), 2u);
    const LOGFONT& reopened = m_fontRequests[1].font;
    EXPECT_STREQ(reopened.lfFaceName, "Liberation Mono");
    EXPECT_EQ(reopened.lfHeight, -24);
    EXPECT_EQ(reopened.lfWeight, 0);
    EXPECT_EQ(reopened.lfItalic, 0);
    EXPECT_EQ(reopened.lfUnderline, 0);
    EXPECT_EQ(reopened.lfStrikeOut, 0);
    EXPECT_EQ(m_fontRequests[1].colour, RGB(0, 0, 128));
}

TEST_F(SettingsSheetTest, StartupPageWritesAndRemovesTheAutostartEntry)
{
    Run([&](const Sheet& sheet) {
        sheet.ShowTab(1);
        ASSERT_TRUE(sheet.Check(1028));
        EXPECT_FALSE(sheet.Check(1028)->isChecked());
        sheet.Check(1028)->click();
        sheet.Ok();
    });
    ASSERT_TRUE(QFile::exists(test::SpyEntryPath()));
    EXPECT_TRUE(theSettings.m_bAutoStart);
    QFile entry(test::SpyEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    // Both the quoted and the plain form are accepted, since either starts the same program.
    EXPECT_TRUE(text.contains("\nExec=\"/usr/bin/Glancio\"\n") || text.contains("\nExec=/usr/bin/Glancio\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nX-GNOME-Autostart-enabled=true\n"));
    EXPECT_TRUE(text.contains("\nX-KDE-autostart-after=panel\n"));

    // shown ticked next time; an untouched OK writes it again
    Run([&](const Sheet& sheet) {
        sheet.ShowTab(1);
        EXPECT_TRUE(sheet.Check(1028)->isChecked());
        // Removed while the sheet is open, so the file can only come back if OK writes it even
        // when the tick has not changed.
        QFile::remove(test::SpyEntryPath());
        sheet.Ok();
    });
    EXPECT_TRUE(QFile::exists(test::SpyEntryPath()));

    Run([&](const Sheet& sheet) {
        sheet.ShowTab(1);
        sheet.Check(1028)->click();
        sheet.Ok();
    });
    EXPECT_FALSE(QFile::exists(test::SpyEntryPath()));
    EXPECT_FALSE(theSettings.m_bAutoStart);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(SettingsSheetTest, StartupPageRefusesAProgramPathNoLauncherStarts)
{
    // Replaces the program path line and keeps the rest of kStored. The path holds both "%" and
    // "=", the combination the message names.
    Install("\"Glancio program path\"=\"/opt/50%=half/Glancio\"\n" + kStored.substr(kSpyPath.size()));
    Run([&](const Sheet& sheet) {
        sheet.ShowTab(1);
        sheet.Check(1028)->click();
        // This OK is refused: the page shows one message, and the sheet stays open with the
        // start-up tab in front.
        sheet.Ok();
        ASSERT_EQ(m_boxes.shown().size(), 1u);
        EXPECT_NE(m_boxes.shown()[0].text.find("/opt/50%=half/Glancio"), CString::npos) << m_boxes.shown()[0].text;
        EXPECT_NE(m_boxes.shown()[0].text.find("и «%», и «=»"), CString::npos) << m_boxes.shown()[0].text;
        EXPECT_EQ(QApplication::activeModalWidget(), sheet.window) << "the sheet stays open on the page";
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
        // With the tick removed there is no entry to write, so the second OK closes the sheet
        // without another message.
        sheet.Check(1028)->click();
        sheet.Ok();
    });
    EXPECT_FALSE(QFile::exists(test::SpyEntryPath()));
    EXPECT_FALSE(theSettings.m_bAutoStart);
    EXPECT_EQ(m_boxes.shown().size(), 1u);
}

TEST_F(SettingsSheetTest, EnterConfirmsUnlessAButtonHasTheFocus)
{
    m_fileAnswer = std::nullopt;
    const int result = Run([&](const Sheet& sheet) {
        // Keyboard focus takes effect only in an active window, so the test waits for activation
        // before moving it.
        sheet.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.window));
        sheet.Button(1037)->setFocus();
        // On a focused button Return presses that button; in the path field further down it
        // confirms the sheet.
        QTest::keyClick(sheet.Button(1037), Qt::Key_Return);
        EXPECT_EQ(m_fileRequests.size(), 1u); // Browse ran, the sheet stays
        ASSERT_EQ(QApplication::activeModalWidget(), sheet.window);
        sheet.Edit(1035)->setFocus();
        QTest::keyClick(sheet.Edit(1035), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(SettingsSheetTest, WithoutItsCaptionTheSheetDoesNothing)
{
    framework::setResourceRoot(":/no-such-program");
    // Needed after each change of root, or the caption cached from the earlier root would still be
    // found.
    AfxResetResourceCache();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    // Zero differs from both IDOK and IDCANCEL, so a caller can tell that no sheet was run.
    EXPECT_EQ(RunSettingsSheet(), 0);
    // No modal loop ran, so the queued callback is still waiting. It has to run here, before shown
    // is checked and while the variable it refers to still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(m_boxes.shown().empty());
    framework::setResourceRoot(":/dictionary");
    AfxResetResourceCache();
}

} // namespace
