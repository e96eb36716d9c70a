// The spy in a Wayland session (headless sway with XWayland): copies made in
// native Wayland programs reach it through the Wayland watch, copies made in
// X11 programs as before, each copy is looked up once although sway bridges
// it to the other side, and a password manager's copy is never shown.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

#include "glancio-SpyFixture.h"
#include "glancio-SwaySession.h"
#include "glancio-XSession.h"

namespace e2e {
namespace {

constexpr char kNoTrayNotice[] =
    "Glancio: no tray is running on this desktop, so the spy has no icon. Reach it with \"Glancio --show\", "
    "\"Glancio --add-word-mode\" and \"Glancio --shutdown\", or the actions of its menu entry.";

class GlancioWayland : public testing::Test {
protected:
    void SetUp() override
    {
        sway = std::make_unique<SwaySession>(swayConfig());
        if (!sway->unavailable().isEmpty())
            GTEST_SKIP() << "no headless Wayland session: " << sway->unavailable().toStdString();
        ASSERT_TRUE(home.isValid());
        for (const char* dir : {"config/personal-dictionary", "data", "runtime"})
            QDir().mkpath(home.filePath(QString::fromLatin1(dir)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString dictionary = home.filePath(QStringLiteral("data/test.dic"));
        QFile dic(dictionary);
        ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
        dic.write(dictionaryBytes({{"Apple", "яблоко"}, {"Air", "воздух"}}));
        dic.close();
        QFile settings(home.filePath(QStringLiteral("config/personal-dictionary/registry.reg")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n\"DefaultDocument\"=\"" +
                       dictionary.toUtf8() +
                       "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\r\n"
                       "@=\"\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n");
    }

    void TearDown() override
    {
        if (!spy)
            return;
        spy->terminate();
        spy->waitForFinished(5000);
        // No error line, but the notice a desktop without a tray gets.
        errors.allow(QStringLiteral("^%1$").arg(QRegularExpression::escape(QLatin1String(kNoTrayNotice))));
        errors.check();
    }

    QProcessEnvironment spyEnvironment() const
    {
        QProcessEnvironment env = sway->environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        return env;
    }

    // The spy, ready once its popup runs and, unless without, its Wayland watch does.
    void startSpy(bool withWatch = true)
    {
        QProcessEnvironment env = spyEnvironment();
        if (!withWatch)
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), home.filePath(QStringLiteral("no-compositor-here")));
        spy = sway->start(QStringLiteral(GLANCIO_PROGRAM), {}, env);
        errors.watch(spy, QStringLiteral("the spy"));
        ASSERT_TRUE(waitFor([&] {
            return QFile::exists(home.filePath(QStringLiteral("runtime/personal-dictionary/glancio-") + sway->xDisplay() +
                                               QStringLiteral(".socket")));
        })) << errors.report();
        // The watch binds before it returns to the event loop: once connected, it watches.
        if (withWatch) {
            ASSERT_TRUE(waitFor([&] { return sway->isClient(spy->processId()); }))
                << "the spy watches the Wayland clipboard";
        }
    }

    bool popupVisible()
    {
        return !walkTree(sway->environment(), QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Glancio Book$")})
                    .trimmed()
                    .isEmpty();
    }

    // A window of the given program focused: a native Wayland one that
    // copies `word` on a key, or an X11 one (xmessage).
    // A popup just shown is mapped on the X side before sway manages it and
    // gives it the focus; the focus moves elsewhere only after that.
    void letSwayManageThePopup()
    {
        if (popupVisible()) {
            ASSERT_TRUE(sway->waitForWindow(QStringLiteral("Glancio Book")));
        }
    }
    void focusWaylandCopier(const QString& word = QStringLiteral("Apple"))
    {
        letSwayManageThePopup();
        if (!copier) {
            copier = sway->start(QStringLiteral(WAYLAND_COPIER_PROGRAM), {word});
            ASSERT_TRUE(sway->waitForWindow(QStringLiteral("wayland-copier")));
        }
        // Again until it holds: a window mapped meanwhile takes the focus.
        ASSERT_TRUE(waitFor([&] {
            return sway->command(QStringLiteral("[title=\"wayland-copier\"] focus")) && sway->focusedTitle() == QLatin1String("wayland-copier");
        }));
    }
    void focusX11Window()
    {
        letSwayManageThePopup();
        if (!x11Window) {
            x11Window = sway->start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("x11-window"),
                                                                QStringLiteral("an X11 program")});
            ASSERT_TRUE(sway->waitForWindow(QStringLiteral("x11-window")));
        }
        // Again until it holds: a window mapped meanwhile takes the focus.
        ASSERT_TRUE(waitFor([&] {
            return sway->command(QStringLiteral("[title=\"x11-window\"] focus")) && sway->focusedTitle() == QLatin1String("x11-window");
        }));
    }

    // wl-copy, after a key press: sway takes a selection only after input.
    void waylandCopy(const QByteArray& text)
    {
        sway->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")});
        QProcess copy;
        copy.setProcessEnvironment(sway->environment());
        copy.start(QStringLiteral("wl-copy"), {});
        copy.write(text);
        copy.closeWriteChannel();
        ASSERT_TRUE(copy.waitForFinished(5000));
    }
    // xclip keeps serving the X11 selection until the next copy.
    void x11Copy(const QByteArray& text)
    {
        QProcess* xclip = sway->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                               QStringLiteral("clipboard")});
        xclip->write(text);
        xclip->closeWriteChannel();
    }
    QString x11Clipboard()
    {
        return sway->run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    }
    // The words the spy looked up, in order, from its lookup history.
    QStringList lookedUp() const
    {
        QFile history(home.filePath(QStringLiteral("data/personal-dictionary/history.tsv")));
        QStringList words;
        if (history.open(QIODevice::ReadOnly))
            for (const QByteArray& line : history.readAll().split('\n'))
                if (const QList<QByteArray> fields = line.split('\t'); fields.size() > 1)
                    words << QString::fromUtf8(fields[1]);
        return words;
    }
    QString waylandTypes()
    {
        return sway->run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    }

    // Lines for sway's configuration.
    virtual QByteArray swayConfig() const { return {}; }

    std::unique_ptr<SwaySession> sway;
    QTemporaryDir home;
    QProcess* spy = nullptr;
    ErrorOutput errors;
    QProcess* copier = nullptr;
    QProcess* x11Window = nullptr;
};

TEST_F(GlancioWayland, AWaylandCopyWhileAWaylandWindowHasTheFocusBringsUpThePopup)
{
    focusWaylandCopier();
    startSpy();
    focusWaylandCopier();
    waylandCopy("Apple");
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "a word copied with wl-copy";

    // Away from the popup, then a copy by the Qt program itself.
    focusWaylandCopier(); // the popup, deactivated, hides
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    sway->run(QStringLiteral("wtype"), {QStringLiteral("c")});
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "a word copied in a Qt program on Wayland";
}

TEST_F(GlancioWayland, AnX11CopyStillBringsUpThePopupAndEachCopyIsLookedUpOnce)
{
    startSpy();
    focusX11Window();
    x11Copy("Air");
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "a word copied in an X11 program";
    // sway hands it to the Wayland side too: that is not a second copy.
    ASSERT_TRUE(waitFor([&] { return waylandTypes().contains(QLatin1String("text/plain")); }));

    // A Wayland copy, bridged to X11 once an X11 window has the focus.
    focusWaylandCopier();
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    waylandCopy("Apple");
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    focusWaylandCopier();
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    focusX11Window();
    ASSERT_TRUE(waitFor([&] { return x11Clipboard() == QLatin1String("Apple"); })) << "bridged to X11";
    // A later X11 copy is looked up after the bridged one would have been.
    x11Copy("Air");
    ASSERT_TRUE(waitFor([&] { return lookedUp().count(QStringLiteral("Air")) == 2; }));
    EXPECT_EQ(lookedUp(), (QStringList{QStringLiteral("Air"), QStringLiteral("Apple"), QStringLiteral("Air")}))
        << "each copy once: neither the X11 copy bridged to Wayland nor the Wayland copy bridged to X11 again";
}

TEST_F(GlancioWayland, APasswordManagersCopyShowsNothing)
{
    focusWaylandCopier(QStringLiteral("Apple"));
    startSpy();
    focusWaylandCopier();
    sway->run(QStringLiteral("wtype"), {QStringLiteral("s")});
    ASSERT_TRUE(waitFor([&] { return waylandTypes().contains(QLatin1String("x-kde-passwordManagerHint")); }));
    // The watch handles copies in order: one copied after it is looked up after it.
    waylandCopy("Air");
    ASSERT_TRUE(waitFor([&] { return lookedUp().contains(QStringLiteral("Air")); }));
    EXPECT_EQ(lookedUp(), QStringList{QStringLiteral("Air")}) << "the copy marked secret was not looked up";
}

TEST_F(GlancioWayland, WithoutTheWatchTheSpyFallsBackToX11Quietly)
{
    startSpy(/*withWatch=*/false); // its compositor cannot be reached
    EXPECT_FALSE(sway->isClient(spy->processId()));
    focusX11Window();
    x11Copy("Air");
    EXPECT_TRUE(waitFor([&] { return popupVisible(); }));
}

class GlancioWaylandWithSwayRules : public GlancioWayland {
protected:
    QByteArray swayConfig() const override { return QByteArray("include \"") + SWAY_RULES + "\"\n"; }
};

TEST_F(GlancioWaylandWithSwayRules, ThePopupKeepsItsCornerAndNeverTakesTheKeyboard)
{
    focusWaylandCopier();
    startSpy();
    focusWaylandCopier();
    waylandCopy("Apple");
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    const QSize screen = sway->outputSize();
    EXPECT_TRUE(waitFor([&] {
        return sway->windowRect(QStringLiteral("Glancio Book")).topLeft() == QPoint(screen.width() - 280, screen.height() - 150);
    })) << "at " << sway->windowRect(QStringLiteral("Glancio Book")).x() << "," << sway->windowRect(QStringLiteral("Glancio Book")).y();
    EXPECT_EQ(sway->focusedTitle(), QStringLiteral("wayland-copier")) << "the reader's window keeps the keyboard";
}

// sway focuses every window it maps unless its no_focus rule names it,
// whatever the window's input hint: with the spy's rules, a copy's popup
// leaves the keyboard with the window the user types in, an X11 one or a
// native Wayland one.
class GlancioWaylandTyping : public GlancioWaylandWithSwayRules, public testing::WithParamInterface<const char*> {
protected:
    // The typing window of the e2e tests on the Qt platform given (xcb, wayland), focused.
    void startTypingWindow(const QString& platform)
    {
        QProcessEnvironment env = sway->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        typing = sway->start(QStringLiteral(TYPING_WINDOW_PROGRAM), {}, env);
        ASSERT_TRUE(sway->waitForWindow(QStringLiteral("typing window")));
        ASSERT_TRUE(waitFor([&] {
            return sway->command(QStringLiteral("[title=\"typing window\"] focus")) &&
                   sway->focusedTitle() == QLatin1String("typing window");
        }));
    }
    QString typedText()
    {
        const QStringList lines = QString::fromUtf8(typing->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            typed = lines.last();
        return typed;
    }

    QProcess* typing = nullptr;
    QString typed;
};

TEST_P(GlancioWaylandTyping, ACopysPopupLeavesTheKeyboardWithTheWindowTypedIn)
{
    const QString platform = QLatin1String(GetParam());
    startSpy();
    startTypingWindow(platform);
    if (platform == QLatin1String("xcb"))
        x11Copy("Apple");
    else
        waylandCopy("Apple");
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    ASSERT_TRUE(sway->waitForWindow(QStringLiteral("Glancio Book")));
    EXPECT_EQ(sway->focusedTitle(), QStringLiteral("typing window")) << "the popup did not take the keyboard";

    // Space and Enter would have pressed the popup's button and ended the spy.
    sway->run(QStringLiteral("wtype"), {QStringLiteral("see you"), QStringLiteral("-k"), QStringLiteral("Return"), QStringLiteral(" later")});
    EXPECT_TRUE(waitFor([&] { return typedText() == QStringLiteral("see you later"); })) << typedText().toStdString();
    EXPECT_TRUE(popupVisible());
    EXPECT_EQ(spy->state(), QProcess::Running);
}

// Between two native Wayland windows the X focus stays on no window: only
// the compositor tells of the move, and the popup hides on it.
TEST_F(GlancioWaylandTyping, APopupOverAWaylandWindowHidesWhenAnotherWaylandWindowIsFocused)
{
    startSpy();
    focusWaylandCopier();
    startTypingWindow(QStringLiteral("wayland"));
    waylandCopy("Apple");
    ASSERT_TRUE(waitFor([&] { return popupVisible(); })) << errors.report();
    ASSERT_TRUE(sway->waitForWindow(QStringLiteral("Glancio Book")));
    ASSERT_EQ(sway->focusedTitle(), QStringLiteral("typing window"));

    focusWaylandCopier();
    EXPECT_TRUE(waitFor([&] { return !popupVisible(); }))
        << "the popup stayed up over another window; focused: " << sway->focusedTitle().toStdString() << "\n"
        << errors.report();
    EXPECT_EQ(spy->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(FocusedWindows, GlancioWaylandTyping, testing::Values("xcb", "wayland"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "xcb" ? "X11" : "Wayland";
                         });

} // namespace
} // namespace e2e
