// The editor as a screen reader reads it, on the desktop's accessibility
// bus, and used from the keyboard alone.
#include "accessibility-ProgramFixture.h"

#include <optional>

namespace e2e {
namespace {

// Each test begins with the editor running on a dictionary of four terms; the expected counts,
// names and selections below follow from these entries.
class EditorAccessibility : public AccessibilityTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the dictionary is written before the program
        // starts.
        AccessibilityTest::SetUp();
        writeDictionary({{"apple", "яблоко"}, {"apricot", "абрикос"}, {"banana", "банан"}, {"cherry", "вишня"}});
        start(QStringLiteral(DICTIONARY_PROGRAM));
    }
    std::string dump() const { return root.outline(); }
};

// Searches at every depth below r; r itself is not included.
std::vector<AccessibleNode> withRole(const AccessibleNode& r, const char* role)
{
    return r.findAll(QString::fromLatin1(role));
}

// The top-level window of that role and name.
std::optional<AccessibleNode> window(const AccessibleNode& r, const char* role, const QString& name)
{
    for (const AccessibleNode& w : r.children())
        if (w.role() == QLatin1String(role) && w.name() == name)
            return w;
    return std::nullopt;
}

// The names of the form's focusable controls that have the focus.
QStringList focusedControls(const AccessibleNode& r)
{
    // List items are left out by their role. A focused list without a name gives one empty string,
    // which still counts as one focused control.
    return namesWith(r.findAll([](const AccessibleNode& n) {
        return n.role() == "list" || n.role() == "text" || n.role() == "push button";
    }), QStringLiteral("focused"));
}

TEST_F(EditorAccessibility, TheFrameReadsItsMenusToolbarStatusPanesAndForm)
{
    // A successful wait leaves the matching tree in root, and the checks below all read that one
    // snapshot.
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return !withRole(r, "status bar").empty(); }))
        << dump();
    ASSERT_TRUE(window(root, "frame", QStringLiteral("test.dic - Словарь")));

    QStringList menus;
    // Only the bar's direct children are taken; a search at every depth could also bring in
    // entries of the menus themselves.
    for (const AccessibleNode& bar : withRole(root, "menu bar"))
        for (const AccessibleNode& item : bar.children())
            menus << item.name();
    EXPECT_EQ(menus, (QStringList{"Файл", "Вид", "Установки...", "Помощь"}));

    QStringList tools;
    for (const AccessibleNode& bar : withRole(root, "tool bar"))
        tools << namesOf(withRole(bar, "push button"));
    EXPECT_EQ(tools, (QStringList{"Новый", "Открыть", "Сохранить", "О программе"}));

    QStringList panes;
    // Names are trimmed and the count is looked up among the panes, so padding and the other panes
    // do not matter. The 4 is the number of terms written in SetUp.
    for (const AccessibleNode& bar : withRole(root, "status bar"))
        for (const QString& name : namesOf(withRole(bar, "label")))
            panes << name.trimmed();
    EXPECT_TRUE(panes.contains(QStringLiteral("4 термин(ов)"))) << panes.join(u'|').toStdString();

    QStringList fields = namesOf(withRole(root, "text"));
    EXPECT_EQ(fields, (QStringList{"Английское слово:", "Английский термин:", "Русский термин:"}));
    // Each button's name is paired with its enabled state, so one comparison checks order, names
    // and states.
    std::vector<std::pair<QString, bool>> buttons;
    for (const AccessibleNode& frame : root.children())
        if (frame.role() == "frame")
            for (const AccessibleNode& b : withRole(frame, "push button"))
                // The toolbar's buttons carry their tips; a hidden button is not read.
                if (!b.description().size() && b.is(QStringLiteral("visible")))
                    buttons.emplace_back(b.name(), b.is(QStringLiteral("enabled")));
    EXPECT_EQ(buttons, (std::vector<std::pair<QString, bool>>{
                           {"Добавить", true}, {"Удалить", false}, {"Редактировать", false}, {"Вставить", false}}));
}

TEST_F(EditorAccessibility, TabWalksTheFormInTheTemplatesOrder)
{
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return !withRole(r, "list").empty(); }));
    // The pattern is tied to the end of the title, so it fits "test.dic - Словарь" whatever
    // document name comes first.
    ASSERT_TRUE(x.activate(QStringLiteral("Словарь$")));
    // Exactly one focused control is required before front() is called on the result, since the
    // list can be empty while the focus is still moving.
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return focusedControls(r).size() == 1; })) << dump();
    QStringList walk{focusedControls(root).front()};
    // The start and five Tabs make six entries: the list, three fields, the one enabled button,
    // and the list again, which shows that the order wraps round.
    for (int i = 0; i < 5; ++i) {
        // The wait below needs a name other than this one; otherwise a tree read before the Tab
        // took effect would pass for the next stop. Neighbouring stops must therefore have
        // different names.
        const QString before = walk.back();
        ASSERT_TRUE(x.key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitForTree([&](const AccessibleNode& r) {
            const QStringList f = focusedControls(r);
            return f.size() == 1 && f.front() != before;
        })) << "Tab from " << before.toStdString() << "\n" << dump();
        walk << focusedControls(root).front();
    }
    // The list (no label) first; the disabled buttons are passed over.
    EXPECT_EQ(walk, (QStringList{"", "Английское слово:", "Английский термин:", "Русский термин:", "Добавить", ""}));
}

TEST_F(EditorAccessibility, TheKeyboardOpensTheSettingsSheetAndTheAboutBox)
{
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return !withRole(r, "status bar").empty(); }));
    ASSERT_TRUE(x.activate(QStringLiteral("Словарь$")));

    // Ctrl+P: the sheet, its tabs and the first page's controls.
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return window(r, "dialog", "Установки Словаря").has_value(); }))
        << dump();
    // The wait has just found this window in the same root, so the optional holds a value. The
    // copy is a snapshot and does not follow later changes of the sheet.
    const AccessibleNode sheet = *window(root, "dialog", QStringLiteral("Установки Словаря"));
    EXPECT_EQ(namesOf(withRole(sheet, "page tab")), (QStringList{"Программа", "Старт Windows95"}));
    // Just one check box is expected here: the start-up page's box is looked for only after
    // Ctrl+Tab has turned to that page.
    EXPECT_EQ(namesOf(withRole(sheet, "check box")), QStringList{"Автоматически открывать документ:"});
    QStringList fields;
    for (const AccessibleNode& f : withRole(sheet, "text"))
        fields << f.name();
    EXPECT_EQ(fields, (QStringList{"Автоматически открывать документ:", "Шрифт английского термина"}));
    // The two buttons are looked up by name, so other buttons of the sheet do not disturb the
    // check.
    const QStringList buttons = namesOf(withRole(sheet, "push button"));
    for (const char* b : {"Обзор...", "Изменить..."})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(b))) << buttons.join(u'|').toStdString();
    // Ctrl+Tab: the start-up page and its check box.
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+Tab")));
    // The sheet is looked up anew in each tree, because the copy above still shows the first page.
    // If it is absent from one reading, the wait goes on instead of using an empty optional.
    EXPECT_TRUE(waitForTree([](const AccessibleNode& r) {
        const auto s = window(r, "dialog", "Установки Словаря");
        if (!s)
            return false;
        for (const AccessibleNode& box : withRole(*s, "check box"))
            if (box.name() == "Запускать Словарь при загрузке Windows95" && box.is(QStringLiteral("showing")))
                return true;
        return false;
    })) << dump();
    ASSERT_TRUE(x.key(QStringLiteral("Escape")));
    // The sheet must be gone before the next keys are sent, or they would go to it and not to the
    // frame's menu bar.
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return !window(r, "dialog", "Установки Словаря"); }));

    // Alt opens the menu bar at "Файл"; Left wraps round to "Помощь", whose
    // last item is "О программе".
    for (const char* key : {"alt", "Left", "Down", "Up", "Return"})
        ASSERT_TRUE(x.key(QString::fromLatin1(key)));
    // Down opens the menu at its first item, Up wraps round to the last, and Return chooses it.
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return window(r, "dialog", "О программе").has_value(); }))
        << dump();
    const AccessibleNode about = *window(root, "dialog", QStringLiteral("О программе"));
    const QStringList texts = namesOf(withRole(about, "label"));
    // The label texts are compared exactly, including the tab and the trailing blank of the
    // version line.
    for (const char* t : {"Словарь.", "Дата создания: 22.08.98", "Версия: \t3.2 "})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << texts.join(u'|').toStdString();
    EXPECT_EQ(namesOf(withRole(about, "push button")), QStringList{"Ok"});
    ASSERT_TRUE(x.key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitForTree([](const AccessibleNode& r) { return !window(r, "dialog", "О программе"); }));
}

TEST_F(EditorAccessibility, TypingIntoTheSearchFieldSelectsTheFoundTermForTheReader)
{
    // Gives an empty vector while no list is in the tree, so a wait can use it from the first
    // reading without calling front() on nothing.
    auto items = [](const AccessibleNode& r) {
        const auto lists = withRole(r, "list");
        return lists.empty() ? std::vector<AccessibleNode>{} : withRole(lists.front(), "list item");
    };
    ASSERT_TRUE(waitForTree([&](const AccessibleNode& r) { return items(r).size() == 4; })) << dump();
    QStringList read;
    // Joining name and description checks that each translation belongs to its own term, not just
    // that both sets are present.
    for (const AccessibleNode& item : items(root))
        read << item.name() + u'=' + item.description();
    EXPECT_EQ(read, (QStringList{"apple=яблоко", "apricot=абрикос", "banana=банан", "cherry=вишня"}));

    ASSERT_TRUE(x.activate(QStringLiteral("Словарь$")));
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return focusedControls(r).size() == 1; }));
    // The list comes first in the tab order, the search field next.
    if (focusedControls(root).front() != QLatin1String("Английское слово:")) {
        // The focus may start on the list or already in the search field, so Tab is sent only when
        // needed; the next wait confirms the field in both cases.
        ASSERT_TRUE(x.key(QStringLiteral("Tab")));
    }
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) {
        return focusedControls(r) == QStringList{"Английское слово:"};
    })) << dump();
    // "ap" would still fit "apple", the first item; the "r" makes "apricot" the first match.
    ASSERT_TRUE(x.type(QStringLiteral("apr")));
    EXPECT_TRUE(waitForTree([&](const AccessibleNode& r) { return namesWith(items(r), "selected") == QStringList{"apricot"}; }))
        << dump();
    // Selects the old text so that typing replaces it; without this the field would hold "aprch",
    // which no term begins with.
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(x.type(QStringLiteral("ch")));
    EXPECT_TRUE(waitForTree([&](const AccessibleNode& r) { return namesWith(items(r), "selected") == QStringList{"cherry"}; }))
        << dump();
    // One BackSpace for each letter of "ch": "c" still fits "cherry", and the second leaves the
    // field empty.
    ASSERT_TRUE(x.key(QStringLiteral("BackSpace")));
    ASSERT_TRUE(x.key(QStringLiteral("BackSpace")));
    EXPECT_TRUE(waitForTree([&](const AccessibleNode& r) { return namesWith(items(r), "selected") == QStringList{"apple"}; }))
        << "an empty search field selects the first item\n" << dump();

    // Back in the list, the user's own selection: the focus is on the item,
    // and Delete and Edit are enabled for it.
    ASSERT_TRUE(x.key(QStringLiteral("shift+Tab")));
    // "apple" is still selected from the empty search, so one Down leads to "apricot".
    ASSERT_TRUE(x.key(QStringLiteral("Down")));
    EXPECT_TRUE(waitForTree([&](const AccessibleNode& r) {
        // Both states are checked because a search also selects an item, but leaves the focus in
        // the field.
        return namesWith(items(r), "selected") == QStringList{"apricot"} && namesWith(items(r), "focused") == QStringList{"apricot"};
    })) << dump();
    // Buttons with a description belong to the toolbar and are passed over, as are hidden ones.
    // Root is the tree the wait above ended with.
    QStringList enabled;
    for (const AccessibleNode& b : withRole(root, "push button"))
        if (b.description().isEmpty() && b.is(QStringLiteral("enabled")) && b.is(QStringLiteral("visible")))
            enabled << b.name();
    EXPECT_EQ(enabled, (QStringList{"Добавить", "Удалить", "Редактировать"}));
}

} // namespace
} // namespace e2e
