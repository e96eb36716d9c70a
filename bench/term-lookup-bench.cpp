// The spy's lookup at 1,000,000 terms: building the case-folded index, and a
// lookup found exactly, through punctuation and case, and through a stem.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTest>

#include <cstdio>

#include "EnglishStemmer.h"
#include "TermLookup.h"
#include "core/MapStringToString.h"

namespace {

// Built at the first call and then shared by all the benchmarks, which call it before their timed
// loops.
const CMapStringToString& Terms()
{
    static const CMapStringToString terms = [] {
        CMapStringToString t;
        // The million numbered terms and the five nouns.
        t.InitHashTable(1000005);
        char key[32];
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(key, sizeof key, "Word%07d", i);
            t.SetAt(key, "слово номер " + std::to_string(i));
        }
        for (const char* noun : {"Apple", "Cat", "House", "Box", "Study"})
            t.SetAt(noun, "существительное");
        return t;
    }();
    return terms;
}

const EnglishStemmer& Stemmer()
{
    static const EnglishStemmer stemmer;
    // Holds back until the stemmer has loaded, so that no lookup is timed without it; qWait keeps
    // events running meanwhile.
    while (!stemmer.IsLoaded())
        QTest::qWait(10);
    return stemmer;
}

void BuildFoldedIndex(benchmark::State& state)
{
    const CMapStringToString& terms = Terms();
    for (auto _ : state) {
        // Made and destroyed in each pass, so the time covers both.
        TermLookup lookup(terms);
        benchmark::DoNotOptimize(&lookup);
    }
}
BENCHMARK(BuildFoldedIndex)->Unit(benchmark::kMillisecond);

void Find(benchmark::State& state, const char* copied)
{
    // Made once outside the loop, which leaves only Find in the timing.
    TermLookup lookup(Terms(), &Stemmer());
    for (auto _ : state)
        benchmark::DoNotOptimize(lookup.Find(copied));
}
BENCHMARK_CAPTURE(Find, exact, "word0042000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Find, punctuationAndCase, "(WORD0042000),")->Unit(benchmark::kMicrosecond);
// "houses" is not a key, but its stem matches "House" once case is ignored. For "pears" below,
// neither the word nor "pear" is there.
BENCHMARK_CAPTURE(Find, stem, "houses")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Find, unknown, "pears")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before Stemmer() waits on the event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
