// Both programs on one dictionary file, used as a user uses them: the editor
// lists a word the spy added before it started, and a word the spy adds
// while the editor holds unsaved changes survives the editor's Save. The
// editor is read through the accessibility bus, the file through the
// shared dictionary reader.
#include "accessibility-AtSpiBus.h"
#include "glancio-SpyFixture.h"

#include <QFileInfo>
#include <memory>

#include "TermFile.h"
#include "core/MapStringToString.h"

namespace e2e {
namespace {

class SharedDictionary : public SpyTest {
protected:
    void SetUp() override
    {
        SpyTest::SetUp();
        startDesktop();
        bus = std::make_unique<AtSpiBus>(x);
        ASSERT_TRUE(bus->isRunning());
    }

    void TearDown() override
    {
        if (editor && editor->state() != QProcess::NotRunning) {
            editor->kill(); // a modified document would ask to be saved
            editor->waitForFinished(3000);
        }
        SpyTest::TearDown();
    }

    // The file as the programs read it; empty when it cannot be read.
    Terms fileTerms() const
    {
        CMapStringToString map;
        try {
            LoadTermFile(dictionaryPath.toStdString(), map);
        } catch (...) {
            return {};
        }
        Terms terms;
        for (const auto& [term, translation] : map)
            terms[term] = translation;
        return terms;
    }

    // Switches add-word mode on from the tray menu.
    void switchAddWordModeOn()
    {
        QPoint icon;
        ASSERT_TRUE(waitForTrayIcon(&icon));
        const WindowGeometry menu = openTrayMenu(icon);
        ASSERT_TRUE(menu.valid());
        chooseMenuItem(menu, 0); // "Add Word Mode."
    }

    // Copies an unknown word, types its translation into the popup and
    // clicks its add button.
    void addWordWithSpy(const QByteArray& word, const QString& translation)
    {
        ASSERT_TRUE(x.copyText(word));
        ASSERT_TRUE(waitFor([&] { return popupVisible(); })) << "add-word mode shows an unknown word";
        clickIntoPopup(PopupPart::translationField);
        x.type(translation);
        clickIntoPopup(PopupPart::addButton);
    }

    void startEditor()
    {
        QProcessEnvironment env = bus->environment();
        const QProcessEnvironment own = spyEnvironment();
        for (const QString& name : {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_RUNTIME_DIR")})
            env.insert(name, own.value(name));
        editor = x.start(QStringLiteral(DICTIONARY_PROGRAM), {}, env);
        errors.watch(editor, QStringLiteral("the editor"));
    }

    bool waitForEditor(const std::function<bool(const AccessibleNode&)>& match, std::chrono::milliseconds deadline = 15s)
    {
        return bus->waitForTree(QStringLiteral("dictionary"), match, &root, deadline);
    }

    // Gives the editor's main window the keyboard focus.
    bool activateEditor()
    {
        return x.activate(QStringLiteral("^\\*?") + QFileInfo(dictionaryPath).fileName() + QStringLiteral(".* - Словарь$"));
    }

    // The term list's items as "term=translation".
    static QStringList listed(const AccessibleNode& r)
    {
        QStringList items;
        for (const AccessibleNode& list : r.findAll(QStringLiteral("list")))
            for (const AccessibleNode& item : list.findAll(QStringLiteral("list item")))
                items << item.name() + u'=' + item.description();
        return items;
    }

    // The status bar's term count, e.g. "3 термин(ов)".
    static QString countPane(const AccessibleNode& r)
    {
        for (const AccessibleNode& bar : r.findAll(QStringLiteral("status bar")))
            for (const AccessibleNode& label : bar.findAll(QStringLiteral("label")))
                if (label.name().contains(QStringLiteral("термин")))
                    return label.name().trimmed();
        return {};
    }

    static QStringList focused(const AccessibleNode& r)
    {
        QStringList names;
        for (const AccessibleNode& n : r.findAll([](const AccessibleNode& n) {
                 return (n.role() == "list" || n.role() == "text" || n.role() == "push button") && n.is(QStringLiteral("focused"));
             }))
            names << n.name();
        return names;
    }

    // Moves the keyboard focus with Tab until the control of that name has it.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 8; ++i) {
            if (!waitForEditor([](const AccessibleNode& r) { return focused(r).size() == 1; }, 5s))
                return false;
            const QString now = focused(root).front();
            if (now == name)
                return true;
            x.key(QStringLiteral("Tab"));
            waitForEditor([&](const AccessibleNode& r) { return focused(r) != QStringList{now}; }, 5s);
        }
        return false;
    }

    // Types a term and its translation into the editor's fields and presses Add.
    void addWordWithEditor(const QString& term, const QString& translation)
    {
        ASSERT_TRUE(activateEditor());
        ASSERT_TRUE(tabTo(QStringLiteral("Английский термин:"))) << dump();
        ASSERT_TRUE(x.type(term));
        ASSERT_TRUE(tabTo(QStringLiteral("Русский термин:"))) << dump();
        ASSERT_TRUE(x.type(translation));
        ASSERT_TRUE(tabTo(QStringLiteral("Добавить"))) << dump();
        ASSERT_TRUE(x.key(QStringLiteral("space")));
    }

    std::string dump() const { return root.outline(); }

    std::unique_ptr<AtSpiBus> bus;
    QProcess* editor = nullptr;
    AccessibleNode root;
};

TEST_F(SharedDictionary, TheEditorStartedAfterwardsListsTheWordTheSpyAdded)
{
    writeSettings(writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}}));
    startSpy();
    ASSERT_NO_FATAL_FAILURE(switchAddWordModeOn());
    ASSERT_NO_FATAL_FAILURE(addWordWithSpy("pear", QStringLiteral("груша")));
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Pear") == 1; })) << "written at once";
    EXPECT_EQ(fileTerms(), (Terms{{"Apple", "яблоко"}, {"Cat", "кот"}, {"Pear", "груша"}}));

    startEditor();
    EXPECT_TRUE(waitForEditor([](const AccessibleNode& r) {
        return listed(r) == QStringList{"Apple=яблоко", "Cat=кот", "Pear=груша"};
    }, 20s)) << dump();
    EXPECT_EQ(countPane(root), QStringLiteral("3 термин(ов)"));
}

TEST_F(SharedDictionary, AWordTheSpyAddsWhileTheEditorHasUnsavedChangesSurvivesTheEditorsSave)
{
    writeSettings(writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}}));
    startSpy();
    startEditor();
    ASSERT_TRUE(waitForEditor([](const AccessibleNode& r) { return listed(r).size() == 2; }, 20s)) << dump();

    // The editor's own unsaved change: a term through its fields and Add.
    ASSERT_NO_FATAL_FAILURE(addWordWithEditor(QStringLiteral("kiwi"), QStringLiteral("киви")));
    ASSERT_TRUE(waitForEditor([](const AccessibleNode& r) {
        return listed(r).contains(QStringLiteral("kiwi=киви")) && countPane(r) == QStringLiteral("3 термин(ов)");
    })) << dump();
    EXPECT_EQ(fileTerms().count("kiwi"), 0u) << "not saved yet";

    // The spy adds another word into the file meanwhile.
    ASSERT_NO_FATAL_FAILURE(switchAddWordModeOn());
    ASSERT_NO_FATAL_FAILURE(addWordWithSpy("pear", QStringLiteral("груша")));
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Pear") == 1; })) << "written at once";
    EXPECT_TRUE(waitForEditor([](const AccessibleNode& r) {
        const QStringList items = listed(r);
        return countPane(r) == QStringLiteral("4 термин(ов)") && items.contains(QStringLiteral("Pear=груша")) &&
               items.contains(QStringLiteral("kiwi=киви"));
    })) << "the open editor follows the file, its own word on top\n" << dump();

    // Save in the editor: the file and the editor hold both words.
    ASSERT_TRUE(activateEditor());
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+s")));
    const Terms both{{"Apple", "яблоко"}, {"Cat", "кот"}, {"Pear", "груша"}, {"kiwi", "киви"}};
    EXPECT_TRUE(waitFor([&] { return fileTerms() == both; })) << "the file after the editor's Save";
    EXPECT_TRUE(waitForEditor([](const AccessibleNode& r) {
        const QStringList items = listed(r);
        return countPane(r) == QStringLiteral("4 термин(ов)") && items.contains(QStringLiteral("Pear=груша")) &&
               items.contains(QStringLiteral("kiwi=киви"));
    })) << dump();
    x.saveScreenshot(artifactPath(QStringLiteral("system-shared-dictionary.png")));
}

TEST_F(SharedDictionary, TheRunningSpyFindsAWordTheEditorSaved)
{
    writeSettings(writeDictionary({{"Apple", "яблоко"}}));
    startSpy();
    startEditor();
    ASSERT_TRUE(waitForEditor([](const AccessibleNode& r) { return listed(r).size() == 1; }, 20s)) << dump();

    ASSERT_NO_FATAL_FAILURE(addWordWithEditor(QStringLiteral("Kiwi"), QStringLiteral("киви")));
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Kiwi") == 1; })) << "saved";

    // Outside add-word mode the popup comes up only for a known word.
    ASSERT_TRUE(x.copyText("kiwi"));
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "the spy took the editor's save without a restart";
}

} // namespace
} // namespace e2e
