/*
 * Sorts a program's arguments into named options and operands with getopt_long, using a table
 * built from the syntax. Options are read to the end first, and only then do help, version and the
 * operand limit decide the exit status; an unknown option ends the parse at once. getopt keeps its
 * position in global variables, so two parses must not run at the same time.
 */
#include "core/CommandLine.h"

#include <algorithm>
#include <getopt.h>

namespace {

// The short letters are also the values of the long forms, so -h and --help reach the same branch.
constexpr int kHelp = 'h';
constexpr int kVersion = 'V';
constexpr int kFirstOwn = 256; // getopt's value for the program's option i

void printHelp(const CommandLineSyntax& syntax, std::FILE* out)
{
    // Rows are collected before printing because the widest left part sets the column. With just
    // the two fixed rows the width is 15, and --help gets 3 spaces of padding.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandLineOption& o : syntax.options)
        rows.emplace_back("      --" + o.name, o.help);
    rows.emplace_back("  -h, --help", "display this help and exit");
    rows.emplace_back("  -V, --version", "output version information and exit");
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());

    std::fprintf(out, "Usage: %s %s\n%s\n\nOptions:\n", syntax.program.c_str(), syntax.usage.c_str(),
                 syntax.description.c_str());
    for (const auto& [left, help] : rows)
        std::fprintf(out, "%-*s  %s\n", static_cast<int>(width), left.c_str(), help.c_str());
}

} // namespace

bool CommandLine::has(const std::string& option) const
{
    return std::find(options.begin(), options.end(), option) != options.end();
}

CommandLine ParseCommandLine(const CommandLineSyntax& syntax, int argc, char** argv, const std::string& version,
                             std::FILE* out, std::FILE* err)
{
    std::vector<option> longOptions;
    // The table points into the names held by syntax, which therefore must stay unchanged during
    // the parse. Option 2 gets the value 258, and 258 - 256 leads back to it.
    for (std::size_t i = 0; i < syntax.options.size(); ++i)
        longOptions.push_back({syntax.options[i].name.c_str(), no_argument, nullptr, kFirstOwn + static_cast<int>(i)});
    longOptions.push_back({"help", no_argument, nullptr, kHelp});
    longOptions.push_back({"version", no_argument, nullptr, kVersion});
    // getopt_long finds the end of the table by this zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reorders a copy, so the caller's argv stays as given.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);

    CommandLine line;
    bool help = false;
    bool showVersion = false;
    auto fail = [&](const std::string& message) {
        std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", syntax.program.c_str(), message.c_str(),
                     syntax.program.c_str());
        line.exitStatus = 2;
        return line;
    };

    // Errors are reported below in the program's own name, not getopt's.
    opterr = 0;
    optind = 0; // 0 makes glibc start afresh, also after an earlier parse
    for (;;) {
        const int c = getopt_long(argc, args.data(), "hV", longOptions.data(), nullptr);
        if (c == -1)
            break;
        if (c == kHelp) {
            help = true;
        } else if (c == kVersion) {
            showVersion = true;
        } else if (c >= kFirstOwn) {
            // The name comes from the table, so an abbreviation getopt accepts is stored in full.
            // An option given twice is stored twice.
            line.options.push_back(syntax.options[static_cast<std::size_t>(c - kFirstOwn)].name);
        } else {
            const std::string given = args[static_cast<std::size_t>(optind - 1)];
            if (given.rfind("--", 0) == 0)
                return fail("unrecognized option '" + given + "'");
            return fail(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
        }
    }
    // By now getopt has moved the operands behind the options, so they run from optind to the end.
    for (int i = optind; i < argc; ++i)
        line.operands.emplace_back(args[static_cast<std::size_t>(i)]);

    // Help goes before version, and both before the operand check: --version with a surplus
    // operand still prints the version and exits with 0.
    if (help) {
        printHelp(syntax, out);
        line.exitStatus = 0;
    } else if (showVersion) {
        std::fprintf(out, "%s %s\n", syntax.program.c_str(), version.c_str());
        line.exitStatus = 0;
    } else if (line.operands.size() > syntax.maxOperands) {
        return fail(syntax.maxOperands == 0 ? "unexpected argument '" + line.operands.front() + "'"
                                            : "too many arguments");
    }
    return line;
}
