#pragma once

// A program's command line in the GNU form: long options (--help, --version
// and the program's own), and operands after them or after "--".
//
//   const CommandLineSyntax syntax{"Glancio", "[OPTION]...", "Shows ...", {{"show", "show the popup"}}, 0};
//   const CommandLine line = ParseCommandLine(syntax, argc, argv, VERSION);
//   if (line.exitStatus) return *line.exitStatus;   // --help, --version or an error
//
// --help prints a usage summary (in the form help2man reads) and --version
// the program's name and version on standard output; an unknown option or
// an operand too many is reported on standard error with exit status 2, so
// an option is never taken for a file name.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CommandLineOption {
    std::string name; // long name, without the leading "--"
    std::string help; // one line for the help text
};

struct CommandLineSyntax {
    std::string program;     // the name the help and the errors use
    std::string usage;       // after the name on the "Usage:" line
    std::string description; // paragraphs after the usage line
    std::vector<CommandLineOption> options;
    std::size_t maxOperands = 0;
};

struct CommandLine {
    std::vector<std::string> options;  // the program's own options given, by name, in order
    std::vector<std::string> operands; // what is not an option
    std::optional<int> exitStatus;     // set when the program ends at once

    bool has(const std::string& option) const;
};

CommandLine ParseCommandLine(const CommandLineSyntax& syntax, int argc, char** argv, const std::string& version,
                             std::FILE* out = stdout, std::FILE* err = stderr);
