// The layer's owner-drawn controls on the desktop's accessibility bus, read
// as a screen reader reads them: a window of them under its own X session.
#include <gtest/gtest.h>

#include "ErrorOutput.h"
#include "accessibility-AtSpiBus.h"

namespace {

using e2e::AccessibleNode;

const QString kProbe = QStringLiteral("accessibility-probe");

std::vector<AccessibleNode> items(const AccessibleNode& root)
{
    const auto lists = root.findAll(QStringLiteral("list"));
    return lists.empty() ? std::vector<AccessibleNode>{} : lists.front().findAll(QStringLiteral("list item"));
}

QStringList itemsWith(const AccessibleNode& root, const QString& state)
{
    QStringList names;
    for (const AccessibleNode& item : items(root))
        if (item.is(state))
            names << item.name();
    return names;
}

TEST(AccessibilityBus, AScreenReaderReadsTheOwnerDrawnListAndButtons)
{
    e2e::ErrorOutput errors; // outlives the session, whose end may still bring lines
    e2e::XSession x;
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(x.startWindowManager());
    e2e::AtSpiBus bus(x);
    ASSERT_TRUE(bus.isRunning());
    errors.watch(x.start(QStringLiteral(ACCESSIBILITY_PROBE), {}, bus.environment()), kProbe);

    AccessibleNode root;
    ASSERT_TRUE(bus.waitForTree(kProbe, [](const AccessibleNode& r) { return items(r).size() == 4; }, &root));
    QStringList names, descriptions;
    for (const AccessibleNode& item : items(root)) {
        names << item.name();
        descriptions << item.description();
        EXPECT_TRUE(item.is(QStringLiteral("selectable")));
    }
    EXPECT_EQ(names, (QStringList{"apple", "apricot", "banana", "cherry"}));
    EXPECT_EQ(descriptions, (QStringList{"яблоко", "абрикос", "банан", "вишня"}));
    EXPECT_TRUE(itemsWith(root, QStringLiteral("selected")).isEmpty());

    const auto buttons = root.findAll(QStringLiteral("push button"));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].name(), "Добавить");
    EXPECT_TRUE(buttons[0].is(QStringLiteral("enabled")));
    EXPECT_EQ(buttons[1].name(), "Удалить");
    EXPECT_FALSE(buttons[1].is(QStringLiteral("enabled")));

    // Typing into the search field selects the first item beginning with it;
    // a reader hears the item become selected, later focused.
    e2e::EventListener listener(bus, kProbe);
    ASSERT_TRUE(listener.isListening());
    const QStringList windows = x.findWindows(QStringLiteral("^Probe$"));
    ASSERT_FALSE(windows.isEmpty());
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.front()});
    ASSERT_TRUE(x.type(QStringLiteral("apr")));
    EXPECT_TRUE(bus.waitForTree(kProbe, [](const AccessibleNode& r) {
        return itemsWith(r, QStringLiteral("selected")) == QStringList{"apricot"};
    }, &root)) << "selected: " << itemsWith(root, QStringLiteral("selected")).join(u',').toStdString();
    const auto fields = root.findAll(QStringLiteral("text"));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front().text(), "apr");
    EXPECT_EQ(fields.front().name(), "Английское слово:") << "named by its label";
    EXPECT_TRUE(listener.waitFor([](const e2e::AccessibleEvent& e) {
        return e.type == "object:state-changed:selected" && e.detail == 1 && e.role == "list item" && e.name == "apricot";
    }));

    // Tab reaches the list; the focus is on its selected item and moves with it.
    ASSERT_TRUE(x.key(QStringLiteral("Tab")));
    ASSERT_TRUE(x.key(QStringLiteral("Down")));
    EXPECT_TRUE(bus.waitForTree(kProbe, [](const AccessibleNode& r) {
        return itemsWith(r, QStringLiteral("selected")) == QStringList{"banana"}
            && itemsWith(r, QStringLiteral("focused")) == QStringList{"banana"};
    }, &root)) << "focused: " << itemsWith(root, QStringLiteral("focused")).join(u',').toStdString();
    EXPECT_TRUE(listener.waitFor([](const e2e::AccessibleEvent& e) {
        return e.type == "focus:" && e.role == "list item" && e.name == "banana";
    }));
    std::string heard;
    for (const e2e::AccessibleEvent& e : listener.events())
        heard += e.type.toStdString() + " " + std::to_string(e.detail) + " " + e.role.toStdString() + " '" + e.name.toStdString() + "'\n";
    // Entering the list, the focus lands on the selected item, not the list alone.
    EXPECT_NE(heard.find("focus: 0 list item 'apricot'"), std::string::npos) << heard;
    errors.check();
}

} // namespace
