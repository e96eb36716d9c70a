// Load and save of generated dictionaries beside baselines measured in the
// same run: reading the file into memory and inserting ready-made strings
// into std::unordered_map; writing the same bytes with one write.
//
// Prints, per size: ns per term, MB/s, peak heap per term, and the ratios
// against the baselines (targets: load 1.5x, save 1.5x, 160 bytes per term).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TermFile.h"
#include "core/Archive.h"
#include "core/File.h"
#include "core/MapStringToString.h"

// Heap accounting: every operator new counts the block malloc really gives.
namespace heap {
// Bytes held through operator new right now, malloc's headers included. Plain constants initialise
// both counters, so they are ready before any static constructor allocates.
std::size_t current = 0;
// The high-water mark of current. A benchmark lowers it to current before a measured stretch;
// otherwise an earlier, larger peak would hide the new one.
std::size_t peak = 0;
} // namespace heap

namespace {
// malloc_usable_size leaves the header out, so it is added per block: on 64-bit glibc a request of
// 24 bytes has 24 usable and counts as 32.
constexpr std::size_t kChunkOverhead = sizeof(std::size_t); // malloc's header

void* allocate(std::size_t size)
{
    // malloc(0) may return null, which the next check would take for exhausted memory, while
    // operator new must return a real pointer even for size 0.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    // Counted by the usable size rather than the requested one, because release gets only the
    // pointer and must subtract exactly what was added here.
    heap::current += malloc_usable_size(p) + kChunkOverhead;
    heap::peak = std::max(heap::peak, heap::current);
    return p;
}

void release(void* p) noexcept
{
    // Deleting null is legal and was never counted; without this return the header size would
    // still be subtracted.
    if (!p)
        return;
    // The size has to be read before the block is freed.
    heap::current -= malloc_usable_size(p) + kChunkOverhead;
    std::free(p);
}
} // namespace

// These replacements apply to the whole program, libraries' use of new included. Memory taken
// straight from malloc or mmap is not counted, nor are the over-aligned forms of new, which are
// not replaced here.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The sized forms ignore the size they are given, since malloc knows the block's real one.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Dictionary {
    Pairs pairs;         // UTF-8, as the programs hold them
    std::string image;   // the file's bytes
    std::string path;    // the file, written once
};

// Made on first use and removed with its contents when the static is destroyed at exit.
QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::tempPath() + "/dictionary-bench-XXXXXX");
    return dir;
}

// Builds the two UTF-8 bytes by hand: the range stays within U+0080 to U+07FF, where two bytes are
// enough. For U+0430, 0x430 >> 6 is 0x10, giving 0xD0, and the low six bits 0x30 give 0xB0.
std::string cyrillicLetter(std::mt19937& random)
{
    const char32_t c = 0x0430 + random() % 32; // а..я
    return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
}

// Makes the dictionary of a size once and hands the same one to every benchmark that asks.
// References into a std::map survive later insertions, so callers may keep theirs. They call this
// before their timing loop, which keeps the generation out of the figures.
const Dictionary& dictionary(std::size_t terms)
{
    static std::map<std::size_t, Dictionary> made;
    auto it = made.find(terms);
    if (it != made.end())
        return it->second;

    // Seeded with the term count, so a given size has the same content in every run and figures
    // can be compared.
    std::mt19937 random{std::uint32_t(terms)};
    Dictionary d;
    std::unordered_set<std::string> keys;
    CMapStringToString map(10);
    while (d.pairs.size() < terms) {
        // 4 to 20 letters, the first of them made a capital below.
        std::string key(4 + random() % 17, ' ');
        for (char& c : key)
            c = char('a' + random() % 26);
        key[0] = char(key[0] - 'a' + 'A');
        // A repeated key would overwrite its entry in the map but add another to pairs; skipping
        // it keeps both counts equal, which BM_Load checks.
        if (!keys.insert(key).second)
            continue;
        std::string value;
        const int letters = 10 + int(random() % 51);
        // 10 to 60 characters; after the first, about one in eight is a space, so the value never
        // starts with one.
        for (int i = 0; i < letters; ++i)
            value += (i > 0 && random() % 8 == 0) ? std::string(" ") : cyrillicLetter(random);
        // Must come before the moves in the next line, which empty key and value.
        map.SetAt(key, value);
        d.pairs.emplace_back(std::move(key), std::move(value));
    }
    d.path = (folder().path() + "/terms-" + QString::number(terms) + ".dic").toStdString();
    // The file is read back after saving, so the baselines write exactly the bytes the real format
    // produces.
    SaveTermFile(d.path, map);
    {
        CFile file(d.path, CFile::modeRead);
        d.image.resize(file.GetLength());
        file.Read(d.image.data(), UINT(d.image.size()));
    }
    return made.emplace(terms, std::move(d)).first->second;
}

std::string readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Seeking to the end yields the size; pread then reads from offset 0 without needing the
    // position moved back.
    std::string bytes(std::size_t(::lseek(fd, 0, SEEK_END)), '\0');
    // A short read ends the program, so no baseline is reported for partial work.
    if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::abort();
    ::close(fd);
    return bytes;
}

// With sync the bytes go to a temporary name, are flushed and then renamed over path; without it
// path is overwritten in place.
void writeWholeFile(const std::string& path, const std::string& bytes, bool sync)
{
    const std::string target = sync ? path + ".tmp" : path;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    // Flushing comes before the rename: in the other order a crash could leave the final name on a
    // file whose data was not yet stored.
    if (sync) {
        ::fsync(fd);
        ::close(fd);
        ::rename(target.c_str(), path.c_str());
        return;
    }
    ::close(fd);
}

void setCounters(benchmark::State& state, const Dictionary& d, std::size_t peakPerTerm)
{
    // The total over all iterations; the library turns it into the bytes_per_second counter that
    // SummaryReporter looks up. The names set below must match the ones read there too.
    state.SetBytesProcessed(std::int64_t(state.iterations() * d.image.size()));
    state.counters["terms"] = double(d.pairs.size());
    state.counters["peak_B/term"] = double(peakPerTerm);
}

// Needs heap::peak to have been set to heap::current when before was taken; the difference is then
// what the measured stretch added at its highest. 1,500,000 extra bytes over 10,000 terms give
// 150; the fraction is dropped.
std::size_t peakPerTerm(std::size_t before, std::size_t terms)
{
    return (heap::peak - before) / terms;
}

void BM_Load(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    // Optional, so that each round can destroy and rebuild the map while the clock is stopped.
    std::optional<CMapStringToString> map;
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The last round's terms are freed before the heap is read; otherwise they would raise the
        // starting level and hide part of the new peak.
        map.reset();
        const std::size_t before = heap::current;
        heap::peak = heap::current;
        // Built after the starting level is taken, so the map's own allocations count as well.
        map.emplace(10);
        state.ResumeTiming();
        LoadTermFile(d.path, *map);
        benchmark::DoNotOptimize(map->GetCount());
        peak = peakPerTerm(before, d.pairs.size());
    }
    // An error marks the run, and SummaryReporter then leaves it out of the summary.
    if (map->GetCount() != int(d.pairs.size()))
        state.SkipWithError("wrong count");
    setCounters(state, d, peak);
}

void BM_LoadBaseline(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    std::unordered_map<std::string, std::string> map;
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        map = {}; // frees the last round's terms; an empty map holds no memory
        const std::size_t before = heap::current;
        heap::peak = heap::current;
        state.ResumeTiming();
        std::string bytes = readWholeFile(d.path);
        benchmark::DoNotOptimize(bytes.data());
        // Buckets for all terms at once, so no rehash is timed.
        map.reserve(d.pairs.size());
        for (const auto& [key, value] : d.pairs)
            map.emplace(key, value);
        benchmark::DoNotOptimize(map.size());
        // The file's bytes stay until the map is full, so the peak covers both together; freeing
        // them is timed too.
        bytes = std::string();
        peak = peakPerTerm(before, d.pairs.size());
    }
    setCounters(state, d, peak);
}

void BM_Save(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    CMapStringToString map(10);
    LoadTermFile(d.path, map);
    // A separate file, so the one the load benchmarks read stays as it was.
    const std::string out = d.path + ".out";
    for (auto _ : state) {
        CFile file(out, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        map.Serialize(ar);
        // The archive writes through the file, so it is closed first, while the file is still
        // open.
        ar.Close();
        file.Close();
    }
    // A peak of 0 leaves the memory column of the summary blank.
    setCounters(state, d, 0);
}

void BM_SaveBaseline(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    const std::string out = d.path + ".out";
    for (auto _ : state)
        writeWholeFile(out, d.image, false);
    setCounters(state, d, 0);
}

void BM_SafeSave(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    CMapStringToString map(10);
    LoadTermFile(d.path, map);
    const std::string out = d.path + ".safe";
    for (auto _ : state)
        SaveTermFile(out, map);
    setCounters(state, d, 0);
}

void BM_SafeSaveBaseline(benchmark::State& state)
{
    const Dictionary& d = dictionary(std::size_t(state.range(0)));
    const std::string out = d.path + ".safe";
    // Passing true makes the baseline pay for the flush and rename as well.
    for (auto _ : state)
        writeWholeFile(out, d.image, true);
    setCounters(state, d, 0);
}

// Each size becomes part of the run's name, so a size added here must also be added to sizes in
// main to reach the summary.
#define SIZES Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)
BENCHMARK(BM_Load)->SIZES;
BENCHMARK(BM_LoadBaseline)->SIZES;
BENCHMARK(BM_Save)->SIZES;
BENCHMARK(BM_SaveBaseline)->SIZES;
BENCHMARK(BM_SafeSave)->SIZES;
BENCHMARK(BM_SafeSaveBaseline)->SIZES;

// Keeps every run's figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Figures {
        double secondsPerIteration = 0;
        double cpuSecondsPerIteration = 0;
        double terms = 0;
        double bytesPerSecond = 0;
        double peakPerTerm = 0;
    };
    std::map<std::string, Figures> runs;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            // Skips failed runs and the mean, median and deviation rows that the library adds for
            // repetitions.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figures f;
            // The accumulated time covers all iterations: 2 s over 4 iterations is 0.5 s each.
            f.secondsPerIteration = run.real_accumulated_time / double(run.iterations);
            f.cpuSecondsPerIteration = run.cpu_accumulated_time / double(run.iterations);
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : double(it->second);
            };
            f.terms = counter("terms");
            f.bytesPerSecond = counter("bytes_per_second");
            f.peakPerTerm = counter("peak_B/term");
            // The fastest repetition: the machine's noise only ever adds time.
            std::string name = run.benchmark_name();
            // Turns "BM_Load/10000/repeats:3" into "BM_Load/10000", the key main looks up; the
            // repetitions thus meet under one name.
            if (auto cut = name.find("/repeats:"); cut != std::string::npos)
                name.erase(cut);
            auto it = runs.find(name);
            // Wall time alone picks the winner; its CPU time and counters come from that same
            // repetition.
            if (it == runs.end() || f.secondsPerIteration < it->second.secondsPerIteration)
                runs[name] = f;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Wall time is what a user waits for; CPU time (user and system) is
    // steadier on a busy machine. Both ratios are printed.
    std::printf("\n%-8s %-10s %10s %10s %9s %8s %12s %10s %10s %7s\n", "terms", "operation", "ns/term", "cpu ns/term",
                "MB/s", "", "peak B/term", "wall ratio", "cpu ratio", "target");
    const char* sizes[] = {"10000", "100000", "1000000"};
    struct Pair {
        const char* name;
        const char* ours;
        const char* base;
    };
    const Pair pairs[] = {{"load", "BM_Load", "BM_LoadBaseline"},
                          {"save", "BM_Save", "BM_SaveBaseline"},
                          {"safe-save", "BM_SafeSave", "BM_SafeSaveBaseline"}};
    for (const char* size : sizes) {
        for (const Pair& p : pairs) {
            auto ours = reporter.runs.find(std::string(p.ours) + "/" + size);
            auto base = reporter.runs.find(std::string(p.base) + "/" + size);
            // A filter on the command line or a failed run can leave either side absent; no ratio
            // is possible then.
            if (ours == reporter.runs.end() || base == reporter.runs.end())
                continue;
            const auto& o = ours->second;
            const auto& b = base->second;
            for (const auto* row : {&o, &b}) {
                const bool mine = row == &o;
                char wall[16] = "";
                char cpu[16] = "";
                if (mine) {
                    // Above 1 means slower than the baseline: 30 ms against 20 ms prints 1.50x.
                    std::snprintf(wall, sizeof wall, "%.2fx", o.secondsPerIteration / b.secondsPerIteration);
                    std::snprintf(cpu, sizeof cpu, "%.2fx", o.cpuSecondsPerIteration / b.cpuSecondsPerIteration);
                }
                // Seconds become nanoseconds per term: 0.02 s for 100,000 terms prints 200.0. The
                // string made for the peak lives until printf returns, so its pointer stays valid.
                std::printf("%-8s %-10s %10.1f %10.1f %9.1f %8s %12s %10s %10s %7s\n", size, mine ? p.name : "  baseline",
                            row->secondsPerIteration * 1e9 / row->terms, row->cpuSecondsPerIteration * 1e9 / row->terms,
                            row->bytesPerSecond / 1e6, "",
                            row->peakPerTerm > 0 ? std::to_string(int(row->peakPerTerm)).c_str() : "", wall, cpu,
                            mine && std::string(p.name) != "safe-save" ? "1.5x" : "");
            }
        }
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("\nmemory target: at most 160 B/term at 1000000 terms (peak heap while loading)\n");
    // Linux gives ru_maxrss in KiB. It covers the whole process, generated dictionaries included,
    // so it is not the cost of one load.
    std::printf("process peak RSS: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
