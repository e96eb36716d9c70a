// The spy beside the program the user reads and types in, on a real X server
// with openbox and IceWM: a lookup shows the popup without
// taking the keyboard, clicks and window changes elsewhere hide it, the tray
// menu works while it is up, a drag moves it, and a show that the window
// manager dropped is made again.
#include "glancio-SpyFixture.h"

#include <QFile>
#include <algorithm>

namespace e2e {
namespace {

class GlancioReading : public SpyTest {
protected:
    void startSession(WindowManager wm)
    {
        ASSERT_TRUE(x.startWindowManager(wm));
        ASSERT_TRUE(x.startTrayHost());
        measureCaption();
        writeSettings(writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}}));
        startSpy();
        ASSERT_TRUE(waitForTrayIcon(&icon));
    }

    // Copies text and waits for the popup at its corner.
    void lookUp(const QByteArray& text)
    {
        ASSERT_TRUE(x.copyText(text));
        ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
        ASSERT_TRUE(waitFor([&] { const WindowGeometry g = popupGeometry(); return QPoint(g.x, g.y) == corner(); }));
    }

    // A drag of the popup by its background (below the translation field).
    void drag(QPoint from, QPoint by)
    {
        x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(from.x()),
                                          QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 10; ++step)
            x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(from.x() + by.x() * step / 10),
                                              QString::number(from.y() + by.y() * step / 10)});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    QPoint icon;
};

// Some window managers give every newly mapped window the focus (IceWM does).
class GlancioFocus : public GlancioReading, public testing::WithParamInterface<WindowManager> {};

TEST_P(GlancioFocus, ALookupLeavesTheKeyboardWithTheWindowTypedInAndAClickOutsideHidesIt)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    const WindowGeometry g = popupGeometry();
    EXPECT_EQ(x.focusedWindow(), typingWindow) << "the popup did not take the keyboard";

    // Space and Enter would have pressed the popup's button and ended the spy.
    x.type(QStringLiteral("see you"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral(" later"));
    EXPECT_TRUE(waitFor([&] { return typedText() == QStringLiteral("see you later"); })) << typedText().toStdString();
    EXPECT_TRUE(popupVisible());
    EXPECT_EQ(spy->state(), QProcess::Running);
    EXPECT_EQ(fileTerms(), (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}}));
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-reading-popup.png")));

    // The whole book stands on the screen, above the tray host's panel.
    const QString area = x.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    EXPECT_LE(g.y + 161, 768 - 24) << area.toStdString();

    x.click(400, 500); // the bare desktop
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); })) << "a click outside hides the popup";
}

TEST_F(GlancioReading, AnotherWindowBecomingActiveHidesThePopup)
{
    startSession(WindowManager::openbox);
    const QString message = x.findWindows(QStringLiteral("^xmessage$")).value(0);
    ASSERT_FALSE(message.isEmpty());
    ASSERT_TRUE(startTypingWindow());
    lookUp("cat");
    // No click: the window manager is asked to activate the other window.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), message});
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); }));
}

TEST_P(GlancioFocus, AClickIntoTheTranslationSelectsItSoTypingReplacesIt)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("cat");
    clickIntoPopup(PopupPart::translationField); // activates the popup
    x.type(QStringLiteral("kitty"));
    clickIntoPopup(PopupPart::addButton);
    EXPECT_TRUE(waitFor([&] { return fileTerms() == Terms{{"Apple", "яблоко"}, {"Cat", "kitty"}}; }));
    EXPECT_EQ(typedText(), QString()) << "nothing reached the other window";
}

TEST_P(GlancioFocus, AKeyboardSwitchToThePopupGivesItTheKeyboard)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("cat");
    ASSERT_EQ(x.focusedWindow(), typingWindow);
    // The window manager's own switcher (openbox's NextWindow, IceWM's
    // QuickSwitch): the popup, mapped without the focus, is next after the
    // focused window in its order. Any other window would have hidden it.
    const QString popup = popupWindow();
    x.key(QStringLiteral("alt+Tab"));
    ASSERT_TRUE(waitFor([&] { return x.focusedWindow() == popup; })) << "Alt-Tab gives the popup the keyboard";
    // The translation field has the keyboard, its text selected as after a click.
    x.type(QStringLiteral("kitty"));
    clickIntoPopup(PopupPart::addButton);
    EXPECT_TRUE(waitFor([&] { return fileTerms() == Terms{{"Apple", "яблоко"}, {"Cat", "kitty"}}; })) << fileTerms()["Cat"];
    EXPECT_EQ(typedText(), QString()) << "nothing reached the other window";
}

// What happens to a window, as xev reports it: its maps and focus changes,
// in the server's order. A mark (a property the test sets on the window)
// shows where the test's own steps fall among them.
class WindowEvents {
public:
    WindowEvents(XSession& x, const QString& window) : m_x(x), m_window(window)
    {
        m_xev = x.start(QStringLiteral("xev"), {QStringLiteral("-id"), window, QStringLiteral("-event"),
                                                QStringLiteral("structure"), QStringLiteral("-event"),
                                                QStringLiteral("focus"), QStringLiteral("-event"), QStringLiteral("property")});
    }

    // Sets a mark once everything the window manager did so far is done,
    // and gives what the window went through since the last mark; false
    // when xev never reported the mark.
    bool upTo(const QString& mark, QString* since)
    {
        const QString name = QStringLiteral("_E2E_") + mark.toUpper();
        const QString tag = QLatin1Char('(') + name + QLatin1Char(')');
        // Set again until seen: xev may not watch the window yet.
        const bool seen = waitFor([&] {
            m_x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), m_window, QStringLiteral("-f"), name,
                                              QStringLiteral("8s"), QStringLiteral("-set"), name, mark});
            m_text += QString::fromLatin1(m_xev->readAllStandardOutput());
            return m_text.contains(tag);
        });
        const qsizetype end = m_text.indexOf(tag);
        *since = m_text.left(end);
        m_text = m_text.mid(end + tag.size());
        m_text.remove(tag); // the mark set again
        return seen;
    }

    static bool shownOrFocused(const QString& events)
    {
        return events.contains(QStringLiteral("MapNotify")) || events.contains(QStringLiteral("FocusIn"));
    }

private:
    XSession& m_x;
    QString m_window;
    QProcess* m_xev = nullptr;
    QString m_text;
};

TEST_P(GlancioFocus, AHiddenPopupIsOutOfReachAndTheNextLookupLeavesTheKeyboardWhereItIs)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    const QString popup = popupWindow();
    ASSERT_FALSE(popup.isEmpty());
    x.click(400, 500); // the bare desktop: hidden
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    WindowEvents events(x, popup);
    QString since;
    ASSERT_TRUE(events.upTo(QStringLiteral("hidden"), &since));

    // The switcher offers the typing window alone, xmessage aside.
    other->kill();
    other->waitForFinished();
    ASSERT_TRUE(x.activate(QStringLiteral("^typing window$")));
    x.key(QStringLiteral("alt+Tab"));
    focusOtherWindow(); // processed after the switch: its focus ends it
    ASSERT_TRUE(waitFor([&] { return x.focusedWindow() == x.findWindows(QStringLiteral("^xmessage$")).value(0); }));
    ASSERT_TRUE(events.upTo(QStringLiteral("switched"), &since));
    EXPECT_FALSE(WindowEvents::shownOrFocused(since)) << "Alt-Tab brought back the hidden popup";

    // The focused window closes with only the hidden popup left to focus.
    typing->kill();
    typing->waitForFinished();
    ASSERT_TRUE(waitFor([&] { return x.findWindows(QStringLiteral("^typing window$")).isEmpty(); }));
    other->kill();
    other->waitForFinished();
    ASSERT_TRUE(startTypingWindow()); // mapped after the focus fell back
    ASSERT_TRUE(events.upTo(QStringLiteral("closed"), &since));
    EXPECT_FALSE(WindowEvents::shownOrFocused(since)) << "the hidden popup was given the keyboard";
    EXPECT_FALSE(popupVisible());

    // Shown again by a copy, it leaves the keyboard where it is, and the
    // switcher reaches it again.
    lookUp("cat");
    EXPECT_EQ(x.focusedWindow(), typingWindow) << "the popup did not take the keyboard";
    x.type(QStringLiteral("ok"));
    EXPECT_TRUE(waitFor([&] { return typedText() == QStringLiteral("ok"); })) << typedText().toStdString();
    x.key(QStringLiteral("alt+Tab"));
    EXPECT_TRUE(waitFor([&] { return x.focusedWindow() == popup; })) << "Alt-Tab gives the popup the keyboard";
}

TEST_P(GlancioFocus, TheTrayMenuUsedWhileThePopupIsHiddenLeavesTheNextLookupWithoutTheKeyboard)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    x.click(400, 500); // the bare desktop: hidden
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    chooseMenuItem(menu, 0); // "Add Word Mode."
    ASSERT_TRUE(x.activate(QStringLiteral("^typing window$")));

    lookUp("cat");
    EXPECT_EQ(x.focusedWindow(), typingWindow) << "the popup took the keyboard";
    x.type(QStringLiteral("ok"));
    EXPECT_TRUE(waitFor([&] { return typedText() == QStringLiteral("ok"); })) << typedText().toStdString();
}

TEST_P(GlancioFocus, ATrayClickShowsTheHiddenPopupPaintedAndWithTheKeyboard)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    const QString popup = popupWindow();
    const WindowGeometry g = popupGeometry();
    // The bottom of the book, below the fields: page lines and cover.
    const auto bookBottom = [&] {
        const QImage shot = x.screenshot();
        QList<QRgb> pixels;
        for (int yy = g.y + 140; yy < g.y + 158; ++yy)
            for (int xx = g.x + 20; xx < g.x + 248; xx += 2)
                pixels << shot.pixel(xx, yy);
        return pixels;
    };
    QList<QRgb> book;
    ASSERT_TRUE(waitFor([&] {
        book = bookBottom();
        return std::any_of(book.begin(), book.end(), [](QRgb p) { return p != qRgb(255, 255, 128); });
    }));
    x.click(400, 500); // the bare desktop: hidden
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));

    x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_TRUE(waitFor([&] { return x.focusedWindow() == popup; })) << "a tray click gives the popup the keyboard";
    EXPECT_TRUE(waitFor([&] { return bookBottom() == book; })) << "the book is painted again, not an icon";
    x.type(QStringLiteral("kitty"));
    clickIntoPopup(PopupPart::addButton);
    EXPECT_TRUE(waitFor([&] { return fileTerms() == Terms{{"Apple", "kitty"}, {"Cat", "кот"}}; })) << fileTerms()["Apple"];
    EXPECT_EQ(typedText(), QString()) << "nothing reached the other window";
}

TEST_F(GlancioReading, AShowTheWindowManagerDropsIsMadeAgain)
{
    // A window manager still withdrawing the popup from a hide a moment ago
    // may drop the show that follows (IceWM does); the popup must not stay
    // off the screen while the spy takes it for shown.
    QProcess* wm = x.start(QStringLiteral(FORGETFUL_WM_PROGRAM), {QStringLiteral("Glancio Book")});
    QByteArray said;
    auto saidLine = [&](const QByteArray& line) {
        said += wm->readAllStandardOutput();
        return said.split('\n').contains(line);
    };
    ASSERT_TRUE(waitFor([&] { return saidLine("ready"); }));
    ASSERT_TRUE(x.startTrayHost());
    writeSettings(writeDictionary({{"Apple", "яблоко"}}));
    startSpy();
    ASSERT_TRUE(waitForTrayIcon(&icon));

    wm->write("drop\n");
    ASSERT_TRUE(x.copyText("apple"));
    ASSERT_TRUE(waitFor([&] { return saidLine("dropped"); }));
    EXPECT_TRUE(waitFor([&] { return popupVisible(); }));
}

TEST_F(GlancioReading, AHideThatTheWindowManagerDoesNotIconifyStillHidesThePopup)
{
    // It names itself openbox, so the spy asks it to iconify the popup,
    // and leaves the request unanswered.
    QProcess* wm = x.start(QStringLiteral(FORGETFUL_WM_PROGRAM), {QStringLiteral("Glancio Book"), QStringLiteral("Openbox")});
    ASSERT_TRUE(waitFor([&] { return wm->readAllStandardOutput().contains("ready"); }));
    ASSERT_TRUE(x.startTrayHost());
    writeSettings(writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}}));
    startSpy();
    ASSERT_TRUE(waitForTrayIcon(&icon));

    for (const QByteArray word : {"apple", "cat"}) {
        ASSERT_TRUE(x.copyText(word));
        ASSERT_TRUE(waitFor([&] { return popupVisible(); })) << word.constData();
        x.click(400, 500); // the bare desktop
        EXPECT_TRUE(waitFor([&] { return !popupVisible(); })) << "hidden after " << word.constData();
    }
}

TEST_F(GlancioReading, TheTrayMenuWorksWhileThePopupIsShownAndWhileItIsActive)
{
    startSession(WindowManager::openbox);
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid()) << "the menu opens while the popup is shown";
    chooseMenuItem(menu, 0); // "Add Word Mode."
    lookUp("pear"); // shown only in add-word mode

    clickIntoPopup(PopupPart::translationField);
    menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid()) << "the menu opens while the popup is active";
    chooseMenuItem(menu, 3); // "Shutdown Glancio."
    ASSERT_TRUE(spy->waitForFinished(10000));
    EXPECT_EQ(spy->exitStatus(), QProcess::NormalExit);
}

class GlancioDrag : public GlancioReading, public testing::WithParamInterface<WindowManager> {};

TEST_P(GlancioDrag, ADragMovesThePopupAndTheNextShowPutsItBack)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    const WindowGeometry g = popupGeometry();
    drag({g.x + 200, g.y + 140}, {-300, -200});
    ASSERT_TRUE(waitFor([&] { const WindowGeometry now = popupGeometry(); return now.x < g.x - 200 && now.y < g.y - 100; }))
        << "the popup moved with the pointer";
    EXPECT_TRUE(popupVisible()) << "the move did not hide it";
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-dragged.png")));

    lookUp("cat"); // back at the corner
}

// The user moves to another desktop between two lookups.
class GlancioDesktops : public GlancioReading, public testing::WithParamInterface<WindowManager> {};

TEST_P(GlancioDesktops, ALookupAfterADesktopSwitchShowsThePopupOnTheDesktopShownNow)
{
    startSession(GetParam());
    ASSERT_TRUE(startTypingWindow());
    lookUp("apple");
    x.click(400, 500); // the bare desktop: hidden
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    x.run(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] { return x.run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed() == "1"; }));

    lookUp("cat");
    x.click(400, 500);
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); })) << "a click outside hides it there too";
}

std::string windowManagerName(const testing::TestParamInfo<WindowManager>& info)
{
    return info.param == WindowManager::openbox ? "openbox" : "icewm";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, GlancioFocus, testing::Values(WindowManager::openbox, WindowManager::icewm),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, GlancioDrag, testing::Values(WindowManager::openbox, WindowManager::icewm),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, GlancioDesktops, testing::Values(WindowManager::openbox, WindowManager::icewm),
                         windowManagerName);

} // namespace
} // namespace e2e
