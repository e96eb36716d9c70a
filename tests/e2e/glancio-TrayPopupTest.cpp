// The spy on a real X server with IceWM and trayer: its tray icon, the popup
// a left click shows, the tray menu of a right click, and shutting down.
#include "glancio-SpyFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sys/stat.h>

namespace e2e {
namespace {

class GlancioTray : public SpyTest {
protected:
    void SetUp() override
    {
        SpyTest::SetUp();
        ASSERT_TRUE(x.startWindowManager());
        ASSERT_TRUE(x.paintDesktop());
    }

    // Right-clicks the icon and waits for the menu, a new visible window of the spy.
    bool openMenu(QPoint icon)
    {
        const int before = static_cast<int>(x.findWindowsByClass(QStringLiteral("Glancio")).size());
        x.click(icon.x(), icon.y(), 3);
        return waitFor([&] { return x.findWindowsByClass(QStringLiteral("Glancio")).size() > before; });
    }
};

ino_t inodeOf(const QString& path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(GlancioTray, IconAppearsAndALeftClickShowsThePopupAtTheCorner)
{
    ASSERT_TRUE(x.startTrayHost());
    writeSettings(writeDictionary({{"Cat", "кот"}, {"Apple", "яблоко"}}));
    startSpy();
    QPoint icon;
    ASSERT_TRUE(waitForTrayIcon(&icon));
    EXPECT_FALSE(popupVisible()) << "the spy starts hidden";

    x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    const WindowGeometry g = popupGeometry();
    EXPECT_EQ(QPoint(g.x, g.y), corner());

    // The shape and colours over the desktop background.
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = x.screenshot();
        return shot.pixel(g.x + 60, g.y + 60) == qRgb(255, 255, 128);
    })) << "the background shows the light yellow page";
    const QImage shot = x.screenshot();
    const QString saved = x.saveScreenshot(artifactPath(QStringLiteral("glancio-popup.png")));
    std::printf("popup screenshot: %s\n", qPrintable(saved));
    const QRgb outsideCorner = shot.pixel(g.x + 1, g.y + 1);
    EXPECT_NE(outsideCorner, qRgb(255, 255, 128)) << "outside the polygon the desktop shows";
    EXPECT_NE(outsideCorner, qRgb(48, 48, 64)) << "the bitmap's masked colour never shows";
    const QRgb belowRight = shot.pixel(g.x + 265, g.y + 159);
    EXPECT_NE(belowRight, qRgb(48, 48, 64));
    // The counter "- 2 -" in light grey at 37, 76 dialog units.
    bool grey = false;
    for (int yy = g.y + 123; yy < g.y + 137 && !grey; ++yy)
        for (int xx = g.x + 55; xx < g.x + 83 && !grey; ++xx) {
            const QColor c = shot.pixelColor(xx, yy);
            grey = c.red() == c.green() && c.green() == c.blue() && c.red() >= 185 && c.red() <= 200;
        }
    EXPECT_TRUE(grey) << "the counter is drawn in light grey";

    focusOtherWindow();
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); })) << "the popup hides when it loses activation";

    x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_EQ(QPoint(popupGeometry().x, popupGeometry().y), corner());
}

TEST_F(GlancioTray, IconAppearsWhenTheTrayHostStartsAfterTheSpy)
{
    writeSettings(writeDictionary({{"Cat", "кот"}}));
    startSpy();
    ASSERT_TRUE(waitFor([&] { return spy->state() == QProcess::Running; }));
    // The order at log-on: the spy first, the panel a few seconds later.
    QThread::sleep(3);
    EXPECT_TRUE(x.trayIcons().empty());
    ASSERT_TRUE(x.startTrayHost());
    QPoint icon;
    ASSERT_TRUE(waitForTrayIcon(&icon));
    x.click(icon.x(), icon.y());
    EXPECT_TRUE(waitFor([&] { return popupVisible(); }));
}

TEST_F(GlancioTray, RightClickOpensTheMenuAndShutdownWritesAndEnds)
{
    ASSERT_TRUE(x.startTrayHost());
    writeSettings(writeDictionary({{"Cat", "кот"}}));
    const QByteArray before = QFile(dictionaryPath).exists() ? dictionaryBytes({{"Cat", "кот"}}) : QByteArray();
    const ino_t inodeBefore = inodeOf(dictionaryPath);
    startSpy();
    QPoint icon;
    ASSERT_TRUE(waitForTrayIcon(&icon));
    ASSERT_TRUE(openMenu(icon));
    QThread::msleep(200);
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-tray-menu.png")));
    // The last item is "Shutdown Glancio.".
    x.key(QStringLiteral("Up"));
    x.key(QStringLiteral("Return"));
    ASSERT_TRUE(spy->waitForFinished(10000));
    EXPECT_EQ(spy->exitStatus(), QProcess::NormalExit);
    QFile f(dictionaryPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_NE(inodeOf(dictionaryPath), inodeBefore) << "the dictionary was written anew";
    EXPECT_TRUE(waitFor([&] { return x.trayIcons().empty(); })) << "the icon leaves with the spy";
}

} // namespace
} // namespace e2e
