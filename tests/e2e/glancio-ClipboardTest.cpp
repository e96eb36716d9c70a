// The spy's clipboard lookup on a real X server: texts copied by other
// programs (xclip, a clipboard owner that never answers) and the add-word
// mode switched on from the tray menu.
#include "glancio-SpyFixture.h"

#include <QFile>

#include "LookupHistory.h"
#include "platform/Clipboard.h"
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

    // An owner of the clipboard started by the test that reports how it is
    // read: "asked" for its text, "gone" once the reader is done with it.
    struct TellingOwner {
        QProcess* process = nullptr;
        QByteArray output;
        bool said(const QByteArray& line)
        {
            output += process->readAllStandardOutput();
            return output.split('\n').contains(line);
        }
    };
    TellingOwner startOwner(const QStringList& args)
    {
        TellingOwner owner{x.start(QStringLiteral(TELLING_OWNER_PROGRAM), args), {}};
        EXPECT_TRUE(waitFor([&] { return owner.said("owned"); })) << "the owner took the clipboard";
        return owner;
    }

    // The words of the history file, oldest first.
    std::vector<CString> historyWords() const
    {
        std::vector<CString> words;
        for (const HistoryEntry& e : lookupHistory().Read())
            words.push_back(e.word);
        return words;
    }
    LookupHistory lookupHistory() const
    {
        return LookupHistory(home.filePath(QStringLiteral("data/personal-dictionary/history.tsv")));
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
    start({{"Apple", "яблоко"}, {"Late", "поздно"}});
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
    // The next copy's owner answers only when told. Once the spy asks it for
    // its text, the spy is done with the text above the ceiling (changes are
    // handled in order), and the popup's window, made at its first show, is
    // not there.
    TellingOwner next = startOwner({QStringLiteral("0"), QStringLiteral("cue")});
    ASSERT_TRUE(waitFor([&] { return next.said("asked"); })) << "the spy asks for the next copy";
    EXPECT_TRUE(x.findWindows(QStringLiteral("^Glancio Book$"), false).isEmpty()) << "a text beyond the ceiling is not offered";
    next.process->write("go\n");
    ASSERT_TRUE(waitFor([&] { return popupVisible(); })) << "the spy answers the next copy";
    EXPECT_EQ(historyWords(), std::vector<CString>{"Late"}) << "the next copy is the only lookup";
    const long peak = peakResidentKb(spy->processId());
    EXPECT_LT(peak, 100 * 1024) << "peak resident memory " << peak << " kB (" << before << " kB before the copy)";
    next.process->kill();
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
    // A selection watch of the test's own reads the selection once it has
    // rested: by then a spy watching it would have read it too.
    const auto watch = platform::Clipboard::createSelection(x.display());
    QStringList rested;
    QObject::connect(watch.get(), &platform::Clipboard::textChanged, [&](const QString& text) { rested << text; });
    selectText("apple");
    ASSERT_TRUE(waitFor([&] { return rested.contains(QStringLiteral("apple")); })) << "the selection rested";
    // The copy after it is looked up, and it alone: every lookup of a known
    // word is in the history, which is complete once the spy has ended.
    ASSERT_TRUE(x.copyText("cat"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    spy->terminate();
    ASSERT_TRUE(spy->waitForFinished(5000));
    EXPECT_EQ(historyWords(), std::vector<CString>{"Cat"}) << "off by default";

    extraOptions = "\"LookUpSelection\"=dword:00000001\r\n";
    start({{"Apple", "яблоко"}, {"Cat", "кот"}});
    selectText("cat");
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "on: a selection at rest is looked up";
}

TEST_F(GlancioClipboard, ACopyMarkedSecretIsNeverShown)
{
    start({{"Late", "поздно"}, {"Cat", "кот"}});
    // The same owner without the mark: its text is looked up and shown.
    TellingOwner owner = startOwner({QStringLiteral("0")});
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    hidePopup();
    owner.process->kill();

    TellingOwner secret = startOwner({QStringLiteral("0"), QStringLiteral("secret")});
    ASSERT_TRUE(waitFor([&] { return secret.said("gone"); })) << "the spy is done with the copy";
    EXPECT_FALSE(secret.said("asked")) << "a password manager's copy is not read";
    EXPECT_FALSE(popupVisible());
    // The next copy is shown, and it is the only lookup since the secret copy.
    ASSERT_TRUE(x.copyText("cat"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_EQ(historyWords(), (std::vector<CString>{"Late", "Cat"})) << "a password manager's copy is not looked up";
    secret.process->kill();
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
    TellingOwner secret = startOwner({QStringLiteral("0"), QStringLiteral("secret")});
    ASSERT_TRUE(waitFor([&] { return secret.said("gone"); })) << "the spy is done with the copy";
    EXPECT_FALSE(secret.said("asked")) << "the known word of a secret copy is not even read";
    TellingOwner owner = startOwner({QStringLiteral("0")});
    ASSERT_TRUE(waitFor([&] { return history.Read().size() == 5; }));
    owner.process->kill();
    secret.process->kill();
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
