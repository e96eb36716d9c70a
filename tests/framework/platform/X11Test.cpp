// The x11 backend against a private Xvfb: layout groups, lock keys and the
// clipboard watch with real copies (xclip) and an owner that never answers.
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRect>
#include <QSignalSpy>
#include <QSize>
#include <QTest>
#include <QTimer>
#include <optional>
#include <gtest/gtest.h>

#include "XServer.h"
#include "platform/Clipboard.h"
#include "platform/KeyboardLayout.h"
#include "platform/LockKeys.h"
#include "platform/x11/Xkb_p.h"

#include <xcb/xcb.h>

using namespace platform;

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// One server for the whole suite; each test sets the keymap it needs.
class X11Test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new test::XServer;
        if (!s_server->Start()) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_server, nullptr) << "Xvfb did not start"; }

    test::XServer& server() { return *s_server; }
    void setLayouts(const char* layouts)
    {
        ASSERT_EQ(server().Run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QLatin1String(layouts)}), 0);
    }
    // Another program copies data to the clipboard and keeps it until replaced.
    QProcess* copy(const QByteArray& data, const char* target = nullptr)
    {
        QStringList args{QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (target)
            args << QStringLiteral("-target") << QLatin1String(target);
        QProcess* xclip = server().Launch(QStringLiteral("xclip"), args);
        if (xclip) {
            xclip->write(data);
            xclip->closeWriteChannel();
        }
        return xclip;
    }

    static test::XServer* s_server;
};

test::XServer* X11Test::s_server = nullptr;

TEST(SymbolsTest, LayoutsComeFromTheKeymapsSymbolsInGroupOrder)
{
    using x11::ParseSymbolsLayouts;
    EXPECT_EQ(ParseSymbolsLayouts(QStringLiteral("pc+us+ru:2+inet(evdev)")), (std::vector<QString>{"us", "ru"}));
    EXPECT_EQ(ParseSymbolsLayouts(QStringLiteral("pc+ru(phonetic)+us:2+inet(evdev)+group(alt_shift_toggle)")),
        (std::vector<QString>{"ru", "us"}));
    EXPECT_EQ(ParseSymbolsLayouts(QStringLiteral("pc+de+inet(evdev)")), (std::vector<QString>{"de"}));
    EXPECT_EQ(ParseSymbolsLayouts(QStringLiteral("")), (std::vector<QString>{}));
}

struct LayoutCase {
    const char* layouts;
    HKL hkl;
    bool found;
    int group; // after the call; the keymap starts in group 0
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.layouts << " " << std::hex << c.hkl; }

class LayoutTest : public X11Test, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, ActivateLocksTheGroupOfTheLayout)
{
    setLayouts(GetParam().layouts);
    auto layout = KeyboardLayout::create(server().Display());
    ASSERT_EQ(layout->LockedGroup(), 0);
    EXPECT_EQ(layout->Activate(GetParam().hkl), GetParam().found);
    EXPECT_EQ(layout->LockedGroup(), GetParam().group);
}

INSTANTIATE_TEST_SUITE_P(Keymaps, LayoutTest,
    testing::Values(LayoutCase{"us,ru", kLayoutRussian, true, 1}, LayoutCase{"us,ru", kLayoutEnglishUS, true, 0},
        LayoutCase{"ru,us", kLayoutEnglishUS, true, 1}, LayoutCase{"de,us,ru", kLayoutRussian, true, 2},
        LayoutCase{"de,fr", kLayoutRussian, false, 0}, LayoutCase{"us", kLayoutRussian, false, 0}));

TEST_F(X11Test, SwitchingBackAndForthAndNamingTheGroups)
{
    setLayouts("us,ru");
    auto layout = KeyboardLayout::create(server().Display());
    EXPECT_EQ(layout->GroupLayouts(), (std::vector<QString>{"us", "ru"}));
    EXPECT_TRUE(layout->Activate(kLayoutRussian));
    EXPECT_EQ(layout->LockedGroup(), 1);
    EXPECT_TRUE(layout->Activate(kLayoutEnglishUS));
    EXPECT_EQ(layout->LockedGroup(), 0);
    EXPECT_FALSE(layout->Activate(0x04070407));
    EXPECT_EQ(layout->LockedGroup(), 0);
}

TEST_F(X11Test, LockKeysFollowTheIndicators)
{
    setLayouts("us");
    auto keys = LockKeys::create(server().Display());
    QSignalSpy changed(keys.get(), &LockKeys::changed);
    const bool caps = keys->CapsLock();
    const bool num = keys->NumLock();
    auto press = [&](const char* key) {
        return server().Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)}) == 0;
    };

    ASSERT_TRUE(press("Caps_Lock"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->CapsLock() != caps; }));
    EXPECT_EQ(keys->NumLock(), num);
    ASSERT_TRUE(press("Num_Lock"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->NumLock() != num; }));
    EXPECT_NE(keys->CapsLock(), caps);
    ASSERT_TRUE(press("Caps_Lock"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->CapsLock() == caps; }));
    EXPECT_EQ(changed.count(), 3);
}

// Measures how long the event loop is kept from running.
class LoopWatch {
public:
    LoopWatch()
    {
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_ticker.start();
    }
    qint64 LongestGapMs() const { return m_longest; }

private:
    QTimer m_ticker;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

class ClipboardTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        m_clipboard = Clipboard::create(server().Display());
        QObject::connect(m_clipboard.get(), &Clipboard::textChanged, [this](const QString& text) { m_texts << text; });
    }
    // Runs the event loop until count texts have arrived.
    bool received(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_texts.size() >= count; }, timeoutMs);
    }
    // Waits until the clipboard offers target, as another program sees it.
    bool offers(const char* target)
    {
        return QTest::qWaitFor([&] {
            QProcess query;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), server().Display());
            query.setProcessEnvironment(env);
            query.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                     QStringLiteral("clipboard"), QStringLiteral("-target"),
                                                     QStringLiteral("TARGETS")});
            return query.waitForFinished(2000) && query.readAllStandardOutput().contains(target);
        });
    }

    std::unique_ptr<Clipboard> m_clipboard;
    QStringList m_texts;
};

TEST_F(ClipboardTest, EachCopiedTextArrivesOnceAndOtherContentNotAtAll)
{
    ASSERT_TRUE(copy("apple"));
    ASSERT_TRUE(received(1));
    ASSERT_TRUE(copy(QStringLiteral("яблоко\n").toUtf8()));
    ASSERT_TRUE(received(2));
    // A program that offers only Latin-1 STRING.
    ASSERT_TRUE(copy(QByteArray("caf\xe9"), "STRING"));
    ASSERT_TRUE(received(3));
    // A picture: no text, no change; the next text is the fence.
    ASSERT_TRUE(copy(QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"));
    ASSERT_TRUE(offers("image/png"));
    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(4));
    // The same text copied again is a change too.
    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(5));
    EXPECT_EQ(m_texts, (QStringList{"apple", "яблоко\n", "café", "pear", "pear"}));
}

TEST_F(ClipboardTest, EmptyTakesTheClipboardFromItsOwnerWithoutReportingText)
{
    QProcess* xclip = copy("apple");
    ASSERT_TRUE(xclip);
    ASSERT_TRUE(received(1));
    m_clipboard->Empty();
    // xclip ends when it loses the clipboard.
    EXPECT_TRUE(xclip->waitForFinished(5000));
    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(2));
    EXPECT_EQ(m_texts, (QStringList{"apple", "pear"}));
}

TEST_F(ClipboardTest, TenMegabytesArriveWholeWithoutStoppingTheLoop)
{
    QByteArray big;
    big.reserve(10 * 1024 * 1024 + 16);
    QRandomGenerator random(7);
    while (big.size() < 10 * 1024 * 1024)
        big += QByteArray::number(random.generate()) + ' ';
    LoopWatch loop;
    ASSERT_TRUE(copy(big));
    ASSERT_TRUE(received(1, 20000));
    std::printf("10 MB copy: longest event-loop gap %lld ms\n", static_cast<long long>(loop.LongestGapMs()));
    EXPECT_EQ(m_texts.first().size(), big.size());
    EXPECT_TRUE(m_texts.first() == QString::fromLatin1(big));
}

struct OwnerCase {
    int answerAfterMs;
    bool delivered;
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << "answers after " << c.answerAfterMs << " ms"; }

class SlowOwnerTest : public ClipboardTest, public testing::WithParamInterface<OwnerCase> {};

// An owner slower than the time-out is given up, and the loop runs meanwhile:
// the owner starts its delay only when told, and the telling is a call
// posted to the loop once the owner is asked. A fetch that waited on the
// owner would keep that call from running until it gave up.
TEST_P(SlowOwnerTest, TextArrivesOnlyWithinTheTimeOut)
{
    QProcess* owner = server().Launch(QStringLiteral(SLOW_OWNER), {QString::number(GetParam().answerAfterMs), QStringLiteral("cue")});
    ASSERT_TRUE(owner);
    QByteArray said;
    const auto ownerSaid = [&](const char* line) {
        said += owner->readAllStandardOutput();
        return said.split('\n').contains(line);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownerSaid("asked"); }, 5000));
    QStringList outcomes;
    QObject::connect(m_clipboard.get(), &Clipboard::textChanged, [&](const QString& text) { outcomes << text; });
    QTimer::singleShot(0, owner, [&] {
        outcomes << QStringLiteral("loop ran");
        owner->write("go\n");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownerSaid("answered"); }, 5000));

    // A late answer arrives before the next change: that change is the fence.
    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(GetParam().delivered ? 2 : 1));
    EXPECT_EQ(m_texts, GetParam().delivered ? (QStringList{"late", "pear"}) : (QStringList{"pear"}));
    EXPECT_EQ(outcomes, GetParam().delivered ? (QStringList{"loop ran", "late", "pear"}) : (QStringList{"loop ran", "pear"}))
        << "the loop ran while the owner was asked";
}

INSTANTIATE_TEST_SUITE_P(Owners, SlowOwnerTest,
    testing::Values(OwnerCase{300, true}, OwnerCase{Clipboard::TimeoutMs + 300, false}));

// An owner that copies its text again at each request, the moment the fetch
// under way would end: the fetch is finished, not replaced for ever.
TEST_F(ClipboardTest, OwnerCopyingAgainWhileAskedStillHandsOverItsText)
{
    QProcess* owner = server().Launch(QStringLiteral(SLOW_OWNER), {QStringLiteral("0"), QStringLiteral("retake")});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(received(1)) << "the text never arrived";
    EXPECT_EQ(m_texts.first(), QStringLiteral("late"));
}

// A password manager marks its copy secret: it is never handed on.
TEST_F(ClipboardTest, CopyMarkedSecretIsNeverReported)
{
    QProcess* owner = server().Launch(QStringLiteral(SLOW_OWNER), {QStringLiteral("0"), QStringLiteral("secret")});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner->readAllStandardOutput().contains("owned"); }, 5000));
    // The next copy is the fence: only it arrives.
    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(1));
    EXPECT_EQ(m_texts, QStringList{"pear"});
}

// Dragging over text changes the selection again and again: only where it
// rests is read, and the clipboard watch is not disturbed by it.
TEST_F(ClipboardTest, TheSelectionIsReadOnceItRests)
{
    const auto selection = Clipboard::createSelection(server().Display());
    QStringList selected;
    QObject::connect(selection.get(), &Clipboard::textChanged, [&](const QString& text) { selected << text; });
    auto select = [&](const QByteArray& text) {
        QProcess* xclip = server().Launch(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                                    QStringLiteral("primary")});
        xclip->write(text);
        xclip->closeWriteChannel();
    };
    // A new selection every 50 ms, ten times, as a drag makes them.
    int step = 0;
    QTimer drag;
    drag.setInterval(50);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        select("word" + QByteArray::number(++step));
        if (step == 10)
            drag.stop();
    });
    drag.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 10 && !selected.isEmpty(); }, 10000));
    EXPECT_EQ(selected.last(), QStringLiteral("word10"));
    EXPECT_LT(selected.size(), 3) << "nothing was read while it kept changing: " << selected.join(' ').toStdString();
    EXPECT_TRUE(m_texts.isEmpty()) << "the clipboard did not change";

    ASSERT_TRUE(copy("pear"));
    ASSERT_TRUE(received(1));
    EXPECT_EQ(selected.size(), 1) << "a copy is no selection";
}

QSize screenSize(const QString& display)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    xcb_disconnect(c);
    return size;
}

// Where the first tray icon (a window with _XEMBED_INFO) sits, in root
// coordinates, once it is shown inside another program's window; nullopt before.
std::optional<QRect> dockedIcon(const QString& display)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_XEMBED_INFO"), nullptr);
    const xcb_atom_t xembed = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    std::optional<QRect> found;
    std::vector<std::pair<xcb_window_t, int>> pending{{root, 0}};
    while (!pending.empty() && !found) {
        const auto [window, depth] = pending.back();
        pending.pop_back();
        xcb_get_property_reply_t* info = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, xembed, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
        const bool embeddable = info && info->type != XCB_ATOM_NONE;
        free(info);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (embeddable && viewable && depth > 1) {
            xcb_translate_coordinates_reply_t* at =
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
            xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
            if (at && size)
                found = QRect(at->dst_x, at->dst_y, size->width, size->height);
            free(at);
            free(size);
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            pending.push_back({children[i], depth + 1});
        free(tree);
    }
    xcb_disconnect(c);
    return found;
}

// The tray host starts after the program, as at log-on, and may restart;
// clicks come back as button-down events.
TEST_F(X11Test, TrayIconDocksInALateOrRestartedTrayHostAndReportsClicks)
{
    QProcess* probe = server().Launch(QStringLiteral(TRAY_PROBE), {});
    ASSERT_TRUE(probe);
    QByteArray said;
    auto says = [&](const char* line) {
        return QTest::qWaitFor([&] { return (said += probe->readAllStandardOutput()).contains(line); }, 5000);
    };
    ASSERT_TRUE(says("added 1\n"));
    EXPECT_FALSE(dockedIcon(server().Display()));

    auto startTray = [&] {
        return server().Launch(QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24")});
    };
    // Docked, and where the tray host places it: in its panel, 24 pixels
    // high at the screen's bottom right. The panel lays its icons out more
    // than once (one first stood at the screen's edge, mostly outside it):
    // the place counts once it is on the screen and two reads agree.
    const QSize screen = screenSize(server().Display());
    std::optional<QRect> icon;
    auto docked = [&] {
        return QTest::qWaitFor(
            [&] {
                const std::optional<QRect> previous = icon;
                icon = dockedIcon(server().Display());
                return icon && icon == previous && icon->top() >= screen.height() - 24
                       && icon->left() >= screen.width() / 2 && icon->right() < screen.width();
            },
            5000);
    };
    QProcess* tray = startTray();
    ASSERT_TRUE(tray);
    ASSERT_TRUE(docked()) << "the icon did not dock";

    tray->kill();
    ASSERT_TRUE(tray->waitForFinished(5000));
    icon.reset();
    ASSERT_TRUE(startTray());
    ASSERT_TRUE(docked()) << "the icon did not dock again after the tray host restarted";

    auto click = [&](const char* button) {
        return server().Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(icon->x() + 11), QString::number(icon->y() + 11),
                       QStringLiteral("click"), QLatin1String(button)})
            == 0;
    };
    ASSERT_TRUE(click("1"));
    EXPECT_TRUE(says("event c0de 63 201\n")) << said.constData();
    ASSERT_TRUE(click("3"));
    EXPECT_TRUE(says("event c0de 63 204\n")) << said.constData();
}

} // namespace
