// The popup offscreen: its first show, placement, counter, hiding, colours
// and shape, keys, keyboard layout, and the clipboard lookup with adding.
#include "GlancioDlg.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "DictdWriter.h"
#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "Resource.h"
#include "SpyTestSupport.h"
#include "TestEnvironment.h"

// Gives the tests named readers for the popup's inner state. It holds a reference, so the popup
// has to be declared before it and outlive it, as in the fixture and in the tests with a second
// popup.
class GlancioDlgProbe {
public:
    explicit GlancioDlgProbe(CGlancioDlg& d) : dlg(d) {}
    CGlancioDlg& dlg;
    QWidget* window() const { return dlg.widget(); }
    QWidget* item(int id) const { return dlg.GetDlgItemWidget(id); }
    BOOL firstShow() const { return dlg.m_bFirstShow; }
    BOOL addWordMode() const { return dlg.m_bAddWordMode; }
    // The word of the last lookup in full. It can differ from shownText(IDC_WORD): a huge word is
    // shown shortened, and after an add this is empty while the label still shows the term.
    const CString& word() const { return dlg.m_strWord; }
    const CString& translation() const { return dlg.m_strTranslation; }
    const CString& count() const { return dlg.m_strCount; }
    // The fake tray names windows by integer, so the handle is passed on as one; tray clicks must
    // carry it to reach this popup.
    std::uintptr_t trayWindow() const { return reinterpret_cast<std::uintptr_t>(dlg.m_hNotifyWnd); }
    void command(UINT id) { dlg.SendMessage(WM_COMMAND, id, 0); }
    // Replaces the popup's suggester with one that reads just this dictionary, so the result does
    // not hang on what the machine has installed.
    void suggestFrom(const QString& dictionary) { dlg.m_suggester = std::make_unique<TranslationSuggester>(dictionary.toStdString()); }
    // False both before a stemmer exists and while it is still loading, so a test can poll it.
    bool stemmerLoaded() const { return dlg.m_stemmer && dlg.m_stemmer->IsLoaded(); }
    CString shownText(int id) const
    {
        QWidget* w = item(id);
        // Labels are read from the widget itself; other controls, such as the translation field,
        // go through the dialog's own text call.
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text().toStdString();
        return dlg.GetDlgItemText(id);
    }
};

namespace {

using spytest::Terms;

class GlancioDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        path = spytest::writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}});
        spytest::writeSettings(path);
        // No application object starts the popup here, so the words are loaded by hand before the
        // modal run.
        dlg.LoadTerms(path);
    }

    // Runs the popup modally; step runs once the spy sits hidden in the tray.
    INT_PTR run(const std::function<void()>& step)
    {
        // IsModal alone is true too early: the run's own first show may still be waiting to be
        // undone. A cleared first-show flag says that this is over and later shows are real ones.
        spytest::whenReady(&context, [this] { return dlg.IsModal() && !probe.firstShow(); }, [this, step] {
            step();
            // Unless the step ended the run, end it with neither OK nor cancel.
            QTimer::singleShot(0, &context, [this] {
                // IDOK is 1 and IDCANCEL 2, so a result of 3 tells a test that its step did not
                // end the run. A failed ASSERT in a step ends here too, since it leaves just the
                // lambda.
                if (dlg.IsModal())
                    dlg.EndDialog(3);
            });
        });
        // Blocks until the popup ends; the wait set up above is served by the event loop inside
        // this call.
        return dlg.DoModal();
    }

    // The popup may appear some time after this returns, so callers wait for visible() instead of
    // testing it at once.
    void clickTray() { fake.tray.SendMouseEvent(probe.trayWindow(), platform::TrayMouse::LButtonDown); }
    // The window is null until the dialog has been created, which counts as not visible.
    bool visible() const { return probe.window() && probe.window()->isVisible(); }
    static QPoint corner()
    {
        // For a work area of 800 by 600 at the origin this gives x = 800 - 280 = 520 and y = 600 -
        // 19 - 150 = 431.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Without a window manager that tells it, a caption is 19 pixels high.
        return {area.x() + area.width() - 280, area.y() + area.height() - 19 - 150};
    }

    // Built before the popup and destroyed after it, so the popup finds the fakes in place during
    // its whole life. The context comes last and so goes first, dropping pending steps before the
    // popup they refer to is gone.
    spytest::FakePlatform fake;
    test::MessageBoxRecorder boxes;
    CString path;
    CGlancioDlg dlg;
    GlancioDlgProbe probe{dlg};
    QObject context; // ends the test's pending steps with it
};

// Counts the shows of top-level windows.
struct ShowCounter : QObject {
    int shows = 0;
    // A filter on the application object sees the events of all the objects in its thread, so
    // windows made later are counted without being registered.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Child widgets get show events as well when their window appears; isWindow leaves them
        // out, so one popup counts as one.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            ++shows;
        // False lets the event go on to its receiver, so counting does not change what is shown.
        return false;
    }
};

TEST_F(GlancioDlgTest, StartsHiddenWithoutEverShowingAndAddsTheTrayIcon)
{
    // In place before the run starts, so that even a show undone at once would be counted.
    ShowCounter counter;
    run([&] {
        EXPECT_EQ(counter.shows, 0) << "the first show is undone before it reaches the screen";
        EXPECT_FALSE(visible());
        ASSERT_EQ(fake.tray.Icons().size(), 1u);
        EXPECT_EQ(fake.tray.Icons()[0].uID, 99u);
        EXPECT_EQ(fake.tray.Icons()[0].szTip, "Glancio Book");
        EXPECT_FALSE(fake.tray.Icons()[0].hIcon.isNull());
        EXPECT_EQ(probe.window()->windowTitle(), QStringLiteral("Glancio Book"));
        clickTray();
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000)) << "later shows go through";
        // One in total: the click's show, with nothing from the start of the run.
        EXPECT_EQ(counter.shows, 1);
    });
}

TEST_F(GlancioDlgTest, LeftClickShowsThePopupAtTheCornerWithTheCounter)
{
    run([&] {
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.window()->pos(), corner());
        EXPECT_TRUE(probe.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        // The two words written in SetUp.
        EXPECT_EQ(probe.count(), "- 2 -");
        EXPECT_EQ(probe.shownText(IDC_COUNT), "- 2 -");
        EXPECT_EQ(probe.shownText(IDC_WORD), "") << "no word before any lookup";
    });
}

TEST_F(GlancioDlgTest, HidesWhenDeactivatedOrClosedAndComesBackToTheCorner)
{
    run([&] {
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // Sent by hand, since offscreen there is no other program that could take the focus.
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 2000));

        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // Without this move the popup would still be in the corner, and the last check could not
        // tell that it is placed anew for each show.
        probe.window()->move(10, 10); // dragged away
        dlg.SendMessage(WM_CLOSE, 0, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 2000));
        EXPECT_TRUE(dlg.IsWindow()) << "closing hides, it does not destroy";

        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.window()->pos(), corner());
    });
}

TEST_F(GlancioDlgTest, ShapeAndColours)
{
    run([&] {
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // Points are in window coordinates. The first and the last two pairs test the cut on both
        // sides: (131, 20) belongs to the book, while (129, 8), a little higher, falls in the
        // notch.
        const QRegion mask = probe.window()->mask();
        EXPECT_TRUE(mask.contains(QPoint(60, 60)));
        EXPECT_FALSE(mask.contains(QPoint(1, 1)));
        EXPECT_FALSE(mask.contains(QPoint(266, 160)));
        EXPECT_TRUE(mask.contains(QPoint(131, 20)));
        EXPECT_FALSE(mask.contains(QPoint(129, 8))) << "the notch between the pages";

        // Renders the widget into an image without needing a real screen, so the page colour is
        // read from what is painted.
        const QImage image = probe.window()->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(60, 60)), QColor(255, 255, 128));
        const QPalette counter = probe.item(IDC_COUNT)->palette();
        EXPECT_EQ(counter.color(QPalette::WindowText), QColor(192, 192, 192));
        EXPECT_EQ(probe.item(IDC_WORD)->palette().color(QPalette::WindowText), QColor(Qt::black));
        // A text field paints its background with the Base role, so the page colour is looked for
        // there and not under WindowText.
        EXPECT_EQ(probe.item(IDC_TRANSLATION)->palette().color(QPalette::Base), QColor(255, 255, 128));
        EXPECT_EQ(probe.item(IDC_ADD)->size(), QSize(23, 23));
        EXPECT_EQ(probe.item(IDC_ADD)->toolTip(), QStringLiteral("Insert word"));
    });
}

// A key in the translation field ends the popup's loop with its result.
struct EndKey {
    const char* name;
    Qt::Key key;
    int result;
};

// Found by GoogleTest through the row's namespace, so failures show the name instead of raw bytes.
void PrintTo(const EndKey& row, std::ostream* os) { *os << row.name; }

class GlancioDlgEndKeyTest : public GlancioDlgTest, public testing::WithParamInterface<EndKey> {};

TEST_P(GlancioDlgEndKeyTest, KeyInTheTranslationFieldEndsThePopup)
{
    EXPECT_EQ(run([&] {
                  clickTray();
                  ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
                  QWidget* field = probe.item(IDC_TRANSLATION);
                  // The key is sent to the field, not the window, so the test covers the path from
                  // the field to the dialog's ending.
                  field->setFocus();
                  QTest::keyClick(field, GetParam().key);
              }),
              GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Keys, GlancioDlgEndKeyTest,
                         testing::Values(EndKey{"EnterEndsWithOk", Qt::Key_Return, IDOK},
                                         EndKey{"EscCancels", Qt::Key_Escape, IDCANCEL}),
                         [](const testing::TestParamInfo<EndKey>& info) { return std::string(info.param.name); });

TEST_F(GlancioDlgTest, EnterKeepsATypedTranslationAndEndsAsBeforeWithoutOne)
{
    // A known word shown with its translation: nothing typed, nothing added.
    EXPECT_EQ(run([&] {
                  // The lookup itself fills the translation field. Enter must tell such text from
                  // a typed one, or each known word shown would be added again.
                  fake.clipboard.InjectText(QStringLiteral("cat"));
                  ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
                  probe.item(IDC_TRANSLATION)->setFocus();
                  QTest::keyClick(probe.item(IDC_TRANSLATION), Qt::Key_Return);
              }),
              IDOK);
    // Still the two words of SetUp, and no typed entry beside them.
    EXPECT_EQ(dlg.m_terms.GetCount(), 2);

    // A second popup with words and a modal run of its own, because the first one's run has ended.
    CGlancioDlg other;
    other.LoadTerms(path);
    GlancioDlgProbe otherProbe{other};
    // The same condition as in run, written out because run works on the fixture's popup.
    spytest::whenReady(&context, [&] { return other.IsModal() && !otherProbe.firstShow(); }, [&] {
        otherProbe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return otherProbe.window()->isVisible(); }, 2000));
        other.SetDlgItemText(IDC_TRANSLATION, "груша");
        otherProbe.item(IDC_TRANSLATION)->setFocus();
        // Ends the run itself, so no other ending is posted here.
        QTest::keyClick(otherProbe.item(IDC_TRANSLATION), Qt::Key_Return);
    });
    EXPECT_EQ(other.DoModal(), IDOK);
    CString stored;
    // The stored key has its first letter raised: "pear" is kept as "Pear". This checks memory
    // alone; the write at the end is the application's part.
    EXPECT_TRUE(other.m_terms.Lookup("Pear", stored)) << "the word typed is kept for the shutdown write";
    EXPECT_EQ(stored, "груша");
}

TEST_F(GlancioDlgTest, TranslationFieldGettingTheFocusSwitchesToRussian)
{
    run([&] {
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // Moves the focus elsewhere first. If the field already had it after the show, setting it
        // again would be no change and would request no layout.
        probe.item(IDC_WORD)->setFocus();
        probe.item(IDC_TRANSLATION)->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.keyboard.Requests().empty(); }, 2000));
        // 0x0419 is the Windows language identifier for Russian, and it stands in both halves of
        // the layout handle. The last request counts, as earlier focus changes may have made some
        // too.
        EXPECT_EQ(fake.keyboard.Requests().back(), 0x04190419u);
    });
}

TEST_F(GlancioDlgTest, AddWordModeCommandFlips)
{
    run([&] {
        EXPECT_FALSE(probe.addWordMode());
        probe.command(ID_ADD_WORD_MODE);
        EXPECT_TRUE(probe.addWordMode());
        probe.command(ID_ADD_WORD_MODE);
        EXPECT_FALSE(probe.addWordMode());
    });
}

TEST_F(GlancioDlgTest, ShutdownCommandEndsWithOk)
{
    // Without the command the run would end with 3, so IDOK can come just from it.
    EXPECT_EQ(run([&] { probe.command(ID_SHUTDOWN); }), IDOK);
}

// The tray menu: the check mark, the editor's item enabled only while its
// registered path names an existing file, and what the menu lists.
struct MenuState {
    QStringList texts;
    bool checked = false;
    bool editorEnabled = false;
    bool keepHistory = false;
    bool lookUpSelection = false;
};

MenuState openMenuAndClose(spytest::FakePlatform& fake, std::uintptr_t trayWindow)
{
    // Filled by the timer's lambda through a reference, which holds because the menu closes before
    // this function returns.
    MenuState state;
    // Read once the menu is up, inside its own event loop.
    QTimer check;
    // The click below does not return while the menu is open, so the reading has to be set up
    // beforehand. A short poll finds the menu whenever it comes up.
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, [&] {
        // Null until a popup is active, in which case the next tick tries again.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped before reading, so that one menu is not read twice.
            check.stop();
            const auto actions = menu->actions();
            for (QAction* a : actions)
                state.texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // The first item is the mode and the second the editor. value() gives null for a place
            // past the end, so a shorter menu leaves the flag false instead of reading outside the
            // list.
            state.checked = actions.value(0) && actions[0]->isChecked();
            state.editorEnabled = actions.value(1) && actions[1]->isEnabled();
            // Found by text and not by place; a missing item leaves its flag false.
            for (QAction* a : actions)
                if (a->text() == QStringLiteral("Keep History."))
                    state.keepHistory = a->isChecked();
                else if (a->text() == QStringLiteral("Look Up Selection."))
                    state.lookUpSelection = a->isChecked();
            // Ends the menu's loop, which lets the click below return.
            menu->close();
        }
    });
    check.start();
    fake.tray.SendMouseEvent(trayWindow, platform::TrayMouse::RButtonDown);
    return state;
}

TEST_F(GlancioDlgTest, TrayMenuShowsTheModeAndTheEditorOnlyWhenItExists)
{
    run([&] {
        // No editor registered: the store warns and the item is greyed.
        MenuState m = openMenuAndClose(fake, probe.trayWindow());
        EXPECT_EQ(m.texts, QStringList({"Add Word Mode.", "Go to Dictionary...", "Look Up Selection.", "Keep History.", "-",
                                        "Shutdown Glancio."}));
        EXPECT_FALSE(m.checked);
        EXPECT_FALSE(m.editorEnabled);
        // One warning, for the editor's missing registration. The count stays at 1 to the end of
        // the test, so a registered path without a file greys the item but says nothing.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("App Paths\\Dictionary"), CString::npos);

        // Registered, but no file there.
        const CString editor = (test::dataHome() + QStringLiteral("/dictionary-editor")).toStdString();
        spytest::writeSettings(path, editor);
        // Flips the mode on, so that the same menu shows the check mark while the editor is still
        // greyed.
        probe.command(ID_ADD_WORD_MODE);
        m = openMenuAndClose(fake, probe.trayWindow());
        EXPECT_TRUE(m.checked);
        EXPECT_FALSE(m.editorEnabled);

        // The file exists now: checked afresh each time.
        QFile f(QString::fromStdString(editor));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        m = openMenuAndClose(fake, probe.trayWindow());
        EXPECT_TRUE(m.editorEnabled);
        EXPECT_EQ(boxes.shown().size(), 1u);
    });
}

// ---- clipboard lookup and adding ------------------------------------------

TEST_F(GlancioDlgTest, KnownWordShowsThePopupInEitherMode)
{
    run([&] {
        // The line break is stripped and the first letter raised before the lookup: "apple\r\n"
        // finds "Apple".
        fake.clipboard.InjectText(QStringLiteral("apple\r\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.word(), "Apple");
        EXPECT_EQ(probe.translation(), "яблоко");
        EXPECT_EQ(probe.shownText(IDC_WORD), "Apple");
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "яблоко");
        EXPECT_EQ(probe.window()->pos(), corner());

        // Hidden again first; with the popup still up, the next wait would pass at once and prove
        // nothing about "cat".
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        probe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("cat"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.translation(), "кот");
    });
}

// A copy that arrives as the spy starts, before its modal run first goes idle
// (the moment the run's own show is undone), still pops up, once and at the
// corner, and the run's own show never appears.
TEST_F(GlancioDlgTest, CopyArrivingBeforeTheModalRunSettlesStillPopsUp)
{
    ShowCounter counter;
    // Queued before DoModal, so it runs when the modal loop first handles events, ahead of the
    // idle moment at which the run's own show is undone.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            ASSERT_TRUE(probe.firstShow()) << "the copy comes before the run's own show";
            fake.clipboard.InjectText(QStringLiteral("apple"));
            EXPECT_TRUE(visible()) << "the copy's show is not taken for the run's and undone";
        },
        Qt::QueuedConnection);
    // Waits for IsModal alone, unlike run: the early copy is already on screen, and the test must
    // look at it whatever has become of the first-show flag.
    spytest::whenReady(&context, [this] { return dlg.IsModal(); }, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000)) << "the early copy popped up";
        EXPECT_EQ(probe.word(), "Apple");
        EXPECT_EQ(probe.window()->pos(), corner());
        EXPECT_EQ(counter.shows, 1) << "the modal run's own show is not added";
        // From here on the popup behaves as after a normal start: it hides when deactivated and
        // the next copy brings it back.
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        EXPECT_FALSE(visible());
        fake.clipboard.InjectText(QStringLiteral("cat"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000)) << "the next copy pops up too";
        QTimer::singleShot(0, &context, [this] { dlg.EndDialog(3); });
    });
    dlg.DoModal();
}

TEST_F(GlancioDlgTest, ALookupShowsWithoutActivatingAndHidesOnAPressOrActivationElsewhere)
{
    run([&] {
        fake.clipboard.InjectText(QStringLiteral("apple"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // A copy is made while the user works in another window, so the popup must appear without
        // taking the focus from it.
        EXPECT_TRUE(probe.window()->testAttribute(Qt::WA_ShowWithoutActivating));
        // Read once the popup exists. Adding 1 below gives an identifier that is not the popup's
        // and so stands for a window of another program.
        const quintptr own = probe.window()->winId();

        // Presses on the spy's own windows (popup, tray icon, menu) keep it.
        fake.desktop.InjectButtonPress(own);
        fake.desktop.InjectActiveWindow(own);
        EXPECT_TRUE(visible());
        fake.desktop.InjectButtonPress(own + 1);
        EXPECT_FALSE(visible()) << "a press outside hides it";

        fake.clipboard.InjectText(QStringLiteral("cat"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        // Zero means that no window is active, which counts as activity elsewhere.
        fake.desktop.InjectActiveWindow(0);
        EXPECT_FALSE(visible()) << "the focus going to no window hides it";

        // A tray click is input to the spy: it shows the popup activated.
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_FALSE(probe.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    });
}

TEST_F(GlancioDlgTest, AnActivityChangeMadeBeforeTheShowAndToldAfterItLeavesThePopupUp)
{
    run([&] {
        // The focus left for no window just before the copy; the move is told
        // once it has settled, after the popup is up.
        const auto beforeCopy = std::chrono::steady_clock::now();
        fake.clipboard.InjectText(QStringLiteral("apple"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        const quintptr other = probe.window()->winId() + 1;
        // Both kinds of change that would otherwise hide the popup: the focus going to no window,
        // and to a foreign one.
        for (const quintptr window : {quintptr(0), other}) {
            fake.desktop.InjectActiveWindow(window, beforeCopy);
            EXPECT_TRUE(visible()) << "a change before the show, to window " << window;
        }

        fake.desktop.InjectActiveWindow(0, std::chrono::steady_clock::now());
        EXPECT_FALSE(visible()) << "a move after the show hides it";
    });
}

TEST_F(GlancioDlgTest, TheCornerKeepsTheWholeBookAboveTheWorkAreasBottom)
{
    // Set before the run, so that the popup is placed with this height instead of the 19 pixels
    // that corner() assumes.
    fake.frame.SetCaptionHeight(27);
    run([&] {
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect's right() and bottom() are the last pixels inside, so 1 is added to get the edges.
        EXPECT_EQ(probe.window()->pos(), QPoint(area.right() + 1 - 280, area.bottom() + 1 - 27 - 150));
        // With a work area ending at 600, the top is 600 - 27 - 150 = 423, and 423 + 161 = 584
        // stays above the edge.
        EXPECT_LE(probe.window()->pos().y() + 161, area.bottom() + 1);
    });
}

TEST_F(GlancioDlgTest, ShowsTheDictionarysOwnWordAndOffersAnUnknownOneCleaned)
{
    run([&] {
        // Case and surrounding punctuation do not matter to the lookup, and the popup shows the
        // key as the dictionary has it, not as it was copied.
        fake.clipboard.InjectText(QStringLiteral("(APPLE),"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.shownText(IDC_WORD), "Apple");
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "яблоко");
        // An add while it is shown writes to the term found.
        dlg.SetDlgItemText(IDC_TRANSLATION, "яблочко");
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        // Still two words: the new translation went to "Apple", and no second entry such as
        // "APPLE" came up beside it.
        EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблочко"}, {"Cat", "кот"}}));

        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        probe.command(ID_ADD_WORD_MODE);
        // No entry matches, so the word is offered without its quotes and full stop and with its
        // first letter raised.
        fake.clipboard.InjectText(QStringLiteral("«pear»."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.shownText(IDC_WORD), "Pear");
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "");
    });
}

TEST_F(GlancioDlgTest, UnknownWordFillsTheHiddenFieldsAndShowsOnlyInAddWordMode)
{
    run([&] {
        fake.clipboard.InjectText(QStringLiteral("pear"));
        // The popup stays hidden here, so the wait is on the word; that is the sign that the
        // lookup has been done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.word() == "Pear"; }, 2000)) << "the lookup ran";
        EXPECT_FALSE(visible());
        EXPECT_EQ(probe.word(), "Pear");
        EXPECT_EQ(probe.shownText(IDC_WORD), "Pear") << "the hidden fields are updated";
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "");

        // A left click shows that word, ready to be added.
        clickTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.shownText(IDC_WORD), "Pear");
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);

        probe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("plum"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.shownText(IDC_WORD), "Plum");
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "");
    });
}

TEST_F(GlancioDlgTest, AddWordModeSuggestsATranslationFromTheInstalledDictionaries)
{
    QTemporaryDir dir;
    const QString dictionary = dir.path() + "/test-eng-rus";
    // Written in the dictd form, with an article for each headword. The check stops the test if
    // nothing was produced.
    ASSERT_FALSE(test::WriteDictdDictionary(dictionary, {{"pear", "pear /peə/\n1. груша\n2. грушевое дерево\n"}, {"house", "house\nдом\n"}})
                     .text.empty());
    // Set before the run, so that the first copy already meets this dictionary alone.
    probe.suggestFrom(dictionary);
    run([&] {
        // Outside add-word mode the hidden fields stay as they were.
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.word() == "Pear"; }, 2000));
        EXPECT_EQ(probe.translation(), "");

        probe.command(ID_ADD_WORD_MODE);
        // The word is "Pear" as before, so waiting for it would pass at once. The show is the sign
        // that this second lookup ran.
        fake.clipboard.InjectText(QStringLiteral("pear,"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        EXPECT_EQ(probe.shownText(IDC_WORD), "Pear");
        // From the article "pear /peə/, 1. груша, 2. грушевое дерево" the field gets the first
        // sense alone, without its number or the pronunciation.
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "груша");
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}, {"Pear", "груша"}}));

        // Through an English stem once Hunspell is there; nothing for a word no dictionary has.
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.stemmerLoaded(); }, 5000));
        fake.clipboard.InjectText(QStringLiteral("houses"));
        // The popup is still up from the add, so visibility says nothing and the word is waited
        // for instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.word() == "Houses"; }, 2000));
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "дом");
        fake.clipboard.InjectText(QStringLiteral("plum"));
        // The field must also be emptied, or the "дом" of the copy before would stand beside
        // "Plum".
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.word() == "Plum"; }, 2000));
        EXPECT_EQ(probe.shownText(IDC_TRANSLATION), "");
    });
}

TEST_F(GlancioDlgTest, LookupsOfWordsAreKeptInTheHistoryUntilSwitchedOff)
{
    // The history is a file that outlasts a run, so entries of earlier tests would spoil the
    // comparison.
    QFile::remove(LookupHistory::DefaultPath());
    run([&] {
        // Waits for the word, since the popup may be up or hidden. Each text must give a word
        // other than the last one, or the wait would pass before the lookup.
        const auto copy = [&](const QString& text, const CString& word) {
            fake.clipboard.InjectText(text);
            return QTest::qWaitFor([&] { return probe.word() == word; }, 2000);
        };
        ASSERT_TRUE(copy(QStringLiteral("apple"), "Apple"));
        ASSERT_TRUE(copy(QStringLiteral("pear"), "Pear"));
        ASSERT_TRUE(copy(QStringLiteral("«cat»,"), "Cat"));
        // The end's full stop is cut while the inner commas stay. The text is looked up like the
        // others, but a whole sentence is not recorded.
        ASSERT_TRUE(copy(QStringLiteral("This long sentence, copied from a letter, is private."),
                         "This long sentence, copied from a letter, is private"));
        // Looked up as well, yet left out of the history, as the list below shows.
        ASSERT_TRUE(copy(QStringLiteral("hunter2"), "Hunter2"));
        std::vector<std::tuple<CString, bool, CString>> kept;
        for (const HistoryEntry& e : LookupHistory().Read())
            kept.emplace_back(e.word, e.found, e.rule);
        // Of five copies three are kept, in the order made. "Pear" is recorded although it was not
        // found, with an empty rule, and "Cat" carries the rule that removed its quotes and comma.
        EXPECT_EQ(kept, (std::vector<std::tuple<CString, bool, CString>>{
                            {"Apple", true, "exact"}, {"Pear", false, ""}, {"Cat", true, LookupRuleName(LookupRule::cleaned)}}));

        EXPECT_TRUE(openMenuAndClose(fake, probe.trayWindow()).keepHistory);
        probe.command(ID_KEEP_HISTORY);
        EXPECT_FALSE(openMenuAndClose(fake, probe.trayWindow()).keepHistory);
        // Neither 0 nor 1, so the 0 expected below must have come from the settings.
        DWORD stored = 7;
        EXPECT_TRUE(theSettings.ReadDword("KeepHistory", &stored));
        EXPECT_EQ(stored, 0u);
        ASSERT_TRUE(copy(QStringLiteral("plum"), "Plum"));
        // "Cat" was recorded earlier while the history was on, so here the switch alone keeps it
        // out.
        ASSERT_TRUE(copy(QStringLiteral("cat"), "Cat"));
        EXPECT_EQ(LookupHistory().Read().size(), kept.size()) << "nothing is recorded while it is off";
    });
}

TEST_F(GlancioDlgTest, LookUpSelectionIsOffUntilSwitchedOnAndKeptInTheSettings)
{
    run([&] {
        EXPECT_FALSE(openMenuAndClose(fake, probe.trayWindow()).lookUpSelection);
        // No wait is needed before checking that nothing appeared, because the injected text has
        // been dealt with when the call returns.
        fake.selection.InjectText(QStringLiteral("apple")); // handled at once
        EXPECT_FALSE(visible()) << "off: a selection is not looked up";
        for (const CString& text : boxes.texts())
            EXPECT_EQ(text.find("LookUpSelection"), CString::npos) << "the value's absence is no warning";

        // Takes effect at once and is also stored, so the value is read back from the settings and
        // not from the popup.
        probe.command(ID_LOOK_UP_SELECTION);
        EXPECT_TRUE(openMenuAndClose(fake, probe.trayWindow()).lookUpSelection);
        DWORD stored = 7;
        EXPECT_TRUE(theSettings.ReadDword("LookUpSelection", &stored));
        EXPECT_EQ(stored, 1u);
        fake.selection.InjectText(QStringLiteral("(apple)"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000)) << "on: looked up by the same rules";
        EXPECT_EQ(probe.shownText(IDC_WORD), "Apple");
    });
    // The next start reads it back.
    CGlancioDlg next;
    GlancioDlgProbe nextProbe{next};
    spytest::whenReady(&context, [&] { return next.IsModal() && !nextProbe.firstShow(); }, [&] {
        EXPECT_TRUE(openMenuAndClose(fake, nextProbe.trayWindow()).lookUpSelection);
        // This run is ended here and not by run, so DoModal below returns.
        next.EndDialog(IDCANCEL);
    });
    next.DoModal();
}

TEST_F(GlancioDlgTest, HistoryKeptOffAtTheLastRunStaysOffAndAbsentMeansOnWithoutAWarning)
{
    QFile::remove(LookupHistory::DefaultPath());
    run([&] { EXPECT_TRUE(openMenuAndClose(fake, probe.trayWindow()).keepHistory); });
    for (const test::ShownMessageBox& box : boxes.shown())
        EXPECT_EQ(box.text.find("KeepHistory"), CString::npos) << box.text;

    // Puts the settings in the state that an earlier run with the history switched off leaves; the
    // second popup has to read it when it starts.
    ASSERT_TRUE(theSettings.WriteDword("KeepHistory", 0));
    CGlancioDlg second;
    GlancioDlgProbe secondProbe{second};
    second.LoadTerms(path);
    spytest::whenReady(&context, [&] { return second.IsModal(); }, [&] {
        EXPECT_FALSE(openMenuAndClose(fake, secondProbe.trayWindow()).keepHistory);
        fake.clipboard.InjectText(QStringLiteral("apple"));
        // The lookup goes on working and finds the word, so an empty history afterwards is due to
        // the setting and not to a copy that went unheard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return secondProbe.word() == "Apple"; }, 2000));
        second.EndDialog(IDCANCEL);
    });
    second.DoModal();
    EXPECT_TRUE(LookupHistory().Read().empty());
}

TEST_F(GlancioDlgTest, TextWithoutAKeyChangesNothing)
{
    run([&] {
        fake.clipboard.InjectText(QStringLiteral("apple"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        // Add-word mode shows unknown words too, so it is the stricter place to prove that blank
        // text shows nothing.
        probe.command(ID_ADD_WORD_MODE);
        // Made after the popup was hidden, so the show for "apple" is not among those counted.
        ShowCounter counter;
        // Nothing is left of this once the white space is gone, so there is no key to look up,
        // just as with the empty text that follows.
        fake.clipboard.InjectText(QStringLiteral(" \t\r\n"));
        fake.clipboard.InjectText(QString());
        // Each copy reaches the popup as it is made.
        EXPECT_FALSE(visible());
        EXPECT_EQ(probe.word(), "Apple");
        EXPECT_EQ(probe.translation(), "яблоко");
        // A word copied after them shows: they went by and showed nothing.
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible() && probe.shownText(IDC_WORD) == "Pear"; }, 2000));
        EXPECT_EQ(counter.shows, 1) << "only the word's copy showed the popup";
    });
}

TEST_F(GlancioDlgTest, AddingWritesTheFileAtOnceAndKeepsThePopupShown)
{
    run([&] {
        probe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        dlg.SetDlgItemText(IDC_TRANSLATION, "груша");
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        // Read while the popup is still running, so it was the click that wrote the file and not
        // the end of the run.
        EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}, {"Pear", "груша"}}));
        EXPECT_TRUE(visible()) << "the popup stays shown with the term just added";
        EXPECT_EQ(probe.shownText(IDC_WORD), "Pear");
        // A successful add clears the stored word and translation but leaves the controls as they
        // are. The second click below therefore works from what is shown.
        EXPECT_EQ(probe.word(), "");
        EXPECT_EQ(probe.translation(), "");

        // Adding again adds the same term again and rewrites the file.
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        // The key is the same, so the entry is replaced: Apple, Cat and Pear remain three.
        EXPECT_EQ(spytest::readDictionary(path).size(), 3u);
    });
}

TEST_F(GlancioDlgTest, AddingToAKnownWordReplacesItsTranslation)
{
    run([&] {
        fake.clipboard.InjectText(QStringLiteral("cat"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        dlg.SetDlgItemText(IDC_TRANSLATION, "кошка");
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        // Looked up by key, so it also fails if the entry for "Cat" is gone.
        EXPECT_EQ(spytest::readDictionary(path).at("Cat"), "кошка");
    });
}

TEST_F(GlancioDlgTest, EmptyTranslationAddsNothing)
{
    const QByteArray before = spytest::fileBytes(path);
    run([&] {
        probe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        EXPECT_TRUE(visible());
        // The word is kept, unlike after a successful add, so a translation can still be typed for
        // it.
        EXPECT_EQ(probe.word(), "Pear");
    });
    // Compared as bytes after the run. Ending with 3 brings in no shutdown write, so a difference
    // could come just from the click.
    EXPECT_EQ(spytest::fileBytes(path), before);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(GlancioDlgTest, FileDeletedAfterStartHidesKeepsTheTermAndSaysSoOnce)
{
    run([&] {
        QFile::remove(QString::fromStdString(path));
        probe.command(ID_ADD_WORD_MODE);
        // Two words, because the first failure is reported and the second has to stay silent.
        for (const char* word : {"pear", "plum"}) {
            fake.clipboard.InjectText(QString::fromLatin1(word));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
            dlg.SetDlgItemText(IDC_TRANSLATION, "фрукт");
            QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
            // A failed write hides the popup, while a successful one leaves it up. This also makes
            // the wait for the next word's show a real one.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 2000));
            EXPECT_EQ(probe.shownText(IDC_WORD), "");
        }
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "a deleted file is not recreated";
        CString stored;
        // Both words stay in memory although neither reached the file, the second one included,
        // for which no message was shown.
        EXPECT_TRUE(dlg.m_terms.Lookup("Pear", stored));
        EXPECT_TRUE(dlg.m_terms.Lookup("Plum", stored));
        ASSERT_EQ(boxes.shown().size(), 1u) << "told once, not for every word";
        const CString& text = boxes.shown()[0].text;
        EXPECT_NE(text.find("\"Pear\" was not written"), CString::npos) << text;
        EXPECT_NE(text.find("does not exist"), CString::npos) << text;
    });
}

TEST_F(GlancioDlgTest, AddingKeepsWhatTheEditorSavedMeanwhile)
{
    run([&] {
        // The editor saves a word of its own while the spy runs.
        spytest::writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}, {"Dog", "собака"}});
        probe.command(ID_ADD_WORD_MODE);
        fake.clipboard.InjectText(QStringLiteral("pear"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 2000));
        dlg.SetDlgItemText(IDC_TRANSLATION, "груша");
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        // The popup loaded two words and added a third. "Dog" was in the file alone, so the add
        // must have merged its word into the file's present contents instead of writing its own
        // map over them.
        EXPECT_EQ(spytest::readDictionary(path),
                  (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}, {"Dog", "собака"}, {"Pear", "груша"}}));
    });
}

TEST_F(GlancioDlgTest, HugeTextIsLookedUpWholeAndShownShortened)
{
    // Begins with a capital, as the lookup raises the first letter and would otherwise miss the
    // key. Its length is 5 + 10,485,760 = 10,485,765 characters.
    const std::string huge = "Long " + std::string(10 * 1024 * 1024, 'x');
    // Added in memory alone; the dictionary file still holds the two words of SetUp.
    dlg.m_terms.SetAt(huge, "длинное");
    run([&] {
        fake.clipboard.InjectText(QString::fromStdString(huge));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 5000));
        EXPECT_EQ(probe.word().size(), huge.size());
        EXPECT_EQ(probe.translation(), "длинное");
        // The label gets a shortened text, while word() above still has each character.
        EXPECT_LT(probe.shownText(IDC_WORD).size(), 1000u);
        // Adding with the field unchanged keeps the whole key.
        dlg.SetDlgItemText(IDC_TRANSLATION, "очень длинное");
        // The label no longer holds the whole key, so the add has to take it from the word kept by
        // the lookup.
        QTest::mouseClick(probe.item(IDC_ADD), Qt::LeftButton, {}, QPoint(11, 11));
        CString stored;
        EXPECT_TRUE(dlg.m_terms.Lookup(huge, stored));
        EXPECT_EQ(stored, "очень длинное");
        // Two words from the file and the huge one. Had the shortened text been used as the key,
        // there would be four.
        EXPECT_EQ(dlg.m_terms.GetCount(), 3);
    });
}

} // namespace
