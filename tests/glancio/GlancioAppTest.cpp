// The spy's start-up and shutdown: which settings and files make it run,
// end at once, write or leave the dictionary alone.
#include "GlancioApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GlancioDlg.h"
#include "MessageBoxRecorder.h"
#include "SpyTestSupport.h"
#include "TestEnvironment.h"
#include "core/File.h"
#include "platform/dummy/DummyClipboard.h"

namespace {

using spytest::Terms;

// Gives 0 when stat fails. Two different numbers for one path mean that a new file took the old
// one's place, which a comparison of equal contents could not show.
ino_t inodeOf(const CString& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class GlancioAppTest : public testing::Test {
protected:
    // Runs the start-up routine; end decides how the popup's modal run ends
    // (nullptr: it must never run). Returns whether the popup ran.
    bool runSpy(const std::function<void(CGlancioDlg&)>& end)
    {
        bool ran = false;
        QObject context; // the wait ends with this call
        // Looked up afresh at each use: the main window is null before the popup exists and again
        // after the run, and the cast then gives null, which the wait takes as not ready.
        auto popup = [this] { return dynamic_cast<CGlancioDlg*>(app.m_pMainWnd); };
        spytest::whenReady(&context, [popup] { return popup() && popup()->IsModal(); }, [&, popup] {
            ran = true;
            CGlancioDlg* dlg = popup();
            // With nullptr the popup is still closed below, so an unexpected run shows as a true
            // result instead of a hang.
            if (end)
                end(*dlg);
            // Posted, so it comes after end has returned. If end left the popup running, this
            // cancels it; otherwise the check finds no modal popup and does nothing.
            QTimer::singleShot(0, &context, [popup] {
                if (popup() && popup()->IsModal())
                    popup()->EndDialog(IDCANCEL);
            });
        });
        // Blocks while the popup is modal, so the step above runs inside this call. FALSE is
        // expected on each path, whether the popup ran or the start was given up.
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        // The end of the main window asked the event loop to quit; let that
        // happen here so the next test's loops run.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        return ran;
    }

    static void shutdown(CGlancioDlg& dlg) { dlg.SendMessage(WM_COMMAND, 32771, 0); }
    static void cancel(CGlancioDlg& dlg) { dlg.EndDialog(IDCANCEL); }

    CGlancioApp app;
    spytest::FakePlatform fake;
    test::MessageBoxRecorder boxes; // after the application, which installs its own sink
};

TEST_F(GlancioAppTest, MissingValueWarnsOnceRunsEmptyAndWritesNothing)
{
    // No value at all, which warns; an empty string, as in the next test, is a value and starts
    // just as empty but silently.
    spytest::writeSettings(std::nullopt);
    // No real count, so a later 0 proves that the step ran and read it.
    int count = -1;
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        count = dlg.m_terms.GetCount();
        shutdown(dlg);
    }));
    EXPECT_EQ(count, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("DefaultDocument"), CString::npos);
    EXPECT_TRUE(fake.tray.Icons().empty()) << "the icon left with the popup";
}

TEST_F(GlancioAppTest, EmptyValueRunsWithoutWarning)
{
    spytest::writeSettings(CString());
    EXPECT_TRUE(runSpy(shutdown));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(GlancioAppTest, MissingFileEndsAtOnceWithoutIconOrMessage)
{
    spytest::writeSettings((test::dataHome() + QStringLiteral("/none.dic")).toStdString());
    EXPECT_FALSE(runSpy(nullptr));
    // Calls rather than Icons: an icon added and taken away again would leave Icons empty but
    // still be among the calls.
    EXPECT_TRUE(fake.tray.Calls().empty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFile::exists(test::dataHome() + QStringLiteral("/none.dic")));
}

TEST_F(GlancioAppTest, LoadsTheDictionaryAndRewritesItOnShutdown)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}});
    spytest::writeSettings(path);
    // The words read back are the same as those loaded, so just the inode can tell that shutdown
    // wrote them.
    const ino_t before = inodeOf(path);
    int count = -1;
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        count = dlg.m_terms.GetCount();
        shutdown(dlg);
    }));
    EXPECT_EQ(count, 2);
    EXPECT_NE(inodeOf(path), before) << "written anew";
    EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}}));
}

TEST_F(GlancioAppTest, ShutdownWritesWordsChangedInMemory)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(path);
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        // Put straight into the map, past the add button, so nothing but the shutdown write can
        // bring it into the file.
        dlg.m_terms["Pear"] = "груша";
        shutdown(dlg);
    }));
    EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Pear", "груша"}}));
}

TEST_F(GlancioAppTest, CancelWritesNothingEvenAfterChanges)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(path);
    const QByteArray bytes = spytest::fileBytes(path);
    const ino_t before = inodeOf(path);
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        dlg.m_terms["Pear"] = "груша";
        cancel(dlg);
    }));
    EXPECT_EQ(spytest::fileBytes(path), bytes);
    EXPECT_EQ(inodeOf(path), before);
}

TEST_F(GlancioAppTest, FileDeletedWhileRunningIsNotRecreated)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(path);
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        // The words in memory came from this file and none was added, so nothing counts as
        // unwritten and no message is due at the end.
        QFile::remove(QString::fromStdString(path));
        shutdown(dlg);
    }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(GlancioAppTest, EditorsSavedWordsSurviveTheShutdownWrite)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(path);
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        // The spy loaded Apple alone. Writing its own map back as it stands would drop Dog, so the
        // shutdown write has to take in what the file holds by then.
        spytest::writeDictionary({{"Apple", "яблоко"}, {"Dog", "собака"}});
        shutdown(dlg);
    }));
    EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Dog", "собака"}}));
}

// Adds a word through the popup: add-word mode, a copy, a translation, the button.
void addWord(CGlancioDlg& dlg, const QString& word, const char* translation)
{
    // An unknown word shows the popup just in this mode. The command flips it, so a second call on
    // the same popup would switch it off again.
    dlg.SendMessage(WM_COMMAND, 32773, 0);
    platform::DummyClipboard& clipboard = static_cast<platform::DummyClipboard&>(platform::Clipboard::instance());
    clipboard.InjectText(word);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsWindowVisible(); }, 2000));
    dlg.SetDlgItemText(1000, translation);
    QTest::mouseClick(dlg.GetDlgItemWidget(1006), Qt::LeftButton, {}, QPoint(11, 11));
}

struct UnwrittenCase {
    const char* name;
    bool fileSet;   // "DefaultDocument" names a file (deleted while running) or is empty
    bool cancelled; // ended with Esc rather than "Shutdown Glancio."
    const char* failure;
    friend void PrintTo(const UnwrittenCase& c, std::ostream* os) { *os << c.name; }
};

class GlancioAppUnwrittenTest : public GlancioAppTest, public testing::WithParamInterface<UnwrittenCase> {};

TEST_P(GlancioAppUnwrittenTest, AFailedAddAndAnEndWithUnwrittenWordsSaySo)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(GetParam().fileSet ? path : CString());
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        // Done in each case; where no file is set, the message must name that reason and not the
        // missing file.
        QFile::remove(QString::fromStdString(path));
        addWord(dlg, QStringLiteral("pear"), "груша");
        // A failed ASSERT here leaves just the lambda, and runSpy then cancels the popup.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("\"Pear\" was not written"), CString::npos);
        EXPECT_NE(boxes.shown()[0].text.find(GetParam().failure), CString::npos) << boxes.shown()[0].text;
        GetParam().cancelled ? cancel(dlg) : shutdown(dlg);
    }));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(boxes.shown()[1].text.find("never written"), CString::npos);
    EXPECT_NE(boxes.shown()[1].text.find("\"Pear\""), CString::npos) << "the lost word is named";
}

// Each row is name, fileSet, cancelled, failure: fileGoneEsc, with true and true, names a file
// that is then deleted and ends by cancelling.
INSTANTIATE_TEST_SUITE_P(Ends, GlancioAppUnwrittenTest, testing::Values(
    UnwrittenCase{"noFileSetShutdown", false, false, "no dictionary file is set"},
    UnwrittenCase{"fileGoneShutdown", true, false, "does not exist"},
    UnwrittenCase{"fileGoneEsc", true, true, "does not exist"}),
    [](const testing::TestParamInfo<UnwrittenCase>& info) { return std::string(info.param.name); });

TEST_F(GlancioAppTest, AWordWrittenAtLastIsNotNamedAndEnterWritesATypedOne)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}});
    spytest::writeSettings(path);
    EXPECT_TRUE(runSpy([&](CGlancioDlg& dlg) {
        // Locked by the editor at this instant: kept, and written at shutdown.
        CFile lock;
        // While this handle is open the add cannot write. It is closed before the run ends, so the
        // shutdown write gets through.
        ASSERT_TRUE(lock.Open(path, CFile::modeRead));
        addWord(dlg, QStringLiteral("pear"), "груша");
        lock.Close();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("has it open at this moment"), CString::npos) << boxes.shown()[0].text;
        EXPECT_NE(boxes.shown()[0].text.find("writes it with the next word or when it shuts down"), CString::npos);

        // Makes sure the popup is hidden, so that the wait below sees the show caused by "plum".
        // Add-word mode is still on from addWord.
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        platform::DummyClipboard& clipboard = static_cast<platform::DummyClipboard&>(platform::Clipboard::instance());
        clipboard.InjectText(QStringLiteral("plum"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsWindowVisible(); }, 2000));
        dlg.SetDlgItemText(1000, "слива");
        dlg.GetDlgItemWidget(1000)->setFocus();
        // Enter keeps the typed word and ends the run with OK, and that ending writes both it and
        // the word still waiting.
        QTest::keyClick(dlg.GetDlgItemWidget(1000), Qt::Key_Return);
    }));
    EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Pear", "груша"}, {"Plum", "слива"}}));
    EXPECT_EQ(boxes.shown().size(), 1u) << "nothing is lost, nothing named";
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

class GlancioAppDamagedTest : public GlancioAppTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(GlancioAppDamagedTest, DamagedFileIsReportedOnceAndLeftUntouched)
{
    const CString path = (test::dataHome() + QStringLiteral("/damaged.dic")).toStdString();
    // Written raw, since the helper for dictionaries takes words and could not produce a broken
    // file.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().bytes);
    f.close();
    spytest::writeSettings(path);
    EXPECT_FALSE(runSpy(nullptr));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find(path), CString::npos) << "the message names the file";
    EXPECT_NE(boxes.shown()[0].text.find("damaged"), CString::npos);
    EXPECT_EQ(spytest::fileBytes(path), GetParam().bytes);
    EXPECT_TRUE(fake.tray.Calls().empty());
}

// The lengths are given because some arrays hold zero bytes, at which a plain string would stop.
// In cutInsideAKey the literal is split after \x03: a hex escape takes in all hex digits that
// follow, so it would otherwise swallow "ca".
INSTANTIATE_TEST_SUITE_P(Files, GlancioAppDamagedTest, testing::Values(
    DamagedCase{"empty", QByteArray()},
    DamagedCase{"countOnly", QByteArray("\x01", 1)},
    DamagedCase{"cutInsideAKey", QByteArray("\x02\x00\x03""ca", 5)},
    DamagedCase{"hugeLength", QByteArray("\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9)}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

} // namespace
