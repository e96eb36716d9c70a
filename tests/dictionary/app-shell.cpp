// The editor's start-up, document and main frame on the offscreen platform:
// the default-document cases, the term count, the Save state and its idle
// rule, the save prompt, new names, the shared save with the spy's words,
// the menu, help, the recent files, dropped files and the shell registration.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include "DictionaryApp.h"
#include "DictionaryDoc.h"
#include "DictionaryFile.h"
#include "DictionarySrchView.h"
#include "HeldFileLock.h"
#include "MainFrame.h"
#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app-editor-fixture.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyLockKeys.h"
#include "settings-store-fixture.h"
#include "window/CommandIds.h"
#include "window/FileDialog.h"
#include "window/ResourcePath.h"

// Kept outside the unnamed namespace below: inside it they would be private to this file and could
// not satisfy an extern declaration elsewhere.
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

// Gives a CString for the document and file calls below, while test::dataPath gives a QString.
// Inside this namespace the plain name finds this one first.
CString dataPath(const char* name) { return (test::dataHome() + "/" + name).toStdString(); }

// The keys are term0, term1 and so on up to terms - 1; tests that remove words rely on these
// names.
void writeDictionary(const CString& path, int terms)
{
    CMapStringToString map;
    for (int i = 0; i < terms; ++i)
        map["term" + std::to_string(i)] = "термин " + std::to_string(i);
    SaveTermFile(path, map);
}

// The file is truncated, so empty bytes leave a file of length zero. A failed open ends only this
// helper, not the calling test.
void writeBytes(const CString& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker text keeps a file that is gone or cannot be opened apart from an empty one, so
// before-and-after comparisons notice a deleted file.
QByteArray readBytes(const CString& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the event loop, waiting for events as the program does so that its
// idle-time updates run, until cond holds or the deadline passes.
bool runEventLoopUntil(const std::function<bool()>& cond, int deadlineMs = 5000)
{
    // Nothing is run when the condition already holds, so a caller that wants to see a change must
    // check the old value first.
    if (cond())
        return true;
    // exec() sleeps until an event comes, which is what lets the program reach its idle moment.
    QEventLoop loop;
    QTimer check; // wakes the loop, which then goes idle again
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (cond())
            loop.quit();
    });
    check.start();
    // The loop is the receiver of this timer, so when the condition is met early and the loop is
    // destroyed, the pending timeout goes with it.
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so a condition that came true just at the deadline counts, and a plain
    // timeout returns false.
    return cond();
}

class EditorTest : public test::EditorFixture {
protected:
    // Settings with DefaultDocument = value (none: no such value), then start-up.
    BOOL startWith(std::optional<CString> defaultDocument)
    {
        // The term font as the installation writes it; the view reads it when it fills its list.
        std::string values = "\"EnglishFontName\"=\"Arial\"\n"
                             "\"EnglishFontHeight\"=dword:fffffff3\n"
                             "\"EnglishFontColor\"=dword:00800000\n";
        // No value and an empty value are different cases: std::nullopt leaves the line out, while
        // an empty string writes DefaultDocument with nothing between the quotes.
        if (defaultDocument)
            values += "\"DefaultDocument\"=\"" + *defaultDocument + "\"\n";
        // The order matters: the settings text is written first, the store is rebuilt from it, and
        // only then does InitInstance read it.
        test::WriteSettings(values);
        test::RebuildSettingsStore();
        return app.InitInstance();
    }

    QString title() const { return frame()->GetSafeWidget()->windowTitle(); }
    CString countPane() const { return frame()->m_wndStatusBar.GetPaneText(3); }
    // index counts the entries of the menu bar from 0 (File, then View). Entry 2 is a plain
    // command, so its menu is null.
    QMenu* popup(int index) const { return frame()->GetMenu()->menuBar()->actions().at(index)->menu(); }
};

TEST_F(EditorTest, ReadableDefaultDocumentOpensTitledUnmodifiedWithItsCount)
{
    const CString path = dataPath("words.dic");
    writeDictionary(path, 125);
    // Created before the start, so that boxes shown during InitInstance are recorded too.
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(startWith(path));
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_NE(doc(), nullptr);
    EXPECT_EQ(doc()->m_terms.GetCount(), 125);
    EXPECT_FALSE(doc()->IsModified());
    EXPECT_EQ(doc()->GetPathName(), path);
    EXPECT_EQ(title(), QStringLiteral("words.dic - Словарь"));
    // The pane text begins with a space, and the comparisons in this file include it.
    EXPECT_EQ(countPane(), " 125 термин(ов)");
    EXPECT_TRUE(frame()->GetSafeWidget()->isVisible());
    EXPECT_FALSE(frame()->GetSafeWidget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame()->GetSafeWidget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(clipboard.EmptyCount(), 1) << "the clipboard is emptied when the frame is created";
    EXPECT_TRUE(frame()->GetSafeWidget()->acceptDrops());
}

TEST_F(EditorTest, StartWithoutADocumentToOpen)
{
    struct Row {
        const char* name;
        std::optional<CString> value;
        size_t boxes;
    };
    // Both rows end in the same untitled document; they differ only in whether a box tells the
    // user that the setting is absent.
    for (const Row& r : {Row{"empty value: automatic opening is off", CString(), 0}, Row{"no value at all", std::nullopt, 1}}) {
        SCOPED_TRACE(r.name);
        test::MessageBoxRecorder boxes;
        ASSERT_TRUE(startWith(r.value));
        ASSERT_EQ(boxes.shown().size(), r.boxes);
        if (r.boxes) {
            EXPECT_NE(boxes.shown()[0].text.find("DefaultDocument"), CString::npos) << boxes.shown()[0].text;
        }
        ASSERT_NE(doc(), nullptr);
        EXPECT_EQ(doc()->m_terms.GetCount(), 0);
        EXPECT_TRUE(doc()->GetPathName().empty());
        EXPECT_EQ(title(), QStringLiteral("Безымянный - Словарь"));
        EXPECT_EQ(countPane(), " 0 термин(ов)");
        // The same application object starts again in the next row, so the old frame has to go
        // first.
        app.m_pMainWnd->DestroyWindow();
    }
}

TEST_F(EditorTest, ZeroLengthDefaultDocumentOpensAsAnEmptyDictionary)
{
    const CString path = dataPath("empty.dic");
    writeBytes(path, {});
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(startWith(path));
    EXPECT_TRUE(boxes.shown().empty());
    // The path is kept, so this is a named document with no terms and not a new untitled one.
    EXPECT_EQ(doc()->GetPathName(), path);
    EXPECT_EQ(doc()->m_terms.GetCount(), 0);
    EXPECT_EQ(title(), QStringLiteral("empty.dic - Словарь"));
}

TEST_F(EditorTest, UnusableDefaultDocumentIsReportedOnceAndLeftUntouched)
{
    struct Row {
        const char* name;
        const char* reason;
    };
    const CString damaged = dataPath("damaged.dic");
    const CString locked = dataPath("locked.dic");
    const CString missing = dataPath("missing.dic");
    // The explicit length keeps the zero byte; taken as a plain C string the literal would end
    // after its first byte.
    writeBytes(damaged, QByteArray("\x05\x00\x03\x61", 4));
    writeDictionary(locked, 3);
    const CString folder = dataPath("folder.dic");
    const CString fifo = dataPath("fifo.dic");
    const CString linkToFifo = dataPath("link-to-fifo.dic");
    const CString device = dataPath("device.dic");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // Opening a FIFO for reading normally blocks until a writer comes, so a start that did not
    // check the file type first would hang here and not merely fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The kind of file has to be judged by the link's target, not by the link.
    ASSERT_TRUE(QFile::link(QString::fromStdString(fifo), QString::fromStdString(linkToFifo)));
    // /dev/null reads as zero bytes, so without a check of the file type it would pass for an
    // empty dictionary, which is a valid document.
    ASSERT_TRUE(QFile::link("/dev/null", QString::fromStdString(device)));
    // Taken before the loop to compare with the contents after all the failed starts.
    const QByteArray damagedBytes = readBytes(damaged);
    const QByteArray lockedBytes = readBytes(locked);
    for (const auto& [path, reason] : {std::pair{damaged, "файл повреждён"}, std::pair{locked, "файл занят другой программой"},
                                       std::pair{missing, "файл не найден"}, std::pair{folder, "это папка, а не файл"},
                                       std::pair{fifo, "это не обычный файл"}, std::pair{linkToFifo, "это не обычный файл"},
                                       std::pair{device, "это не обычный файл"}}) {
        SCOPED_TRACE(path);
        // Only the row with the locked file fills this. The file then stays open until the end of
        // the iteration, through the whole start, and is closed again before the final comparison.
        std::optional<CFile> otherProgram;
        if (path == locked)
            otherProgram.emplace(locked, CFile::modeRead);
        test::MessageBoxRecorder boxes;
        ASSERT_TRUE(startWith(path));
        ASSERT_EQ(boxes.shown().size(), 1u);
        // The box must name both the file and the reason; a reason alone would not tell the user
        // which setting to correct.
        EXPECT_NE(boxes.shown()[0].text.find(path), CString::npos) << boxes.shown()[0].text;
        EXPECT_NE(boxes.shown()[0].text.find(reason), CString::npos) << boxes.shown()[0].text;
        EXPECT_EQ(title(), QStringLiteral("Безымянный - Словарь"));
        EXPECT_EQ(doc()->m_terms.GetCount(), 0);
        EXPECT_FALSE(doc()->IsModified());
        EXPECT_EQ(clipboard.EmptyCount(), 2) << "one frame was made for the failed open, one for the new document";
        app.m_pMainWnd->DestroyWindow();
        // A fresh fake sets EmptyCount back to zero, so that each row expects 2; with the old one
        // the second row would see 4. This comes after the frame is destroyed, and the new object
        // is registered again.
        clipboard.~DummyClipboard();
        new (&clipboard) platform::DummyClipboard;
        platform::Clipboard::setInstance(&clipboard);
    }
    EXPECT_EQ(readBytes(damaged), damagedBytes);
    EXPECT_EQ(readBytes(locked), lockedBytes);
    // A failed start must not create the file it could not find.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST_F(EditorTest, FileGivenOnTheCommandLineOpensInsteadOfTheDefault)
{
    const CString def = dataPath("default.dic");
    const CString given = dataPath("given.dic");
    writeDictionary(def, 1);
    writeDictionary(given, 2);
    const std::string givenArg = given;
    char name[] = "dictionary";
    // argv takes writable, zero-terminated strings, so the path is copied into a vector with a
    // terminator added. The vector lives until the end of the test and so outlasts the start.
    std::vector<char> arg(givenArg.begin(), givenArg.end());
    arg.push_back('\0');
    char* argv[] = {name, arg.data()};
    // Replaces the command line from SetUp, which holds only the program name, and must come
    // before InitInstance.
    app.SetCommandLine(2, argv);
    ASSERT_TRUE(startWith(def));
    EXPECT_EQ(doc()->GetPathName(), given);
    EXPECT_EQ(doc()->m_terms.GetCount(), 2);
}

TEST_F(EditorTest, SaveIsEnabledOnlyWhileModifiedAndTheCountFollowsAtIdleWhileTheToolbarShows)
{
    const CString path = dataPath("words.dic");
    writeDictionary(path, 5);
    ASSERT_TRUE(startWith(path));
    QAction* saveButton = frame()->m_wndToolBar.ActionAt(2);
    // Confirms that button 2 is Save before its state is tested, so a reordered toolbar fails here
    // with a clear cause.
    ASSERT_EQ(CMenu::ActionId(saveButton), ID_FILE_SAVE);
    app.RunIdle();
    EXPECT_FALSE(saveButton->isEnabled());

    // The words are changed behind the view's back, so nothing but the idle update can bring the
    // new count to the pane.
    doc()->m_terms.RemoveKey("term0");
    doc()->SetModifiedFlag(TRUE);
    // No idle moment has run since the removal, so the old count is still there. This also shows
    // that the wait below starts from a condition that is not yet true.
    EXPECT_EQ(countPane(), " 5 термин(ов)");
    // The next idle moment, through the event loop.
    EXPECT_TRUE(runEventLoopUntil([&] { return countPane() == " 4 термин(ов)"; })) << countPane();
    EXPECT_TRUE(saveButton->isEnabled());

    // Toolbar hidden: idle time leaves the count; opening the File menu updates it.
    frame()->ExecuteCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame()->m_wndToolBar.IsWindowVisible());
    doc()->m_terms.RemoveKey("term1");
    app.RunIdle();
    EXPECT_EQ(countPane(), " 4 термин(ов)");
    // The signal stands for the user opening the menu; the handlers run at once and no popup is
    // shown.
    emit popup(0)->aboutToShow();
    EXPECT_EQ(countPane(), " 3 термин(ов)");
    EXPECT_TRUE(frame()->GetMenu()->FindAction(ID_FILE_SAVE)->isEnabled());

    // Saving clears the flag; the count keeps the saved count.
    ASSERT_TRUE(doc()->DoFileSave());
    EXPECT_FALSE(doc()->IsModified());
    emit popup(0)->aboutToShow();
    EXPECT_FALSE(frame()->GetMenu()->FindAction(ID_FILE_SAVE)->isEnabled());
    // The file still held five words when it was saved over. A count of 3 shows that saving does
    // not bring the two removed words back from the disk.
    EXPECT_EQ(countPane(), " 3 термин(ов)");
}

TEST_F(EditorTest, CtrlSDoesNothingWhileUnmodifiedAndSavesWhenModified)
{
    ASSERT_TRUE(startWith(CString()));
    QWidget* w = frame()->GetSafeWidget();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)); // keys reach the active window
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // An untitled document would need the file chooser for a save, so the absence of a request
    // proves that the key did nothing.
    EXPECT_TRUE(chooserRequests.empty()) << "an unmodified untitled document is not saved";

    doc()->m_terms["cat"] = "кошка";
    doc()->SetModifiedFlag(TRUE);
    // The answer has no extension, which the checks below need to see one added.
    chooserAnswer = dataPath("новый");
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_FALSE(chooserRequests[0].open);
    EXPECT_EQ(chooserRequests[0].initialPath, "Безымянный.DIC") << "a new name is proposed with the extension";
    ASSERT_FALSE(chooserRequests[0].filters.empty());
    EXPECT_EQ(chooserRequests[0].filters[0].first, "Словарь (*.dic)");
    const CString saved = dataPath("новый.DIC");
    EXPECT_EQ(doc()->GetPathName(), saved) << "a chosen name without extension gets .DIC";
    EXPECT_EQ(title(), QStringLiteral("новый.DIC - Словарь"));
    CMapStringToString back;
    // Read back from the disk, so the check does not rest on what the document holds in memory.
    LoadTermFile(saved, back);
    CString value;
    EXPECT_TRUE(back.Lookup("cat", value));
    EXPECT_EQ(value, "кошка");
}

TEST_F(EditorTest, NewAfterChangesAsksToSaveThenLeavesAnEmptyDictionary)
{
    const CString path = dataPath("words.dic");
    writeDictionary(path, 3);
    ASSERT_TRUE(startWith(path));
    doc()->m_terms["dog"] = "собака";
    doc()->SetModifiedFlag(TRUE);
    // Kept to compare the addresses after File, New.
    CDictionaryDoc* before = doc();
    {
        // The recorder answers each box with Cancel. The block ends its life before the next one
        // is made with the answer No.
        test::MessageBoxRecorder boxes(IDCANCEL);
        frame()->ExecuteCommand(ID_FILE_NEW);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Сохранить изменения в «words.dic»?");
        EXPECT_EQ(boxes.shown()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
        // Three words from the file and the unsaved "dog".
        EXPECT_EQ(doc()->m_terms.GetCount(), 4) << "Cancel keeps the document";
    }
    {
        test::MessageBoxRecorder boxes(IDNO);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame()->GetSafeWidget()));
        // The second attempt goes through Ctrl+N, so the shortcut is shown to reach the same
        // prompt as the command.
        QTest::keyClick(frame()->GetSafeWidget(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(boxes.shown().size(), 1u);
    }
    EXPECT_EQ(doc(), before) << "the single document is reused";
    EXPECT_EQ(doc()->m_terms.GetCount(), 0);
    EXPECT_FALSE(doc()->IsModified());
    EXPECT_EQ(title(), QStringLiteral("Безымянный - Словарь"));
    EXPECT_EQ(countPane(), " 0 термин(ов)");
    CMapStringToString onDisk;
    LoadTermFile(path, onDisk);
    // "dog" was dropped with the document, and the file still holds its first three words.
    EXPECT_EQ(onDisk.GetCount(), 3) << "No did not save";
}

TEST_F(EditorTest, SaveKeepsTheWordsTheSpyAddedMeanwhile)
{
    const CString path = dataPath("shared.dic");
    writeDictionary(path, 2);
    ASSERT_TRUE(startWith(path));
    // The spy writes a word into the same file.
    {
        CDictionaryFile spy;
        CMapStringToString spyTerms;
        // The spy goes through the load and save steps of CDictionaryFile, not a bare write. Its
        // object is gone at the end of this block, before the editor saves.
        spy.Load(path, spyTerms, CDictionaryFile::ZeroLength::damaged);
        spyTerms["spy"] = "шпион";
        spy.Save(path, spyTerms, CDictionaryFile::Missing::fail);
    }
    doc()->m_terms["editor"] = "редактор";
    doc()->SetModifiedFlag(TRUE);
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(doc()->DoFileSave());
    EXPECT_TRUE(boxes.shown().empty());
    CString value;
    EXPECT_TRUE(doc()->m_terms.Lookup("spy", value)) << "the document holds the spy's word";
    // Two first words, one from the spy and one from the editor. The save reads the file again and
    // merges, so neither side overwrites the other.
    EXPECT_EQ(doc()->m_terms.GetCount(), 4);
    EXPECT_EQ(countPane(), " 4 термин(ов)");
    CMapStringToString onDisk;
    LoadTermFile(path, onDisk);
    EXPECT_EQ(onDisk.GetCount(), 4);
}

// Files may grow to at most limit bytes while it lives (a full disk, also for root).
class FileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this class should live only around
    // the save it is meant to break.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write returns an error that the program can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is changed and the hard one is copied, so the destructor can raise
        // the soft limit again without special rights.
        rlimit r = m_old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does; in the other order a write in
        // between could still end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(EditorTest, FailedSaveSaysWhyAndLeavesTheOldFileWhole)
{
    const CString path = dataPath("words.dic");
    writeDictionary(path, 2);
    const QByteArray old = readBytes(path);
    ASSERT_TRUE(startWith(path));
    // Enough new words to make the file longer than the old one, so the save is sure to run into
    // the limit.
    for (int i = 0; i < 500; ++i)
        doc()->m_terms["new" + std::to_string(i)] = "новое";
    doc()->SetModifiedFlag(TRUE);
    test::MessageBoxRecorder boxes;
    {
        // The limit equals the size of the old file. The block ends right after the save, so the
        // test's own reads and output run without it.
        FileSizeLimit full(static_cast<rlim_t>(old.size()));
        EXPECT_FALSE(doc()->DoFileSave());
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find(path), CString::npos) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("Файл на диске остался прежним"), CString::npos) << boxes.shown()[0].text;
    // The words are still unsaved, so the flag must stay set for a later attempt and for the save
    // prompt.
    EXPECT_TRUE(doc()->IsModified());
    EXPECT_EQ(readBytes(path), old);
    const QStringList leftovers = QDir(test::dataHome()).entryList(QDir::Files);
    // words.dic is the only file listed in the data folder; folders are not part of this list.
    EXPECT_EQ(leftovers, QStringList{"words.dic"}) << "no temporary file is left behind";
}

TEST_F(EditorTest, MenuBarHoldsTheCommandsAndTheCheckedBars)
{
    ASSERT_TRUE(startWith(CString()));
    QMenuBar* bar = frame()->GetMenu()->menuBar();
    QStringList top;
    for (QAction* a : bar->actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"Файл", "Вид", "Установки...", "Помощь"}));
    EXPECT_EQ(bar->actions().at(2)->menu(), nullptr) << "a command right on the menu bar";
    EXPECT_EQ(CMenu::ActionId(bar->actions().at(2)), 32791u);
    QMenu* file = popup(0);
    // The states of the items are brought up to date when the menu is about to show, so the signal
    // must come before they are read.
    emit file->aboutToShow();
    QAction* recent = frame()->GetMenu()->FindAction(ID_FILE_MRU_FILE1);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("Recent File"));
    EXPECT_FALSE(recent->isEnabled()) << "the placeholder is grey while the list is empty";
    QMenu* view = popup(1);
    emit view->aboutToShow();
    EXPECT_FALSE(view->actions().at(0)->icon().isNull()) << "the check picture shows while the toolbar is visible";
    // The command toggles the bar, which was visible after the start, so now it is hidden and
    // loses its check picture.
    frame()->ExecuteCommand(ID_VIEW_STATUS_BAR);
    emit view->aboutToShow();
    EXPECT_TRUE(view->actions().at(1)->icon().isNull());
    EXPECT_FALSE(frame()->m_wndStatusBar.IsWindowVisible());
    EXPECT_EQ(frame()->GetMenu()->FindAction(ID_FILE_NEW)->statusTip(), QStringLiteral("Создать новый персональный словарь"));
    EXPECT_EQ(frame()->m_wndToolBar.ActionAt(0)->toolTip(), QStringLiteral("Новый"));
}

TEST_F(EditorTest, StatusBarPanesAndTheLockKeys)
{
    ASSERT_TRUE(startWith(CString()));
    CStatusBar& bar = frame()->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_CAPS);
    EXPECT_EQ(bar.GetItemID(3), 59143u);
    UINT id = 0, style = 0;
    int width = 0;
    // The results come back through the three variables, which are used again for pane 3 below.
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(width, 210);
    EXPECT_EQ(style, SBPS_NOBORDERS);
    bar.GetPaneInfo(3, id, style, width);
    EXPECT_EQ(width, 130);
    app.RunIdle();
    EXPECT_TRUE(bar.PaneLabel(1)->text().isEmpty());
    // The fake stands in for the keyboard, and the pane follows only at the next idle run.
    lockKeys.SetCapsLock(true);
    app.RunIdle();
    EXPECT_EQ(bar.PaneLabel(1)->text(), QStringLiteral("CAP"));
    // Only the pane of the pressed lock changes; the one beside it stays empty.
    EXPECT_TRUE(bar.PaneLabel(2)->text().isEmpty());
    EXPECT_EQ(bar.PaneLabel(0)->text(), QStringLiteral("Готово"));
}

// Runs a command by its key, cancels the modal window it opens and returns
// that window's title.
QString modalTitleAfter(QWidget* frameWidget, Qt::Key key)
{
    QString title;
    // Queued before the key is sent, because the key click does not return while the modal window
    // is open. The code then runs inside that window's event loop and closes it.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
        // If no window came up within three seconds, the title stays empty and the caller's
        // comparison fails instead of the test hanging.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            // A dialog is rejected, as with its Cancel button; any other kind of modal window is
            // simply closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    QTest::keyClick(frameWidget, key, Qt::ControlModifier);
    return title;
}

TEST_F(EditorTest, CtrlPOpensTheSettingsSheetLikeTheMenuBarCommand)
{
    ASSERT_TRUE(startWith(CString()));
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()->GetSafeWidget()));
    EXPECT_EQ(modalTitleAfter(frame()->GetSafeWidget(), Qt::Key_P), QStringLiteral("Установки Словаря"));
    // The sheet is really gone, so it cannot block the windows of later tests.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EditorTest, HelpOpensTheHelpFileAtItsContext)
{
    ASSERT_TRUE(startWith(CString()));
    frame()->ExecuteCommand(32814);
    ASSERT_EQ(openedUrls.size(), 1u);
    // The opener set in SetUp only records the link, so the context can be read from the part
    // after "#" without starting a browser.
    EXPECT_EQ(openedUrls[0].fragment(), QStringLiteral("98350"));
    EXPECT_TRUE(openedUrls[0].isLocalFile());
    EXPECT_TRUE(openedUrls[0].path().endsWith(QStringLiteral("dictionary.html")));
}

// Help through the desktop's own opener, xdg-open: where it is missing or
// finds no program for the help file, a box says so and where the file is.
TEST_F(EditorTest, HelpWithoutABrowserSaysSoAndWhereTheHelpFileIs)
{
    ASSERT_TRUE(startWith(CString()));
    // Takes out the recording opener, so that help goes through a real process. TearDown puts back
    // the opener from before the test.
    SetUrlOpener(nullptr);
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    struct Row {
        const char* xdgOpen; // the stand-in's script, or none at all
        bool says;
    };
    // Only an exit code of 0 counts as opened; a program that cannot be found and one that ends
    // with 3 or 4 lead to the same box.
    for (const Row& row : {Row{nullptr, true}, Row{"exit 3", true}, Row{"exit 4", true}, Row{"exit 0", false}}) {
        SCOPED_TRACE(row.xdgOpen ? row.xdgOpen : "no xdg-open");
        // Clears the script of the row before, so that each row meets just its own program or
        // none.
        QFile::remove(bin.path() + "/xdg-open");
        if (row.xdgOpen) {
            ASSERT_TRUE(test::writeFile(bin.path() + "/xdg-open", std::string("#!/bin/sh\n") + row.xdgOpen + "\n"));
            // Without the execute permission the script could not be started, and each row would
            // look like the one with no program.
            QFile::setPermissions(bin.path() + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner);
        }
        // The temporary folder is the whole search path, so an installed xdg-open cannot be found.
        // The script still works, since it names /bin/sh in full and exit is built into the shell.
        qputenv("PATH", bin.path().toUtf8());
        test::MessageBoxRecorder boxes;
        frame()->ExecuteCommand(32814);
        if (row.says) {
            // The process ends some time after the command has returned, so the box has to be
            // waited for.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().empty(); }));
            EXPECT_NE(boxes.shown()[0].text.find("не найден браузер"), CString::npos);
            EXPECT_NE(boxes.shown()[0].text.find("dictionary.html"), CString::npos);
            EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        } else {
            // Once the opener's process is gone, its end has been handled.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                // Silence can only be checked once the process has finished; looked for at once,
                // the box would be absent in any case. The process object is a child of the
                // application and disappears when its end has been handled.
                return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
            }));
            EXPECT_TRUE(boxes.shown().empty());
        }
    }
    // PATH belongs to the whole process, and later tests start programs of their own.
    qputenv("PATH", oldPath);
}

TEST_F(EditorTest, OpenedFilesJoinTheRecentListKeptInTheSettings)
{
    const CString a = dataPath("a.dic");
    const CString b = dataPath("b.dic");
    writeDictionary(a, 1);
    writeDictionary(b, 2);
    // The file opened at the start joins the list too, which is why two entries are expected after
    // one use of File, Open.
    ASSERT_TRUE(startWith(a));
    chooserAnswer = b;
    frame()->ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_TRUE(chooserRequests[0].open);
    EXPECT_EQ(doc()->GetPathName(), b);
    emit popup(0)->aboutToShow();
    QStringList entries;
    for (QAction* act : popup(0)->actions())
        if (act->isVisible() && CMenu::ActionId(act) >= ID_FILE_MRU_FILE1 && CMenu::ActionId(act) <= ID_FILE_MRU_FILE4)
            entries << act->text();
    ASSERT_EQ(entries.size(), 2);
    // The newest file comes first, with its number as the keyboard shortcut.
    EXPECT_TRUE(entries[0].startsWith("&1 ") && entries[0].endsWith("b.dic")) << entries[0].toStdString();
    // The list is already in the settings while the editor still runs, not only after it ends.
    EXPECT_TRUE(test::SettingsText().find("Recent File List") != std::string::npos);
    EXPECT_NE(test::SettingsText().find("a.dic"), std::string::npos);

    // Choosing the second entry opens a.dic again.
    frame()->ExecuteCommand(ID_FILE_MRU_FILE2);
    // With b.dic opened last, a.dic is the second entry; its single word tells it apart from
    // b.dic, which has two.
    EXPECT_EQ(doc()->GetPathName(), a);
    EXPECT_EQ(doc()->m_terms.GetCount(), 1);
}

TEST_F(EditorTest, SettingsLockHeldByAnotherProcessDoesNotHoldUpTheWindow)
{
    const CString path = dataPath("words.dic");
    writeDictionary(path, 3);
    test::MessageBoxRecorder boxes;
    // Another process holds the lock file of the settings store until this object goes.
    test::HeldFileLock lock(test::configHome() + "/personal-dictionary/registry.reg.lock");
    ASSERT_TRUE(lock.held());
    BOOL started = FALSE;
    // The start runs inside the callback, so its result is carried out in a variable. The check
    // itself says only whether it finished while the lock was still held.
    ASSERT_TRUE(lock.finishesWhileHeld([&] { started = startWith(path); })) << "the start waited for the lock";
    ASSERT_TRUE(started);
    EXPECT_TRUE(frame()->GetSafeWidget()->isVisible());
    EXPECT_EQ(doc()->GetPathName(), path);
    // The recent-file list is no setting of the store: it fails without a word.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    // The list could not be written under the foreign lock, so it is absent from the settings, and
    // the start went on without it.
    EXPECT_EQ(test::SettingsText().find("Recent File List"), std::string::npos);
}

TEST_F(EditorTest, DroppedFileReplacesTheDocumentAfterTheSavePrompt)
{
    const CString dropped = dataPath("dropped.dic");
    writeDictionary(dropped, 7);
    ASSERT_TRUE(startWith(CString()));
    // An unsaved word is needed to make the prompt appear before the document is replaced.
    doc()->m_terms["x"] = "икс";
    doc()->SetModifiedFlag(TRUE);
    test::MessageBoxRecorder boxes(IDNO);
    // Dropped on a field of the form: the frame takes the file, not the field.
    QWidget* field = frame()->GetActiveView()->GetDlgItemWidget(1020);
    ASSERT_NE(field, nullptr);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    // The text is there on purpose of the check below: an edit field takes dropped text, so the
    // path would show up in it if the field handled the drop itself.
    mime.setText(QString::fromStdString(dropped));
    // A drag has to be accepted on entering before a drop can follow, so the two events are sent
    // in this order, both to the field.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    EXPECT_TRUE(frame()->GetActiveView()->GetDlgItemText(1020).empty()) << "the path is not typed into the field";
    // The file may open only after the drop event has returned, so the event loop has to run
    // before the document is looked at.
    ASSERT_TRUE(runEventLoopUntil([&] { return doc() && doc()->GetPathName() == dropped; })) << "the dropped file opens";
    // Exactly one box, the question about the unsaved word; opening the dropped file itself adds
    // none.
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(doc()->GetPathName(), dropped);
    EXPECT_EQ(doc()->m_terms.GetCount(), 7);
    EXPECT_EQ(countPane(), " 7 термин(ов)");
}

TEST_F(EditorTest, StartUpRegistersTheDictionaryFileTypeWithTheDesktop)
{
    ASSERT_TRUE(startWith(CString()));
    // The package's own MIME file, so that Hunspell's text .dic files stay text.
    EXPECT_EQ(test::readFile(test::dataHome() + "/mime/packages/personal-dictionary.xml"), test::readFile(MIME_PACKAGE));
    QFile entry(test::dataHome() + "/applications/personal-dictionary-open.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString desktop = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(desktop.contains("MimeType=application/x-personal-dictionary;"));
    // %f hands over a single file, which fits an editor that holds one document.
    EXPECT_TRUE(desktop.contains(" %f"));
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // The desktop's own checker is an extra: where it is not installed, this part is skipped and
    // the test can still pass.
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {entry.fileName()});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
    // The entry and the MIME type need their pictures too, so both files must exist and hold an
    // SVG element.
    for (const char* icon : {"mimetypes/application-x-personal-dictionary.svg", "apps/personal-dictionary.svg"}) {
        const std::string svg = test::readFile(test::dataHome() + "/icons/hicolor/scalable/" + icon);
        EXPECT_NE(svg.find("<svg"), std::string::npos) << icon;
    }
}

// A package put the type and its icon into a system data folder: the user's
// own folder gets nothing.
TEST_F(EditorTest, StartUpWritesNothingForTheUserWhenTheSystemKnowsTheType)
{
    QTemporaryDir system;
    ASSERT_TRUE(test::writeFile(system.path() + "/mime/packages/personal-dictionary.xml", test::readFile(MIME_PACKAGE)));
    ASSERT_TRUE(test::writeFile(system.path() + "/icons/hicolor/48x48/mimetypes/application-x-personal-dictionary.png", "png"));
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // The temporary folder comes first and takes the place of a system folder where a package has
    // put its files.
    qputenv("XDG_DATA_DIRS", (system.path() + ":/usr/share").toUtf8());
    // The result is kept in a variable so that the old XDG_DATA_DIRS is back before the assertion
    // can leave the test.
    const bool started = startWith(CString());
    qputenv("XDG_DATA_DIRS", oldDirs);
    ASSERT_TRUE(started);
    // Not even empty folders may appear, so the folders themselves are looked for and not the
    // files in them.
    for (const char* dir : {"/mime", "/applications", "/icons"})
        EXPECT_FALSE(QFileInfo::exists(test::dataHome() + dir)) << dir;
}

} // namespace
