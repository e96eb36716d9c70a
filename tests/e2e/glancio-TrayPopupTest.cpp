// The spy on a real X server with IceWM and trayer: its tray icon, the popup
// a left click shows, the tray menu of a right click, and shutting down.
#include "glancio-SpyFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
        measureCaption();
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
    // The counter "- 2 -" at 37, 76 dialog units: light grey on light yellow
    // raises the blue of its pixels and darkens none of them much.
    int greyish = 0, dark = 0;
    for (int yy = g.y + 122; yy < g.y + 138; ++yy)
        for (int xx = g.x + 54; xx < g.x + 84; ++xx) {
            const QColor c = shot.pixelColor(xx, yy);
            greyish += c.blue() > 150 && c.red() < 245;
            dark += qGray(c.rgb()) < 120;
        }
    EXPECT_GT(greyish, 5) << "the counter is drawn in light grey";
    EXPECT_EQ(dark, 0) << "and not in black";

    // Dragged by its background (below the translation field).
    const QPoint grab(g.x + 200, g.y + 140);
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                                      QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step)
        x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x() - 30 * step),
                                          QString::number(grab.y() - 20 * step)});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return popupGeometry().x < g.x - 100 && popupGeometry().y < g.y - 100; }))
        << "the popup moved with the pointer";

    focusOtherWindow();
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); })) << "the popup hides when it loses activation";

    x.click(icon.x(), icon.y());
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    EXPECT_EQ(QPoint(popupGeometry().x, popupGeometry().y), corner()) << "the next show puts it back at the corner";
}

TEST_F(GlancioTray, IconAppearsWhenTheTrayHostStartsAfterTheSpy)
{
    // The order at log-on: the spy first, the panel a few seconds later,
    // after the spy found no tray and said how to reach it without one.
    const QString noTray = QStringLiteral("^Glancio: no tray is running on this desktop");
    errors.allow(noTray);
    writeSettings(writeDictionary({{"Cat", "кот"}}));
    startSpy();
    ASSERT_TRUE(waitFor([&] { return QRegularExpression(noTray, QRegularExpression::MultilineOption).match(errors.of(spy)).hasMatch(); }))
        << errors.report();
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
    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-tray-menu.png")));
    chooseMenuItem(menu, 3); // "Shutdown Glancio."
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
