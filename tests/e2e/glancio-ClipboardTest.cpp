// The spy's clipboard lookup on a real X server: texts copied by other
// programs (xclip, a clipboard owner that never answers) and the add-word
// mode switched on from the tray menu.
#include "glancio-SpyFixture.h"

#include <QFile>

#include "LookupHistory.h"
#include "platform/KeyboardLayout.h"

namespace e2e {
namespace {

class GlancioClipboard : public SpyTest {
protected:
    void SetUp() override
    {
        SpyTest::SetUp();
        startDesktop();
        measureCaption();
    }

    void start(const Terms& terms)
    {
        writeSettings(writeDictionary(terms));
        startSpy();
        ASSERT_TRUE(waitForTrayIcon(&icon));
    }

    // Dark pixels inside a rectangle of the popup (in window coordinates):
    // text drawn there.
    int inkIn(const QRect& area)
    {
        const WindowGeometry g = popupGeometry();
        const QImage shot = x.screenshot();
        int ink = 0;
        for (int yy = area.top(); yy <= area.bottom(); ++yy)
            for (int xx = area.left(); xx <= area.right(); ++xx)
                if (qGray(shot.pixel(g.x + xx, g.y + yy)) < 100)
                    ++ink;
        return ink;
    }
    static QRect wordArea() { return {24, 22, 90, 98}; }
    static QRect translationArea() { return {138, 22, 114, 98}; }

    // Stays hidden for the given time (a negative check needs a time span).
    bool staysHidden(std::chrono::milliseconds span)
    {
        return !waitFor([&] { return popupVisible(); }, span);
    }

    void hidePopup()
    {
        focusOtherWindow();
        ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    }

    QPoint icon;
};

TEST_F(GlancioClipboard, KnownWordShowsThePopupWithItsTranslation)
{
    start({{"Apple", "яблоко"}, {"Cat", "кот"}});
    ASSERT_TRUE(x.copyText("apple\n"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_EQ(QPoint(popupGeometry().x, popupGeometry().y), corner());
    EXPECT_TRUE(waitFor([&] { return inkIn(translationArea()) > 40 && inkIn(wordArea()) > 40; }));
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-known-word.png")));
}

TEST_F(GlancioClipboard, UnknownWordPopsUpOnlyInAddWordModeAndAddingWritesTheFile)
{
    start({{"Apple", "яблоко"}});
    ASSERT_TRUE(x.copyText("pear"));
    // Looked up (the history has it) and not shown: the popup's window is
    // made at its first show, and there is none once the spy has answered
    // the tray icon's click after the lookup.
    const LookupHistory history(home.filePath(QStringLiteral("data/personal-dictionary/history.tsv")));
    ASSERT_TRUE(waitFor([&] { return !history.Read().empty(); })) << "the copy was looked up";
    EXPECT_EQ(history.Read().back().word, "Pear");
    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    EXPECT_TRUE(x.findWindows(QStringLiteral("^Glancio Book$"), false).isEmpty()) << "an unknown word is not shown";
    chooseMenuItem(menu, 0); // "Add Word Mode."
    ASSERT_TRUE(x.copyText("pear "));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_TRUE(waitFor([&] { return inkIn(wordArea()) > 20; }));
    EXPECT_LT(inkIn(translationArea()), 25) << "an unknown word comes with an empty translation (a caret at most)";

    clickIntoPopup(PopupPart::translationField);
    const auto keyboard = platform::KeyboardLayout::create(x.display());
    EXPECT_TRUE(waitFor([&] { return keyboard->LockedGroup() == 1; })) << "the Russian group is locked";
    x.type(QStringLiteral("груша"));
    clickIntoPopup(PopupPart::addButton);
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Pear") == 1; }));
    const Terms written = fileTerms();
    EXPECT_EQ(written.at("Pear"), "груша");
    EXPECT_EQ(written.at("Apple"), "яблоко");
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-added-word.png")));
}

// With Debian's FreeDict English-Russian dictionary installed, an unknown
// word comes with its first sense: a click into the field selects it, so
// typing replaces it; the add button takes it as it is.
TEST_F(GlancioClipboard, UnknownWordComesWithASuggestionThatTypingReplaces)
{
    if (!QFile::exists(QStringLiteral("/usr/share/dictd/freedict-eng-rus.index")))
        GTEST_SKIP() << "dict-freedict-eng-rus is not installed";
    start({{"Apple", "яблоко"}});
    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    chooseMenuItem(menu, 0); // "Add Word Mode."

    ASSERT_TRUE(x.copyText("sick"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_TRUE(waitFor([&] { return inkIn(translationArea()) > 40; })) << "the suggestion is shown";
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-suggestion.png")));
    clickIntoPopup(PopupPart::translationField);
    x.type(QStringLiteral("ill"));
    clickIntoPopup(PopupPart::addButton);
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Sick") == 1; }));
    EXPECT_EQ(fileTerms().at("Sick"), "ill") << "typing replaced the suggestion";

    hidePopup();
    ASSERT_TRUE(x.copyText("water"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_TRUE(waitFor([&] { return inkIn(translationArea()) > 40; }));
    clickIntoPopup(PopupPart::addButton);
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Water") == 1; }));
    EXPECT_EQ(fileTerms().at("Water"), "вода");
}

TEST_F(GlancioClipboard, TenMegabytesOfTextAreLookedUpAndTheSpyStaysResponsive)
{
    const std::string huge = "Long " + std::string(10 * 1024 * 1024, 'x');
    start({{"Apple", "яблоко"}, {huge, "длинное"}});
    ASSERT_TRUE(x.copyText(QByteArray::fromStdString(huge)));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }, 20s)) << "the whole text is the key";
    hidePopup();
    // The spy answers the tray icon as usual (a click can be lost while the
    // window manager moves the focus; one more is allowed).
    x.click(icon.x(), icon.y());
    if (!waitFor([&] { return popupVisible(); }, 3s))
        x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
}

// The spy's peak resident memory, in kB (VmHWM).
long peakResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

TEST_F(GlancioClipboard, TextAboveTheCeilingIsGivenUpWithoutReadingIt)
{
    const std::string huge = "Apple " + std::string(32 * 1024 * 1024, 'x');
    start({{"Apple", "яблоко"}, {"Cat", "кот"}});
    // In add-word mode any text read would be offered: the popup shows it.
    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    chooseMenuItem(menu, 0); // "Add Word Mode."
    const long before = peakResidentKb(spy->processId());
    ASSERT_GT(before, 0);
    ASSERT_TRUE(x.copyText(QByteArray::fromStdString(huge)));
    // The owner serves the whole text (to another reader) before the spy is
    // judged. A reader that comes while xclip still waits on the transfer
    // the spy gave up hangs until it ends, and the next one is served: each
    // read is bounded and tried again.
    const QByteArray size = QByteArray::number(qint64(huge.size()));
    ASSERT_TRUE(waitFor(
        [&] { return x.run("sh", {"-c", "timeout 5 xclip -o -selection clipboard | wc -c"}).trimmed() == size; }, 60s));
    EXPECT_TRUE(staysHidden(3s)) << "a text beyond the ceiling is not offered";
    ASSERT_TRUE(x.copyText("cat"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); })) << "the spy answers the next copy";
    const long peak = peakResidentKb(spy->processId());
    EXPECT_LT(peak, 100 * 1024) << "peak resident memory " << peak << " kB (" << before << " kB before the copy)";
}

TEST_F(GlancioClipboard, OwnerThatNeverAnswersLeavesTheSpyResponsive)
{
    start({{"Apple", "яблоко"}});
    QProcess* hung = x.start(QStringLiteral(HUNG_OWNER_PROGRAM));
    QByteArray said;
    const auto hungSaid = [&](const QByteArray& line) {
        said += hung->readAllStandardOutput();
        return said.split('\n').contains(line);
    };
    ASSERT_TRUE(waitFor([&] { return hungSaid("owner"); }));
    // The spy asks the new owner for its text, and the owner keeps silent.
    ASSERT_TRUE(waitFor([&] { return hungSaid("request"); })) << "the spy asked for the copy";
    // The tray icon answers while the owner keeps silent.
    x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_EQ(hung->state(), QProcess::Running) << "the owner still holds the copy";
    hidePopup();
    // The silent owner's text is given up; the next copy is looked up.
    ASSERT_TRUE(x.copyText("apple"));
    EXPECT_TRUE(waitFor([&] { return popupVisible(); }, 5s));
    hung->kill();
}

TEST_F(GlancioClipboard, ASelectionIsLookedUpOnlyWhenAskedFor)
{
    start({{"Apple", "яблоко"}, {"Cat", "кот"}});
    selectText("apple");
    EXPECT_TRUE(staysHidden(1500ms)) << "off by default";
    spy->terminate();
    ASSERT_TRUE(spy->waitForFinished(5000));

    extraOptions = "\"LookUpSelection\"=dword:00000001\r\n";
    start({{"Apple", "яблоко"}, {"Cat", "кот"}});
    selectText("cat");
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "on: a selection at rest is looked up";
}

TEST_F(GlancioClipboard, ACopyMarkedSecretIsNeverShown)
{
    start({{"Late", "поздно"}});
    // The same owner without the mark: its text is looked up and shown.
    QProcess* owner = x.start(QStringLiteral(SECRET_OWNER_PROGRAM), {QStringLiteral("0")});
    ASSERT_TRUE(owner->waitForReadyRead(5000));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    hidePopup();
    owner->kill();

    QProcess* secret = x.start(QStringLiteral(SECRET_OWNER_PROGRAM), {QStringLiteral("0"), QStringLiteral("secret")});
    ASSERT_TRUE(secret->waitForReadyRead(5000));
    EXPECT_TRUE(staysHidden(1500ms)) << "a password manager's copy is not looked up";
    secret->kill();
}

// The history file after copies of a known word, an unknown one, a word found
// without its brackets, a sentence, a copy marked secret and an unmarked one.
TEST_F(GlancioClipboard, TheHistoryKeepsLookedUpWordsButNoSentenceOrSecretCopy)
{
    start({{"Apple", "яблоко"}, {"Late", "поздно"}});
    const LookupHistory history(home.filePath(QStringLiteral("data/personal-dictionary/history.tsv")));
    const auto words = [&] {
        std::vector<std::tuple<CString, bool, CString>> kept;
        for (const HistoryEntry& e : history.Read())
            kept.emplace_back(e.word, e.found, e.rule);
        return kept;
    };
    const auto copyAndWait = [&](const QByteArray& text, std::size_t lines) {
        ASSERT_TRUE(x.copyText(text));
        ASSERT_TRUE(waitFor([&] { return history.Read().size() == lines; })) << text.toStdString();
    };
    copyAndWait("apple", 1);
    hidePopup();
    copyAndWait("pear", 2);
    copyAndWait("(apple)", 3);
    hidePopup();
    // Looked up, never recorded: the next word shows that it went by.
    ASSERT_TRUE(x.copyText("This sentence, copied from a letter, stays private."));
    copyAndWait("plum", 4);
    QProcess* secret = x.start(QStringLiteral(SECRET_OWNER_PROGRAM), {QStringLiteral("0"), QStringLiteral("secret")});
    ASSERT_TRUE(secret->waitForReadyRead(5000));
    EXPECT_TRUE(staysHidden(1500ms)) << "the known word of a secret copy is not even looked up";
    QProcess* owner = x.start(QStringLiteral(SECRET_OWNER_PROGRAM), {QStringLiteral("0")});
    ASSERT_TRUE(owner->waitForReadyRead(5000));
    ASSERT_TRUE(waitFor([&] { return history.Read().size() == 5; }));
    owner->kill();
    secret->kill();
    EXPECT_EQ(words(), (std::vector<std::tuple<CString, bool, CString>>{{"Apple", true, "exact"},
                                                                         {"Pear", false, ""},
                                                                         {"Apple", true, "cleaned"},
                                                                         {"Plum", false, ""},
                                                                         {"Late", true, "exact"}}));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(history.Path()) & others) << "readable by the user only";
}

} // namespace
} // namespace e2e
