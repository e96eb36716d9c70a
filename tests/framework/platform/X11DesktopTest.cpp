// The x11 backend's view of the desktop against a private Xvfb: button
// presses anywhere, active-window changes, and the caption height that a
// window manager tells.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "FakeCompositor.h"
#include "platform/DesktopActivity.h"
#include "platform/WindowFrame.h"
#include "platform/wayland/ToplevelActivationWatch_p.h"
#include "platform/x11/X11DesktopActivity_p.h"
#include "XServer.h"

#include <QTimer>
#include <wayland-client.h>
#include <xcb/xcb.h>

using namespace platform;

namespace {

class X11DesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << "Xvfb did not start";
        const QByteArray display = server.Display().toLocal8Bit();
        c = xcb_connect(display.constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    void TearDown() override
    {
        if (c)
            xcb_disconnect(c);
    }

    // A mapped window of another client.
    xcb_window_t window(int x, int y)
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, x, y, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, w);
        xcb_aux_sync();
        return w;
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }
    // The top of _NET_FRAME_EXTENTS (left, right, top, bottom) of window w.
    std::optional<int> frameTop(xcb_window_t w)
    {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        std::optional<int> top;
        if (reply && xcb_get_property_value_length(reply) == 16)
            top = static_cast<int>(static_cast<const uint32_t*>(xcb_get_property_value(reply))[2]);
        free(reply);
        return top;
    }
    void click(int x, int y, int button = 1)
    {
        ASSERT_EQ(server.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                                         QStringLiteral("click"), QString::number(button)}), 0);
    }

    test::XServer server;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
};

TEST_F(X11DesktopTest, ButtonPressesAnywhereArriveWithTheWindowUnderThePointer)
{
    const auto activity = DesktopActivity::create(server.Display());
    QSignalSpy presses(activity.get(), &DesktopActivity::buttonPressed);
    const xcb_window_t other = window(100, 100);

    click(150, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.size() == 1; }, 5000));
    EXPECT_EQ(presses.at(0).at(0).value<quintptr>(), other);

    // A wheel turn is no press; the bare desktop is no window.
    click(600, 500, 4);
    click(600, 500, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.size() >= 2; }, 5000));
    EXPECT_EQ(presses.at(1).at(0).value<quintptr>(), 0u);
    EXPECT_EQ(presses.size(), 2);
}

TEST_F(X11DesktopTest, ActiveWindowChangesAndFocusOnNoWindowArrive)
{
    const auto activity = DesktopActivity::create(server.Display());
    QSignalSpy changes(activity.get(), &DesktopActivity::activeWindowChanged);
    const xcb_window_t other = window(100, 100);

    // What a window manager does when another window becomes active.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &other);
    xcb_aux_sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, 5000));
    EXPECT_EQ(changes.at(0).at(0).value<quintptr>(), other);

    // The focus leaves the X windows, as for a window of another display server.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, other, XCB_CURRENT_TIME);
    xcb_aux_sync();
    std::chrono::steady_clock::time_point reportedAt;
    QObject::connect(activity.get(), &DesktopActivity::activeWindowChanged, activity.get(),
                     [&] { reportedAt = std::chrono::steady_clock::now(); });
    const auto beforeMove = std::chrono::steady_clock::now();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_aux_sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() >= 2; }, 5000));
    EXPECT_EQ(changes.last().at(0).value<quintptr>(), 0u);
    // Told once the focus has stayed on no window, with the time of the move
    // itself: a listener can tell a move older than what it did meanwhile.
    const auto changedAt = changes.last().at(1).value<std::chrono::steady_clock::time_point>();
    EXPECT_GE(changedAt, beforeMove);
    EXPECT_GE(reportedAt - changedAt, std::chrono::milliseconds(50)) << "the report came before the focus settled";
}

TEST_F(X11DesktopTest, ACompositorsActivationCountsOnlyWhileTheXFocusStaysOnNoWindow)
{
    // Under XWayland: the compositor tells of its toplevels' activations.
    FakeCompositor compositor;
    compositor.activate(compositor.openToplevel());
    wl_display* wayland = wl_display_connect_to_fd(compositor.clientFd());
    auto toplevels = std::make_unique<wayland::ToplevelActivationWatch>(wayland);
    const wayland::ToplevelActivationWatch* watch = toplevels.get();
    const auto activity = DesktopActivity::create(server.Display());
    static_cast<x11::X11DesktopActivity&>(*activity).WatchToplevels(std::move(toplevels));
    QSignalSpy changes(activity.get(), &DesktopActivity::activeWindowChanged);
    auto* settles = activity->findChild<QTimer*>(QStringLiteral("focusSettles"));
    ASSERT_NE(settles, nullptr);
    QSignalSpy settled(settles, &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->state() != wayland::ToplevelActivationWatch::State::starting; }, 5000));
    ASSERT_EQ(watch->state(), wayland::ToplevelActivationWatch::State::watching);

    // An XWayland window's activation: the X focus is on it, X tells of it.
    const xcb_window_t other = window(100, 100);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, other, XCB_CURRENT_TIME);
    xcb_aux_sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() == 1; }, 5000)) << "the focus move has settled";
    const int before = static_cast<int>(changes.size());
    compositor.activate(compositor.openToplevel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() == 2; }, 5000)) << "the activation has settled";
    EXPECT_EQ(changes.size(), before) << "the X focus is on a window: the activation is no move to no window";

    // A native Wayland window's activation: the X focus goes to no window and
    // stays there, where the X side alone would hear nothing more.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_aux_sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() == 3; }, 5000));
    ASSERT_EQ(changes.size(), before + 1) << "the X focus moving to no window";
    const auto beforeActivation = std::chrono::steady_clock::now();
    compositor.activate(compositor.openToplevel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == before + 2; }, 5000));
    EXPECT_EQ(changes.last().at(0).value<quintptr>(), 0u);
    EXPECT_GE(changes.last().at(1).value<std::chrono::steady_clock::time_point>(), beforeActivation);
}

TEST_F(X11DesktopTest, CaptionHeightIsWhatTheWindowManagerTells)
{
    EXPECT_EQ(WindowFrame::create(server.Display())->CaptionHeight(), std::nullopt) << "no window manager yet";

    // A window of another client, there before the window manager: openbox
    // frames what it finds at its start.
    const xcb_window_t other = window(100, 100);
    ASSERT_TRUE(server.Launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool running = reply && xcb_get_property_value_length(reply) == 4;
        free(reply);
        return running;
    }, 10000));
    std::optional<int> top;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (top = frameTop(other)).has_value(); }, 5000));

    const auto frame = WindowFrame::create(server.Display());
    QSignalSpy changed(frame.get(), &WindowFrame::changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->CaptionHeight().has_value(); }, 5000));
    EXPECT_EQ(frame->CaptionHeight(), top);
    EXPECT_GT(*top, 0);
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
