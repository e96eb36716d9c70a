// The editor's search and edit form under its own X server: the keyboard
// layout group follows the focused field (setxkbmap -layout us,ru), and
// screenshots of the form with Debian's English-Russian word list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "TestEnvironment.h"
#include "editor-EditorFixture.h"
#include "platform/KeyboardLayout.h"
#include "view-FreedictImport.h"

namespace {

using namespace std::chrono_literals;

// Where the form sits in the frame's client area and its fields on the form,
// in pixels (dialog units 6 x 13 per 4 x 8).
struct FormPoint {
    int x, y;
};
constexpr FormPoint kList{180, 190};

class ViewForm : public e2e::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        int code = -1;
        x.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru")}, &code);
        ASSERT_EQ(code, 0);
        layout = platform::KeyboardLayout::create(x.display());
        ASSERT_EQ(layout->GroupLayouts(), (std::vector<QString>{"us", "ru"}));

        dictionary = test::dataHome() + "/freedict.dic";
        ASSERT_GT(view_e2e::ImportFreedict(dictionary), 1000);
        WriteSettings();
        app = startEditor();
        ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("freedict")).isEmpty(); }, 15s))
            << errors.report();
        window = x.findWindows(QStringLiteral("freedict")).front();
        ASSERT_TRUE(e2e::waitFor([&] { return x.geometry(window).valid(); }));
    }

    void WriteSettings()
    {
        const QString dir = test::configHome() + "/personal-dictionary";
        QDir().mkpath(dir);
        QFile f(dir + "/registry.reg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n");
        f.write(("\"DefaultDocument\"=\"" + dictionary + "\"\n").toUtf8());
        f.write("\"EnglishFontName\"=\"Liberation Sans\"\n"
                "\"EnglishFontHeight\"=dword:fffffff3\n"
                "\"EnglishFontColor\"=dword:00800000\n\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\n"
                "@=\"" DICTIONARY_PROGRAM "\"\n");
    }

    // Presses keys without touching the keyboard group (see view-xtest-keys.py).
    bool Press(const QString& keys)
    {
        int code = -1;
        x.run(QStringLiteral("python3"), {QStringLiteral(XTEST_KEYS_SCRIPT), keys}, &code);
        return code == 0;
    }

    // The locked group becomes `group` ("us" 0, "ru" 1).
    bool GroupBecomes(int group)
    {
        return e2e::waitFor([&] { return layout->LockedGroup() == group; });
    }

    std::unique_ptr<platform::KeyboardLayout> layout;
    QString dictionary;
    QProcess* app = nullptr;
    QString window;
};

TEST_F(ViewForm, FocusedFieldsLockTheirLayoutGroup)
{
    const e2e::WindowGeometry g = x.geometry(window);
    ASSERT_TRUE(x.click(g.x + kList.x, g.y + kList.y));
    // The list, then the search, English and Russian fields in tab order.
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    EXPECT_TRUE(GroupBecomes(1)) << "the Russian field selects ru";
    ASSERT_TRUE(Press(QStringLiteral("shift+Tab")));
    EXPECT_TRUE(GroupBecomes(0)) << "the English field selects us";
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    EXPECT_TRUE(GroupBecomes(1));
    // Leaving for the list switches nothing back; the search field selects us.
    ASSERT_TRUE(x.click(g.x + kList.x, g.y + kList.y));
    EXPECT_EQ(layout->LockedGroup(), 1);
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    EXPECT_TRUE(GroupBecomes(0)) << "the search field selects us";
    ASSERT_TRUE(x.type(QStringLiteral("wat")));
    x.saveScreenshot(QStringLiteral(VIEW_SCREENSHOT_DIR "/view-form-search.png"));
}

} // namespace
