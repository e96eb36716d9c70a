// Runs a sequence of term map operations, read from the input, against a
// std::map model: keys and values built from pieces of Latin, Cyrillic and
// other text, so both stored forms, replacements, removals and the
// arena's compaction are all reached. A save and a load in between must
// give the same map.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "core/Archive.h"
#include "core/MapStringToString.h"
#include "core/MemFile.h"

namespace {

// The empty piece lets a text of several pieces still come out empty or short, so empty keys and
// values turn up often.
const char* const kPieces[] = {"", "a", "Cat", "кот", "Ёж", "€", "\xC2\x98", "日本", "naïve", "😀", " ", "x"};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    // Past the end this gives 0, so an operation cut off by the end of the input still completes,
    // with empty texts.
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string text()
    {
        std::string s;
        // A text has 0 to 5 pieces: the bytes 2, 1, 3 give two pieces, "a" and "кот", joined to
        // "aкот".
        for (unsigned n = byte() % 6; n > 0; --n)
            s += kPieces[byte() % kPieceCount];
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void check(const CMapStringToString& map, const std::map<std::string, std::string>& model)
{
    // The loop below looks from the map to the model only; the equal counts are what reveal a key
    // missing from the map.
    if (map.GetCount() != int(model.size()))
        std::abort();
    for (auto [key, value] : map) {
        auto it = model.find(key);
        if (it == model.end() || it->second != value)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    CMapStringToString map(10);
    std::map<std::string, std::string> model;
    while (!in.empty()) {
        // Each round takes at least this byte, so the loop ends with the input.
        const unsigned op = in.byte() % 8;
        const std::string key = in.text();
        switch (op) {
        case 0:
        case 1: {
            const std::string value = in.text();
            map.SetAt(key, value);
            model[key] = value;
            break;
        }
        case 2: {
            const std::string value = in.text();
            map[key] = value;
            model[key] = value;
            break;
        }
        case 3:
            // erase returns 1 or 0, so RemoveKey must report exactly whether the key was there.
            if (map.RemoveKey(key) != BOOL(model.erase(key)))
                std::abort();
            break;
        case 4: {
            // The preset text shows that a failed Lookup leaves its output alone.
            CString value = "untouched";
            const bool present = model.count(key) != 0;
            if (map.Lookup(key, value) != BOOL(present) || value != (present ? model[key] : "untouched"))
                std::abort();
            break;
        }
        case 5: {
            // Reading model[key] adds a missing key with an empty value, so the map must do the
            // same or the counts part.
            const CString value = map[key];
            if (value != model[key])
                std::abort();
            break;
        }
        case 6:
            // Cleared for one byte value in 16, so that maps get a chance to grow.
            if (in.byte() % 16 == 0) {
                map.RemoveAll();
                model.clear();
            }
            break;
        case 7: {
            CMemFile file;
            {
                // Buffer sizes run from 1 to 4081 bytes, so stored strings also cross buffer ends.
                CArchive ar(&file, CArchive::store, 1 + in.byte() * 16);
                map.Serialize(ar);
                ar.Close();
            }
            CMemFile image(file.Detach());
            CArchive ar(&image, CArchive::load);
            CMapStringToString back(10);
            back.Serialize(ar);
            check(back, model);
            break;
        }
        }
    }
    check(map, model);
    return 0;
}
