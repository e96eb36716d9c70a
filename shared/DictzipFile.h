#pragma once

// Random access to a dictzip file (dictd's ".dict.dz"): a gzip file whose
// deflate stream is flushed fully every CHLEN bytes of text, with a table of
// the compressed chunk sizes in the gzip header's extra field (subfield
// "RA": version 1, CHLEN, CHCNT, then CHCNT sizes, all 16-bit little-endian).
// A read inflates only the chunks that hold the bytes asked for, each from
// its own offset in the file; the last chunk inflated is kept for the next
// read. Not for use from two threads at once.
#include <QFile>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DictzipFile {
public:
    // Opens path and reads its chunk table; IsOpen() tells whether it is a dictzip file.
    explicit DictzipFile(const QString& path);

    bool IsOpen() const { return !m_chunkStarts.empty(); }

    // length bytes of the text from offset; nothing when they lie beyond the
    // text or the file is damaged.
    std::optional<std::string> Read(std::uint64_t offset, std::uint32_t length);

private:
    bool ReadHeader();
    const std::string* Chunk(std::size_t index);

    QFile m_file;
    std::uint32_t m_chunkLength = 0;
    std::vector<std::uint64_t> m_chunkStarts; // file offset of each chunk, and the end of the last
    std::size_t m_cachedIndex = SIZE_MAX;
    std::string m_cached;
};
