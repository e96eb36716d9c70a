// Reads any bytes as a dictionary file. A read either succeeds or ends with
// the end-of-file error; what it read writes and reads back unchanged. The
// read in blocks of an empty map and the pair-by-pair read of a map with a
// change record give the same terms in the same order, or fail alike.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Archive.h"
#include "core/MapStringToString.h"
#include "core/MemFile.h"

namespace {

std::string write(CMapStringToString& map)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    map.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Reads data into map; false when it met the end of the file.
bool read(const std::uint8_t* data, std::size_t size, CMapStringToString& map, int bufferSize)
{
    CMemFile file(std::string(reinterpret_cast<const char*>(data), size));
    try {
        CArchive ar(&file, CArchive::load, bufferSize);
        map.Serialize(ar);
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile)
            std::abort();
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMapStringToString map(10);
    const bool blocks = read(data, size, map, CArchive::kDefaultBufferSize);
    CMapStringToString pairByPair(10);
    pairByPair.StartChangeRecord();
    // A tiny buffer too, so that strings cross buffer refills.
    const bool pairs = read(data, size, pairByPair, size % 2 ? 3 : CArchive::kDefaultBufferSize);
    if (blocks != pairs || map.GetCount() != pairByPair.GetCount())
        std::abort();
    for (auto a = map.begin(), b = pairByPair.begin(); a != map.end(); ++a, ++b)
        if (*a != *b)
            std::abort();
    if (!blocks)
        return 0;

    const std::string image = write(map);
    CMemFile again(image);
    CArchive ar(&again, CArchive::load);
    CMapStringToString back(10);
    back.Serialize(ar);
    if (back.GetCount() != map.GetCount() || ar.BytesRemaining() != 0)
        std::abort();
    for (auto [key, value] : map) {
        auto found = back.Find(key);
        if (!found || *found != value)
            std::abort();
    }
    if (write(back).size() != image.size())
        std::abort();
    return 0;
}
