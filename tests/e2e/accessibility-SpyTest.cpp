// The spy's popup as a screen reader reads it, on the desktop's
// accessibility bus: a copied word pops it up with the word, its translation
// and the dictionary's size; its translation field and add button are
// reached by Tab.
#include "accessibility-ProgramFixture.h"

namespace e2e {
namespace {

class SpyAccessibility : public AccessibilityTest {
protected:
    void SetUp() override
    {
        AccessibilityTest::SetUp();
        // The host comes before the spy, whose tray icon the wait below needs.
        ASSERT_TRUE(x.startTrayHost());
        // Three terms, so the popup's count reads "- 3 -" in the tests below.
        writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}, {"Dog", "собака"}});
        start(QStringLiteral(GLANCIO_PROGRAM));
        // Its tray icon tells that the spy watches the clipboard; the hidden
        // popup has nothing on the bus yet.
        ASSERT_TRUE(waitFor([&] { return !x.trayIcons().empty(); }, 15s));
        ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return r.role() == "application"; }));
    }

    static std::vector<AccessibleNode> labels(const AccessibleNode& r) { return r.findAll(QStringLiteral("label")); }
    static std::vector<AccessibleNode> fields(const AccessibleNode& r) { return r.findAll(QStringLiteral("text")); }
    static std::vector<AccessibleNode> buttons(const AccessibleNode& r)
    {
        return r.findAll(QStringLiteral("push button"));
    }
    static bool shows(const AccessibleNode& r, const QString& word, const QString& translation, const QString& count)
    {
        // The word and the count are matched by the labels' names, the translation by the field's
        // text. The size is checked before front(), which must not be called on an empty vector.
        const QStringList texts = namesOf(labels(r));
        const auto f = fields(r);
        return texts.contains(word) && texts.contains(count) && f.size() == 1 && f.front().text() == translation;
    }
};

TEST_F(SpyAccessibility, TheCopiedWordItsTranslationAndTheCountAreRead)
{
    // Lower case and a line break on purpose: the label has to read "Apple", the dictionary's
    // spelling.
    ASSERT_TRUE(x.copyText("apple\n"));
    EXPECT_TRUE(waitForTree([](const AccessibleNode& r) { return shows(r, "Apple", "яблоко", "- 3 -"); }))
        << root.outline();
    // root is the tree the wait above stored, so no new wait is needed for the button and the
    // window.
    EXPECT_EQ(namesOf(buttons(root)), QStringList{"Insert word"});
    QStringList windows;
    for (const AccessibleNode& w : root.children())
        windows << w.role() + u' ' + w.name();
    EXPECT_EQ(windows, QStringList{"dialog Glancio Book"});

    ASSERT_TRUE(x.copyText("Cat"));
    EXPECT_TRUE(waitForTree([](const AccessibleNode& r) { return shows(r, "Cat", "кот", "- 3 -"); }))
        << "labels: " << namesOf(labels(root)).join(u'|').toStdString();
}

TEST_F(SpyAccessibility, TabReachesTheTranslationFieldAndTheAddButton)
{
    ASSERT_TRUE(x.copyText("Dog"));
    ASSERT_TRUE(waitForTree([](const AccessibleNode& r) { return shows(r, "Dog", "собака", "- 3 -"); }));
    // x.key takes no window, so the popup is made the active one before Tab is pressed.
    ASSERT_TRUE(x.activate(QStringLiteral("^Glancio Book$")));

    // The translation field has an empty name, so focus on it gives a list of one empty string,
    // not an empty list.
    auto focused = [](const AccessibleNode& r) {
        return namesWith(r.findAll([](const AccessibleNode& n) { return n.role() == "text" || n.role() == "push button"; }),
                         QStringLiteral("focused"));
    };
    ASSERT_TRUE(x.key(QStringLiteral("Tab")));
    ASSERT_TRUE(waitForTree([&](const AccessibleNode& r) { return !focused(r).isEmpty(); }));
    const QString first = focused(root).value(0);
    ASSERT_TRUE(x.key(QStringLiteral("Tab")));
    // Exactly one name other than first is awaited, so a tree read before the focus moved, or with
    // nothing focused, does not pass.
    EXPECT_TRUE(waitForTree([&](const AccessibleNode& r) {
        return focused(r).size() == 1 && focused(r).front() != first;
    })) << "Tab moves on from " << first.toStdString();
    // Either control may come first: "Insert word" and then "" sorts to the same list as the other
    // order.
    QStringList seen{first, focused(root).value(0)};
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"", "Insert word"})) << "the translation field and the button";
}

} // namespace
} // namespace e2e
