// Both programs on one dictionary: a word the spy adds from the clipboard is
// in the file at once, and the editor started afterwards opens it with that
// word counted.
#include "accessibility-AtSpiBus.h"
#include "glancio-SpyFixture.h"

#include <QFile>
#include <QJsonDocument>

namespace e2e {
namespace {

// The test drives the spy through its tray menu, the clipboard and its popup, reads the dictionary
// file back while the spy still runs, then looks for the new total in the editor's accessibility
// tree. The two programs meet only through the settings and dictionary on disk, so the spy's write
// must be seen before the editor starts.
class GlancioWithEditor : public SpyTest {
protected:
    void SetUp() override
    {
        SpyTest::SetUp();
        startDesktop();
    }
};

TEST_F(GlancioWithEditor, WordAddedByTheSpyIsInTheFileAndInTheEditorStartedAfterwards)
{
    // Two entries here plus the one added make the 3 that the editor must show.
    writeSettings(writeDictionary({{"Apple", "яблоко"}, {"Cat", "кот"}}));
    startSpy();
    QPoint icon;
    ASSERT_TRUE(waitForTrayIcon(&icon));

    const WindowGeometry menu = openTrayMenu(icon);
    ASSERT_TRUE(menu.valid());
    chooseMenuItem(menu, 0); // "Add Word Mode."
    ASSERT_TRUE(x.copyText("pear"));
    ASSERT_TRUE(waitFor([&] { return popupVisible(); }));
    clickIntoPopup(PopupPart::translationField);
    x.type(QStringLiteral("груша"));
    clickIntoPopup(PopupPart::addButton);
    // The copied "pear" is expected under the key "Pear".
    ASSERT_TRUE(waitFor([&] { return fileTerms().count("Pear") == 1; })) << "written at once";
    EXPECT_EQ(fileTerms().at("Pear"), "груша");

    AtSpiBus bus(x);
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = bus.environment();
    // The spy's directories replace those of the bus environment, so the editor reads the same
    // settings.
    for (const QString& name : {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_RUNTIME_DIR")})
        env.insert(name, spyEnvironment().value(name));
    errors.watch(x.start(QStringLiteral(DICTIONARY_PROGRAM), {}, env), QStringLiteral("the editor"));
    AccessibleNode root;
    // Matching a prefix leaves the noun's ending open, yet "13 термин" would not pass.
    EXPECT_TRUE(bus.waitForTree(QStringLiteral("dictionary"), [](const AccessibleNode& r) {
        return !r.findAll([](const AccessibleNode& n) { return n.name().trimmed().startsWith(QStringLiteral("3 термин")) ||
                                                               n.text().startsWith(QStringLiteral("3 термин")); }).empty();
    }, &root, 20s)) << "the editor counts the spy's word: " << QJsonDocument(root.json).toJson().toStdString();
    x.saveScreenshot(artifactPath(QStringLiteral("glancio-with-editor.png")));
}

} // namespace
} // namespace e2e
