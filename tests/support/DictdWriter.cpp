/*
 * Builds a small dictd dictionary in memory and writes it as an index and a compressed text file.
 * The entries are sorted first, then each article is appended to the text while its offset and
 * length go into both the index and the returned image. The finished text is compressed in chunks
 * that can be unpacked separately. A test can compare what a reader returns with the image.
 */
#include "DictdWriter.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace test {

namespace {

std::string Base64Number(std::uint64_t n)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    // The loop runs at least once, so 0 gives "A" rather than an empty string. 64 gives "A" and
    // then "B" in front of it: "BA".
    do {
        s.insert(s.begin(), digits[n % 64]);
        n /= 64;
    } while (n);
    return s;
}

// The order dictfmt sorts an index in (sort -df): letters, digits and blanks only, case ignored.
std::string SortKey(const std::string& headword)
{
    std::string key;
    // Unsigned, because isalnum() and tolower() are undefined for negative values other than EOF.
    for (unsigned char c : headword)
        if (std::isalnum(c) || c == ' ')
            key.push_back(static_cast<char>(std::tolower(c)));
    return key;
}

// Low byte first, as gzip stores numbers: 300 becomes 0x2C, 0x01. Bits above the sixteenth are
// dropped, so values must stay below 65536.
void Put16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A gzip file whose deflate stream is fully flushed every chunkLength bytes,
// with the chunk sizes in an "RA" extra field: what dictzip writes.
std::string Dictzip(const std::string& text, unsigned chunkLength)
{
    std::vector<std::string> chunks;
    z_stream z{};
    // Negative window bits give a raw deflate stream, since the gzip header and trailer are
    // written by hand below.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (std::size_t at = 0; at < text.size(); at += chunkLength) {
        const std::string part = text.substr(at, chunkLength);
        const bool last = at + chunkLength >= text.size();
        // Each chunk gets a single deflate() call, so the buffer must hold all its output, with
        // some room for the flush marker.
        std::string out(deflateBound(&z, part.size()) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
        z.avail_in = static_cast<uInt>(part.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        chunks.push_back(out);
    }
    deflateEnd(&z);

    std::string extra = "RA";
    // Three two-byte numbers and then two bytes per chunk: 12 for three chunks.
    Put16(extra, 6 + 2 * chunks.size());
    Put16(extra, 1);
    Put16(extra, chunkLength);
    Put16(extra, static_cast<unsigned>(chunks.size()));
    for (const std::string& c : chunks)
        Put16(extra, static_cast<unsigned>(c.size()));
    // Flags 4 and 8 announce the extra field and the file name, which must follow in that order.
    std::string file = {'\x1f', '\x8b', 8, 4 | 8, 0, 0, 0, 0, 2, 3};
    Put16(file, static_cast<unsigned>(extra.size()));
    file += extra;
    file += std::string("test.dict") + '\0'; // a file name, as dictzip keeps it
    for (const std::string& c : chunks)
        file += c;
    // Checksum and length cover the uncompressed text.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
    return file;
}

bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace

DictdImage WriteDictdDictionary(const QString& base, std::vector<DictdEntry> entries, unsigned chunkLength)
{
    // Stable, so headwords with equal keys, such as "Re-do" and "redo", keep the caller's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DictdEntry& a, const DictdEntry& b) { return SortKey(a.headword) < SortKey(b.headword); });
    DictdImage image;
    image.text = "00-database-short\nTest\n";
    std::string index = "00databaseshort\tA\t" + Base64Number(image.text.size()) + "\n";
    for (const DictdEntry& e : entries) {
        // Must precede the append below, while the text's size is still this article's offset.
        image.articles.emplace_back(e.headword, std::pair{image.text.size(), e.article.size()});
        index += e.headword + "\t" + Base64Number(image.text.size()) + "\t" + Base64Number(e.article.size()) + "\n";
        image.text += e.article;
    }
    if (!WriteBytes(base + ".index", index) || !WriteBytes(base + ".dict.dz", Dictzip(image.text, chunkLength)))
        image.text.clear();
    return image;
}

} // namespace test
