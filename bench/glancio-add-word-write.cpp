// One add-word write at 1,000,000 terms against writing the same bytes to a
// new file. The spy's add writes the whole map through the shared dictionary
// file (a safe save: temporary file, flush to disk, rename); the baseline
// writes the same image to a new file and flushes it to disk too, and, for
// reference, without the flush.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "DictionaryFile.h"
#include "core/Archive.h"
#include "core/MapStringToString.h"
#include "core/MemFile.h"

namespace {

constexpr int kTerms = 1'000'000;

struct Fixture {
    QTemporaryDir dir;
    CString path;
    CMapStringToString terms{10};
    CDictionaryFile file;
    std::string image;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.dic")).toStdString();
        char key[32];
        for (int i = 0; i < kTerms; ++i) {
            std::snprintf(key, sizeof key, "Word%07d", i);
            terms.SetAt(key, "слово номер " + std::to_string(i));
        }
        SaveTermFile(path, terms);
        file.Load(path, terms, CDictionaryFile::ZeroLength::damaged);
        CMemFile memory;
        CArchive ar(&memory, CArchive::store);
        terms.Serialize(ar);
        ar.Close();
        image = memory.Detach();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void AddWordWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    int n = 0;
    for (auto _ : state) {
        f.terms["Benchword"] = "перевод " + std::to_string(++n);
        f.file.Save(f.path, f.terms, CDictionaryFile::Missing::fail);
    }
    state.counters["terms"] = f.terms.GetCount();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
}

void WriteNewFile(benchmark::State& state, bool flush)
{
    Fixture& f = fixture();
    const std::string target = f.dir.filePath(QStringLiteral("plain.bin")).toStdString();
    for (auto _ : state) {
        ::unlink(target.c_str());
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        size_t done = 0;
        while (done < f.image.size()) {
            const ssize_t w = ::write(fd, f.image.data() + done, f.image.size() - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
        if (flush)
            ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
}

void WriteNewFileFlushed(benchmark::State& state) { WriteNewFile(state, true); }
void WriteNewFileUnflushed(benchmark::State& state) { WriteNewFile(state, false); }

} // namespace

BENCHMARK(AddWordWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteNewFileFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteNewFileUnflushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
