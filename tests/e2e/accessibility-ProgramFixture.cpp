/*
 * Each test gets its own X session, accessibility bus and temporary home. writeDictionary puts the
 * terms and a settings file into that home, and start then runs a program whose environment points
 * there. start also notes the program's file name, by which waitForTree asks the bus for its tree;
 * the tree lands in root, where tests read it. TearDown ends the program before its error output
 * is judged.
 */
#include "accessibility-ProgramFixture.h"

#include <QFile>
#include <QFileInfo>

#include "TermFile.h"
#include "core/MapStringToString.h"

namespace e2e {

void AccessibilityTest::SetUp()
{
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(home.isValid());
    for (const char* dir : {"config/personal-dictionary", "data", "runtime"})
        QDir().mkpath(home.filePath(QString::fromLatin1(dir)));
    // XDG wants the runtime folder open to its owner alone, while mkpath gives it the default
    // permissions.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(x.startWindowManager());
    bus = std::make_unique<AtSpiBus>(x);
    ASSERT_TRUE(bus->isRunning());
}

void AccessibilityTest::TearDown()
{
    // TearDown also runs when SetUp failed or the test started nothing, and program is null then.
    if (program && program->state() != QProcess::NotRunning) {
        program->terminate();
        program->waitForFinished(3000);
    }
    errors.check();
}

void AccessibilityTest::writeDictionary(const Terms& terms)
{
    const QString path = home.filePath(QStringLiteral("data/test.dic"));
    CMapStringToString map;
    for (const auto& [term, translation] : terms)
        map[term] = translation;
    SaveTermFile(path.toStdString(), map);
    QByteArray text = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n";
    text += "\"DefaultDocument\"=\"" + path.toUtf8() + "\"\r\n";
    text += "\"EnglishFontName\"=\"Liberation Sans\"\r\n\"EnglishFontHeight\"=dword:fffffff3\r\n";
    text += "\"EnglishFontColor\"=dword:000000ff\r\n";
    text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    // This has to lie under the folder start names as XDG_CONFIG_HOME. f closes on return, so the
    // text is written out before a later start.
    QFile f(home.filePath(QStringLiteral("config/personal-dictionary/registry.reg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QProcess* AccessibilityTest::start(const QString& path)
{
    QProcessEnvironment env = bus->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    application = QFileInfo(path).fileName();
    program = x.start(path, {}, env);
    errors.watch(program, application);
    return program;
}

bool AccessibilityTest::waitForTree(const std::function<bool(const AccessibleNode&)>& match,
                                    std::chrono::milliseconds deadline)
{
    return bus->waitForTree(application, match, &root, deadline);
}

QStringList namesOf(const std::vector<AccessibleNode>& nodes)
{
    QStringList names;
    for (const AccessibleNode& n : nodes)
        names << n.name();
    return names;
}

QStringList namesWith(const std::vector<AccessibleNode>& nodes, const QString& state)
{
    QStringList names;
    // An unnamed node still adds an empty string, so an empty list means that no node has the
    // state.
    for (const AccessibleNode& n : nodes)
        if (n.is(state))
            names << n.name();
    return names;
}

} // namespace e2e
