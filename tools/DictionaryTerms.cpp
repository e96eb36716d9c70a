// dictionary-terms: prints the terms of a dictionary file, one "term<TAB>
// translation" line each, in the editor's order (case-insensitive). Reads
// the file the way both programs do, so what it prints is what they see.
#include <QCollator>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TermFile.h"
#include "core/CommandLine.h"
#include "core/Exceptions.h"
#include "core/MapStringToString.h"

namespace {

const CommandLineSyntax kSyntax{
    "dictionary-terms", "[--keys] FILE",
    "Prints the terms of the dictionary FILE, one \"term<TAB>translation\" line\n"
    "each, in alphabetical order.",
    {{"keys", "print the terms only"}},
    1};

} // namespace

int main(int argc, char** argv)
{
    const CommandLine line = ParseCommandLine(kSyntax, argc, argv, PROGRAM_VERSION);
    // A set exitStatus means the parser has already settled the outcome, so the program ends here
    // before touching any file.
    if (line.exitStatus)
        return *line.exitStatus;
    // front() below needs at least one operand. A missing FILE exits with 2, which keeps it
    // distinct from the 1 returned when loading fails.
    if (line.operands.empty()) {
        std::fprintf(stderr, "Usage: dictionary-terms %s\nTry 'dictionary-terms --help' for more information.\n",
                     kSyntax.usage.c_str());
        return 2;
    }
    const bool keysOnly = line.has("keys");
    const std::string& path = line.operands.front();
    QCoreApplication app(argc, argv);

    CMapStringToString terms;
    try {
        LoadTermFile(path, terms);
    } catch (const CException& e) {
        std::fprintf(stderr, "dictionary-terms: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    // Each term is converted to QString once, as the sort key; the translation is only printed, so
    // it keeps its stored bytes.
    std::vector<std::pair<QString, CString>> rows;
    for (const auto& [term, translation] : terms)
        rows.emplace_back(QString::fromStdString(term), translation);
    // Terms differing only in case, such as "Apple" and "apple", compare equal here. Both are
    // still printed, but std::sort is not stable, so their relative order is unspecified.
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return order.compare(a.first, b.first) < 0; });
    for (const auto& [term, translation] : rows) {
        // The temporary from toUtf8() lives until printf returns, so the pointer from constData()
        // stays valid for the call.
        if (keysOnly)
            std::printf("%s\n", term.toUtf8().constData());
        else
            std::printf("%s\t%s\n", term.toUtf8().constData(), translation.c_str());
    }
    return 0;
}
