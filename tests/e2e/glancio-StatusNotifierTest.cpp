// The spy's tray icon through a StatusNotifierItem host on a private session
// bus (what KDE Plasma, waybar and GNOME's AppIndicator extension run): the
// test's own watcher sees the icon with its tip, also when it starts after
// the spy, and its clicks reach the spy as clicks on the tray icon do.
#include "glancio-SpyFixture.h"

#include <QFile>

namespace e2e {
namespace {

class GlancioStatusNotifier : public SpyTest {
protected:
    void SetUp() override
    {
        SpyTest::SetUp();
        ASSERT_TRUE(x.startWindowManager());
        writeSettings(writeDictionary({{"Cat", "кот"}}));
        // A session bus of the test's own, on a private address.
        bus.setProcessChannelMode(QProcess::SeparateChannels);
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:dir=") + home.filePath(QStringLiteral("runtime"))});
        ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); })) << bus.readAllStandardError().toStdString();
        address = QString::fromUtf8(bus.readLine()).trimmed();
    }

    void TearDown() override
    {
        if (watcher.state() != QProcess::NotRunning) {
            watcher.kill();
            watcher.waitForFinished();
        }
        SpyTest::TearDown(); // ends the spy, then judges its error output
        bus.kill();
        bus.waitForFinished();
    }

    QProcessEnvironment onBus(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return env;
    }

    void startWatcher()
    {
        watcher.setProcessEnvironment(onBus(QProcessEnvironment::systemEnvironment()));
        watcher.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SNI_WATCHER_SCRIPT)});
        ASSERT_EQ(nextLine(), "ready") << watcher.readAllStandardError().toStdString();
    }

    QString nextLine()
    {
        if (!waitFor([&] { return watcher.canReadLine() || watcher.state() == QProcess::NotRunning; }, 20s))
            return {};
        return QString::fromUtf8(watcher.readLine()).trimmed();
    }

    void startSpyOnBus()
    {
        spy = x.start(QStringLiteral(GLANCIO_PROGRAM), {}, onBus(spyEnvironment()));
        errors.watch(spy, QStringLiteral("the spy"));
        ASSERT_TRUE(waitFor([&] {
            return QFile::exists(home.filePath(QStringLiteral("runtime/personal-dictionary/glancio-") + x.display() +
                                               QStringLiteral(".socket")));
        }));
    }

    // The host sees the spy's icon: it registers, with the spy's tip.
    void expectIconSeen()
    {
        const QString item = nextLine();
        EXPECT_TRUE(item.startsWith(QLatin1String("item "))) << item.toStdString();
        EXPECT_EQ(nextLine(), QStringLiteral("tooltip Glancio Book"));
    }

    // The spy's own menu, shown at the pointer.
    bool menuShown()
    {
        for (const QString& id : x.findWindowsByClass(QStringLiteral("^Glancio$"))) {
            const WindowGeometry g = x.geometry(id);
            if (g.width > 60 && g.height > 40 && !(g.width == 267 && g.height == 164))
                return true;
        }
        return false;
    }

    void expectClicksReachTheSpy()
    {
        watcher.write("activate 500 400\n");
        EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "a left click shows the popup";
        focusOtherWindow();
        ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
        watcher.write("context 500 400\n");
        EXPECT_TRUE(waitFor([&] { return menuShown(); })) << "a right click opens the tray menu";
        x.key(QStringLiteral("Escape"));
    }

    QProcess bus;
    QString address;
    QProcess watcher;
};

TEST_F(GlancioStatusNotifier, AHostOnTheBusShowsTheIconAndPassesItsClicks)
{
    startWatcher();
    startSpyOnBus();
    expectIconSeen();
    expectClicksReachTheSpy();
}

TEST_F(GlancioStatusNotifier, AHostThatStartsAfterTheSpyGetsTheIconToo)
{
    startSpyOnBus();
    startWatcher();
    expectIconSeen();
    expectClicksReachTheSpy();
}

} // namespace
} // namespace e2e
