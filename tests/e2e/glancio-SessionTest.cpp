// The X session the spy's end-to-end tests run in: its own Xvfb, a window
// manager and a tray host, with the clipboard served by xclip.
#include "glancio-XSession.h"

#include <gtest/gtest.h>

namespace {

TEST(GlancioSession, StartsItsOwnDisplayWithWindowManagerAndTrayHost)
{
    e2e::XSession x;
    ASSERT_TRUE(x.isRunning());
    EXPECT_NE(x.display(), qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(x.startWindowManager());
    ASSERT_TRUE(x.paintDesktop());
    ASSERT_TRUE(x.startTrayHost());
    const QImage shot = x.screenshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1024, 768));

    ASSERT_TRUE(x.copyText("apple"));
    EXPECT_TRUE(e2e::waitFor([&] {
        return x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}) == QLatin1String("apple");
    }));
}

} // namespace
