// Reads any bytes as a dictionary file. A read either succeeds or ends with
// the end-of-file error; what it read writes and reads back unchanged.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemFile file(std::string(reinterpret_cast<const char*>(data), size));
    CMapStringToString map(10);
    try {
        // A tiny buffer too, so that strings cross buffer refills.
        CArchive ar(&file, CArchive::load, size % 2 ? 3 : CArchive::kDefaultBufferSize);
        map.Serialize(ar);
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile)
            std::abort();
        return 0;
    }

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
