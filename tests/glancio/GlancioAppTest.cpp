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

namespace {

using spytest::Terms;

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
        auto popup = [this] { return dynamic_cast<CGlancioDlg*>(app.m_pMainWnd); };
        spytest::whenReady(&context, [popup] { return popup() && popup()->IsModal(); }, [&, popup] {
            ran = true;
            CGlancioDlg* dlg = popup();
            if (end)
                end(*dlg);
            QTimer::singleShot(0, &context, [popup] {
                if (popup() && popup()->IsModal())
                    popup()->EndDialog(IDCANCEL);
            });
        });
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
    spytest::writeSettings(std::nullopt);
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
    EXPECT_TRUE(fake.tray.Calls().empty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFile::exists(test::dataHome() + QStringLiteral("/none.dic")));
}

TEST_F(GlancioAppTest, LoadsTheDictionaryAndRewritesItOnShutdown)
{
    const CString path = spytest::writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}});
    spytest::writeSettings(path);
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
        spytest::writeDictionary({{"Apple", "яблоко"}, {"Dog", "собака"}});
        shutdown(dlg);
    }));
    EXPECT_EQ(spytest::readDictionary(path), (Terms{{"Apple", "яблоко"}, {"Dog", "собака"}}));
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

INSTANTIATE_TEST_SUITE_P(Files, GlancioAppDamagedTest, testing::Values(
    DamagedCase{"empty", QByteArray()},
    DamagedCase{"countOnly", QByteArray("\x01", 1)},
    DamagedCase{"cutInsideAKey", QByteArray("\x02\x00\x03""ca", 5)},
    DamagedCase{"hugeLength", QByteArray("\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9)}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

} // namespace
