/*
 * Turns an offset in the uncompressed text into the compressed chunks that hold it, and inflates
 * those one at a time. The constructor has ReadHeader build the table of chunk offsets, and an
 * empty table marks the file as unusable. Read walks the chunks through Chunk, which keeps the
 * last one inflated. Both share the file position and that one-chunk cache.
 */
#include "DictzipFile.h"

#include <zlib.h>

namespace {

constexpr unsigned char kFlagExtra = 4;
constexpr unsigned char kFlagName = 8;
constexpr unsigned char kFlagComment = 16;
constexpr unsigned char kFlagHeaderCrc = 2;
// An article longer than this is taken for damage, not read.
constexpr std::uint32_t kLongestRead = 1 << 20;

// The casts stop a signed char from spreading its sign bit: bytes 0x34 0x12 give 0x1234.
std::uint16_t le16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

} // namespace

DictzipFile::DictzipFile(const QString& path) : m_file(path)
{
    // ReadHeader can fail after filling the table, so it is cleared to keep IsOpen false.
    if (!m_file.open(QIODevice::ReadOnly) || !ReadHeader())
        m_chunkStarts.clear();
}

bool DictzipFile::ReadHeader()
{
    // Ten bytes of fixed gzip header and the two-byte length of the extra field, which is present
    // only when its flag is set.
    const QByteArray fixed = m_file.read(12);
    if (fixed.size() != 12 || static_cast<unsigned char>(fixed[0]) != 0x1f || static_cast<unsigned char>(fixed[1]) != 0x8b
        || fixed[2] != 8 || !(fixed[3] & kFlagExtra))
        return false;
    const unsigned char flags = static_cast<unsigned char>(fixed[3]);
    const QByteArray extra = m_file.read(le16(fixed.constData() + 10));
    // Subfields: two id bytes, a 16-bit length, the data.
    std::vector<std::uint16_t> sizes;
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const qsizetype length = le16(extra.constData() + at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (extra[at] == 'R' && extra[at + 1] == 'A' && length >= 6) {
            const char* ra = extra.constData() + at + 4;
            const std::uint16_t count = le16(ra + 4);
            // The sizes follow six bytes of version, chunk length and count: three chunks need 6 +
            // 2 * 3 = 12 bytes.
            if (le16(ra) != 1 || 6 + 2 * qsizetype(count) > length)
                return false;
            m_chunkLength = le16(ra + 2);
            for (std::uint16_t i = 0; i < count; ++i)
                sizes.push_back(le16(ra + 6 + 2 * i));
        }
        at += 4 + length;
    }
    if (sizes.empty() || m_chunkLength == 0)
        return false;
    // Name and comment come in this order, each ended by a zero byte. If the file ends first, c
    // keeps a nonzero value and the header is refused.
    for (unsigned char flag : {kFlagName, kFlagComment}) {
        if (!(flags & flag))
            continue;
        char c = 1;
        while (m_file.getChar(&c) && c != 0) {
        }
        if (c != 0)
            return false;
    }
    if (flags & kFlagHeaderCrc)
        m_file.read(2);
    // The compressed data begins here, after the optional header parts. With start 40 and sizes
    // 100 and 80 the table is 40, 140, 220; the last entry lets Chunk work out every size by
    // subtraction.
    std::uint64_t start = static_cast<std::uint64_t>(m_file.pos());
    for (std::uint16_t size : sizes) {
        m_chunkStarts.push_back(start);
        start += size;
    }
    m_chunkStarts.push_back(start);
    return start <= static_cast<std::uint64_t>(m_file.size());
}

// The result points at m_cached, so the next call for another index overwrites it.
const std::string* DictzipFile::Chunk(std::size_t index)
{
    if (index == m_cachedIndex)
        return &m_cached;
    if (index + 1 >= m_chunkStarts.size() || !m_file.seek(static_cast<qint64>(m_chunkStarts[index])))
        return nullptr;
    const QByteArray packed = m_file.read(static_cast<qint64>(m_chunkStarts[index + 1] - m_chunkStarts[index]));
    // The cache is marked empty before it is overwritten, or a failed inflate would leave its
    // remains to be served as the old chunk.
    m_cachedIndex = SIZE_MAX;
    m_cached.assign(m_chunkLength, '\0');
    // Each chunk ends in a full flush, so it inflates on its own as raw deflate.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return nullptr;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(m_cached.data());
    z.avail_out = static_cast<uInt>(m_cached.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    const std::size_t produced = m_cached.size() - z.avail_out;
    inflateEnd(&z);
    // Z_BUF_ERROR means that input or output space ran out, which is no damage in itself; the
    // count of bytes produced decides what Read can use.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return nullptr;
    // The last chunk is usually shorter than m_chunkLength.
    m_cached.resize(produced);
    m_cachedIndex = index;
    return &m_cached;
}

std::optional<std::string> DictzipFile::Read(std::uint64_t offset, std::uint32_t length)
{
    if (!IsOpen() || length > kLongestRead)
        return std::nullopt;
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        // With chunks of 1000 bytes, 20 bytes from 2990 take 10 from chunk 2 at 990, then 10 from
        // chunk 3 at 0. A chunk that ends too early gives nothing rather than a shortened text.
        const std::uint64_t at = offset + text.size();
        const std::string* chunk = Chunk(static_cast<std::size_t>(at / m_chunkLength));
        const std::size_t inChunk = static_cast<std::size_t>(at % m_chunkLength);
        if (!chunk || inChunk >= chunk->size())
            return std::nullopt;
        text.append(*chunk, inChunk, length - text.size());
    }
    return text;
}
