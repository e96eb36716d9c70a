// The Wayland toplevel activation watch against a compositor of the tests'
// own: which activations are reported, and silence where the compositor
// offers no foreign-toplevel.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>
#include <wayland-client.h>

#include "FakeCompositor.h"
#include "platform/wayland/ToplevelActivationWatch_p.h"

namespace {

using platform::wayland::ToplevelActivationWatch;

// One action on the fake compositor. For `open`, `toplevel` is the index that openToplevel() must
// return; for the others it picks the toplevel to act on. Toplevel 0 exists before the steps run,
// so the first `open` in a case expects 1.
struct Step {
    enum { open, activate, retell, close } what;
    int toplevel; // opened in order: 0 is the one active before the watch
};

struct ActivationCase {
    const char* name;
    std::vector<Step> steps;
    // The exact number of activated signals over all the steps, so one report too many fails as
    // well as one too few.
    int reported;
};

void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }

class ToplevelActivationCases : public testing::TestWithParam<ActivationCase> {};

TEST_P(ToplevelActivationCases, AnotherToplevelBecomingActiveIsReported)
{
    const ActivationCase& c = GetParam();
    FakeCompositor compositor;
    // Done before the client connects, so the watch first meets toplevel 0 already active.
    compositor.activate(compositor.openToplevel());
    wl_display* display = wl_display_connect_to_fd(compositor.clientFd());
    ToplevelActivationWatch watch(display);
    QSignalSpy activations(&watch, &ToplevelActivationWatch::activated);
    watch.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.state() != ToplevelActivationWatch::State::starting; }, 10000));
    ASSERT_EQ(watch.state(), ToplevelActivationWatch::State::watching);

    for (const Step& step : c.steps) {
        switch (step.what) {
        case Step::open: EXPECT_EQ(compositor.openToplevel(), step.toplevel); break;
        case Step::activate: compositor.activate(step.toplevel); break;
        case Step::retell: compositor.retell(step.toplevel); break;
        case Step::close: compositor.close(step.toplevel); break;
        }
    }
    // Everything the steps brought has reached the watch.
    compositor.drain();
    // The roundtrip waits until the compositor has processed the requests sent so far. It returns
    // -1 on a broken connection, which would otherwise pass for silence in the cases that expect
    // 0.
    ASSERT_GE(wl_display_roundtrip(display), 0);
    EXPECT_EQ(activations.size(), c.reported);
}

// In BackAndForth, activating 1 gives the first report and going back to 0 the second, so having
// been active before does not silence a toplevel. Retelling a state or opening a toplevel adds
// nothing to the count.
INSTANTIATE_TEST_SUITE_P(
    Activations, ToplevelActivationCases,
    testing::Values(
        ActivationCase{"TheOneActiveAtTheStartIsNot", {}, 0},
        ActivationCase{"AnotherOne", {{Step::open, 1}, {Step::activate, 1}}, 1},
        ActivationCase{"TheActiveOneToldAgain", {{Step::retell, 0}, {Step::retell, 0}}, 0},
        ActivationCase{"BackAndForth", {{Step::open, 1}, {Step::activate, 1}, {Step::activate, 0}}, 2},
        ActivationCase{"ANewOneNotActive", {{Step::open, 1}, {Step::retell, 1}}, 0},
        ActivationCase{"TheActiveOneClosedThenAnother", {{Step::close, 0}, {Step::open, 1}, {Step::activate, 1}}, 1}),
    [](const testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

TEST(ToplevelActivationWatch, WithoutForeignToplevelItStaysQuiet)
{
    // Data control stays on, so foreign-toplevel is the one thing this case turns off.
    FakeCompositor compositor(/*dataControl=*/true, /*foreignToplevels=*/false);
    ToplevelActivationWatch watch(wl_display_connect_to_fd(compositor.clientFd()));
    QSignalSpy activations(&watch, &ToplevelActivationWatch::activated);
    testing::internal::CaptureStderr();
    watch.start();
    const bool settled =
        QTest::qWaitFor([&] { return watch.state() != ToplevelActivationWatch::State::starting; }, 10000);
    // The capture ends before the assertions: a failed ASSERT returns from the test at once and
    // would leave stderr captured.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    EXPECT_EQ(watch.state(), ToplevelActivationWatch::State::unavailable);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(activations.isEmpty());
}

} // namespace
