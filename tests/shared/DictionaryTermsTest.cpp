// The dictionary-terms command prints what the programs read from a file.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TermFile.h"
#include "core/MapStringToString.h"

namespace {

// Runs the command as a separate process and judges it by three things: its exit code, its
// standard output and its standard error. terms() starts the process, waits for it and hands back
// a CommandRun, so a test can tell on which stream a text appeared. The tests expect code 0 on
// success, 1 for a file that cannot be read and 2 for wrong arguments.
struct CommandRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

CommandRun terms(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TERMS_COMMAND), args);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // After a timeout of ten seconds the test is marked failed, but the results are still
    // collected.
    EXPECT_TRUE(p.waitForFinished(10000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(DictionaryTerms, PrintsEveryTermInAlphabeticalOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.dic"));
    CMapStringToString map;
    // Added out of order, so the sorted output cannot be the order of insertion.
    map.SetAt("cat", "кот");
    map.SetAt("Apple", "яблоко");
    map.SetAt("bird", "птица");
    SaveTermFile(path.toStdString(), map);

    const CommandRun all = terms({path});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.out.toStdString(), "Apple\tяблоко\nbird\tптица\ncat\tкот\n");
    EXPECT_TRUE(all.err.isEmpty()) << all.err.toStdString();
    EXPECT_EQ(terms({QStringLiteral("--keys"), path}).out.toStdString(), "Apple\nbird\ncat\n");
}

TEST(DictionaryTerms, AFileItCannotReadIsAnErrorOnItsErrorOutput)
{
    QTemporaryDir dir;
    // The folder exists but the file was never written, so only opening it can fail.
    const CommandRun missing = terms({dir.filePath(QStringLiteral("none.dic"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.startsWith("dictionary-terms: ")) << missing.err.toStdString();

    const CommandRun noFile = terms({});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_TRUE(noFile.err.startsWith("Usage: dictionary-terms")) << noFile.err.toStdString();

    // An option it does not know is never taken for a file name.
    const CommandRun unknown = terms({QStringLiteral("--bogus")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
}

TEST(DictionaryTerms, AnswersHelpAndVersionOnItsOutput)
{
    const CommandRun help = terms({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: dictionary-terms [--keys] FILE\n")) << help.out.toStdString();
    const CommandRun version = terms({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("dictionary-terms ")) << version.out.toStdString();
}

} // namespace
