// Import of a TSV file into an empty term map beside loading the same terms
// from a dictionary file, in the same run: read the file, parse, put the
// terms in. Prints the medians and the ratio (target: import at most 2x the load).
//
//   build/bench/term-import-bench [terms]     (default 1000000)
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TermFile.h"
#include "TermTransfer.h"
#include "core/MapStringToString.h"

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    QTemporaryDir dir;
    const std::string dic = (dir.path() + "/terms.dic").toStdString();
    const std::string tsv = (dir.path() + "/terms.tsv").toStdString();

    // English-like keys, Russian translations, as a user's dictionary holds them.
    CMapStringToString terms;
    terms.InitHashTable(static_cast<UINT>(count));
    std::vector<std::pair<CString, CString>> ordered;
    ordered.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CString key = "word" + std::to_string(i * 7919 % count) + "ing";
        CString value = "перевод слова номер " + std::to_string(i);
        terms.SetAt(key, value);
        ordered.emplace_back(std::move(key), std::move(value));
    }
    SaveTermFile(dic, terms);
    {
        std::ofstream(tsv, std::ios::binary) << ExportTerms(ordered, TransferFormat::tsv);
    }

    constexpr int runs = 5;
    const double load = medianMs(runs, [&] {
        CMapStringToString map;
        LoadTermFile(dic, map);
        if (map.GetCount() != count)
            std::abort();
    });
    const double import = medianMs(runs, [&] {
        CMapStringToString map;
        const std::string text = readAll(tsv);
        const ImportSummary s = ApplyImport(ParseTermText(text, TransferFormat::tsv), map, ExistingTerm::keep);
        if (s.added != count)
            std::abort();
    });
    std::printf("terms %d: load .dic median %.1f ms, import .tsv median %.1f ms, ratio %.2f (target <= 2)\n", count, load,
                import, import / load);
    return 0;
}
