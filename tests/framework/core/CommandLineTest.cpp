// The programs' command lines: options anywhere, operands counted, help and
// version on standard output, every mistake on standard error with status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace {

// The two option names share "sh", which makes --sh ambiguous while --shu is already unique. One
// file is accepted; a second one is too many.
const CommandLineSyntax kSyntax{
    "prog", "[OPTION]... [FILE]", "Does things.", {{"show", "show it"}, {"shutdown", "end it"}}, 1};

struct Parsed {
    CommandLine line;
    std::string out, err;
};

// Rewinds first, because writing left the position at the end, and closes the file, so the caller
// must not use it again.
std::string readAll(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    // c is an int so that EOF stays distinct from a byte 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

// The program name goes in before any pointer is taken, since inserting into the vector can move
// its strings. The pointers in argv are valid only while args lives.
Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Both texts start empty and are filled in below, once the parser has finished writing.
    Parsed p{ParseCommandLine(kSyntax, static_cast<int>(argv.size()), argv.data(), "1.2.3", out, err), {}, {}};
    p.out = readAll(out);
    p.err = readAll(err);
    return p;
}

// No status means that the program should go on running; a number is the status it exits with.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<int> status;
    std::vector<std::string> options;
    std::vector<std::string> operands;
    const char* err; // a part of standard error; "" for nothing at all
};

// Makes GoogleTest print a failing row by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineCases : public testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, ParsesAsUsersExpect)
{
    const Case& c = GetParam();
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.line.exitStatus, c.status);
    EXPECT_EQ(p.line.options, c.options);
    // Operands matter only when the program goes on, so rows that exit leave theirs empty.
    if (!c.status) {
        EXPECT_EQ(p.line.operands, c.operands);
    }
    // The empty string needs its own branch: find("") succeeds in any text and would let
    // unexpected messages pass.
    if (*c.err == '\0')
        EXPECT_EQ(p.err, "");
    else
        EXPECT_NE(p.err.find(c.err), std::string::npos) << p.err;
    if (c.status == 2) {
        EXPECT_EQ(p.out, "") << "mistakes go to standard error only";
        EXPECT_NE(p.err.find("Try 'prog --help'"), std::string::npos);
    }
}

// The last row shows that --help does not end parsing: the mistake after it still wins, with
// status 2 and no help text.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineCases,
    testing::Values(
        Case{"Nothing", {}, std::nullopt, {}, {}, ""},
        Case{"AFile", {"words.dic"}, std::nullopt, {}, {"words.dic"}, ""},
        Case{"OptionsInOrder", {"--shutdown", "--show"}, std::nullopt, {"shutdown", "show"}, {}, ""},
        Case{"OptionAfterTheFile", {"words.dic", "--show"}, std::nullopt, {"show"}, {"words.dic"}, ""},
        Case{"UniquePrefix", {"--shu"}, std::nullopt, {"shutdown"}, {}, ""},
        Case{"DashDashEndsOptions", {"--", "--show"}, std::nullopt, {}, {"--show"}, ""},
        Case{"UnknownLongOption", {"--bogus"}, 2, {}, {}, "unrecognized option '--bogus'"},
        Case{"UnknownOptionBeforeAFile", {"--bogus", "words.dic"}, 2, {}, {}, "'--bogus'"},
        Case{"AmbiguousPrefix", {"--sh"}, 2, {}, {}, "'--sh'"},
        Case{"ArgumentToAFlag", {"--show=yes"}, 2, {}, {}, "'--show=yes'"},
        Case{"UnknownShortOption", {"-x"}, 2, {}, {}, "invalid option -- 'x'"},
        Case{"QtsOwnOption", {"-platform", "offscreen"}, 2, {}, {}, "invalid option"},
        Case{"TooManyFiles", {"a.dic", "b.dic"}, 2, {}, {}, "too many arguments"},
        Case{"MistakeAfterHelp", {"--help", "--bogus"}, 2, {}, {}, "'--bogus'"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The file name after the option does not get in the way of the help.
TEST(CommandLine, HelpIsAUsageSummaryOnStandardOutput)
{
    for (const char* option : {"--help", "-h"}) {
        const Parsed p = parse({option, "words.dic"});
        EXPECT_EQ(p.line.exitStatus, 0);
        EXPECT_EQ(p.err, "");
        // help2man reads the "Usage:" line and the option rows.
        EXPECT_EQ(p.out.rfind("Usage: prog [OPTION]... [FILE]\nDoes things.\n", 0), 0u) << p.out;
        // The descriptions start in one column, two spaces after the longest option, --shutdown.
        for (const char* row : {"      --show      show it\n", "      --shutdown  end it\n",
                                "  -h, --help      display this help and exit\n",
                                "  -V, --version   output version information and exit\n"})
            EXPECT_NE(p.out.find(row), std::string::npos) << row << "\n" << p.out;
    }
}

TEST(CommandLine, VersionIsNameAndVersionOnStandardOutput)
{
    for (const char* option : {"--version", "-V"}) {
        const Parsed p = parse({option});
        EXPECT_EQ(p.line.exitStatus, 0);
        // Compares the whole output, so one extra line or a missing newline fails.
        EXPECT_EQ(p.out, "prog 1.2.3\n");
        EXPECT_EQ(p.err, "");
    }
}

} // namespace
