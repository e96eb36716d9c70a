/*
 * Moves numbers and strings between memory and a CFile through one buffer, in a fixed
 * little-endian layout. When loading, m_begin to m_end are the bytes read ahead and not yet taken;
 * when storing, the bytes up to m_end wait for Flush. Strings are written in an 8-bit Cyrillic
 * form where every character fits it, otherwise as UTF-16 behind a marker. A stored length is
 * compared with the bytes left in the file before memory is taken for it. Close must succeed
 * before stored data can be counted as written.
 */
#include "core/Archive.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "core/File.h"
#include "core/TextEncoding.h"

namespace {

constexpr ULONGLONG kUnknownLength = std::numeric_limits<ULONGLONG>::max();
// Without a known length a string is read in pieces of this size, so a
// claimed length costs memory only as its bytes really arrive.
constexpr std::size_t kUnknownLengthChunk = std::size_t(1) << 20;

} // namespace

// A buffer passed in stays the caller's and must outlive the archive; without one the archive
// allocates its own of at least 16 bytes.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_file(file)
    , m_loading((mode & load) != 0)
    , m_noFlushOnDelete((mode & bNoFlushOnDelete) != 0)
    , m_uncaught(std::uncaught_exceptions())
    , m_bufferSize(std::size_t(std::max(bufferSize, 16)))
{
    if (buffer) {
        m_buffer = static_cast<char*>(buffer);
        m_bufferSize = std::size_t(std::max(bufferSize, 1));
    } else {
        m_ownBuffer = std::make_unique<char[]>(m_bufferSize);
        m_buffer = m_ownBuffer.get();
    }
    if (m_loading) {
        try {
            const ULONGLONG length = m_file->GetLength();
            const ULONGLONG position = m_file->GetPosition();
            m_fileRemaining = length > position ? length - position : 0;
        } catch (const CFileException&) {
            // A file that cannot tell its length is still readable; the length checks then let
            // everything through and ReadRaw limits the memory instead.
            m_fileRemaining = kUnknownLength;
        }
    }
}

CArchive::~CArchive()
{
    if (!m_file)
        return;
    // More exceptions in flight than at construction means this scope is being unwound, so the
    // half-finished data is dropped. Comparing counts keeps an archive that was itself created
    // during an unwinding working normally.
    if (m_noFlushOnDelete || std::uncaught_exceptions() > m_uncaught) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; a safe-save file refuses to commit
        // after a failed write, so the old file stays whole.
    }
}

void CArchive::ThrowEndOfFile() const
{
    throw CArchiveException(CArchiveException::endOfFile, m_file ? m_file->GetFilePath() : CString());
}

// What is still in the file plus what is buffered but not yet taken.
ULONGLONG CArchive::BytesRemaining() const
{
    if (m_fileRemaining == kUnknownLength)
        return kUnknownLength;
    return m_fileRemaining + (m_end - m_begin);
}

// Called only with an empty buffer, since it overwrites the contents. Afterwards m_end == 0 means
// the end of the file.
void CArchive::Fill()
{
    m_begin = 0;
    m_end = m_file->Read(m_buffer, UINT(m_bufferSize));
    if (m_fileRemaining != kUnknownLength)
        m_fileRemaining -= std::min<ULONGLONG>(m_fileRemaining, m_end);
}

// Returns fewer bytes than asked for at the end of the file instead of throwing; ReadExact turns
// that into an exception.
UINT CArchive::Read(void* buffer, UINT count)
{
    if (!m_loading)
        throw CArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_begin == m_end) {
            const std::size_t left = count - done;
            // A remainder at least as large as the buffer is read straight into the caller's
            // memory, sparing a copy. The buffer is empty here, so the order of the bytes is kept.
            if (left >= m_bufferSize) {
                const UINT n = m_file->Read(out + done, UINT(left));
                if (m_fileRemaining != kUnknownLength)
                    m_fileRemaining -= std::min<ULONGLONG>(m_fileRemaining, n);
                done += n;
                break;
            }
            Fill();
            if (m_end == 0)
                break;
        }
        const std::size_t n = std::min(count - done, m_end - m_begin);
        std::memcpy(out + done, m_buffer + m_begin, n);
        m_begin += n;
        done += n;
    }
    return UINT(done);
}

void CArchive::ReadExact(void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        // Read counts in UINT, so a larger request is split into pieces that fit.
        const UINT piece = UINT(std::min<std::size_t>(count, std::numeric_limits<UINT>::max()));
        const UINT n = Read(out, piece);
        if (n != piece)
            ThrowEndOfFile();
        out += n;
        count -= n;
    }
}

// Keeps m_end below m_bufferSize between calls by flushing as soon as the buffer is full. With a
// 4096-byte buffer holding 4000 bytes, writing 200 copies 96, flushes, and leaves 104 buffered.
void CArchive::WriteSlow(const void* buffer, std::size_t count)
{
    if (m_loading)
        throw CArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
    const auto* in = static_cast<const char*>(buffer);
    // Older bytes must reach the file before the block that bypasses them.
    if (count >= m_bufferSize)
        Flush(); // large blocks bypass the buffer
    while (count > 0) {
        if (m_end == 0 && count >= m_bufferSize) {
            // Only a block too large for a UINT is split, and then at a multiple of 4096 bytes.
            const UINT piece = UINT(std::min<std::size_t>(count, std::numeric_limits<UINT>::max() & ~0xFFFu));
            m_file->Write(in, piece);
            in += piece;
            count -= piece;
            continue;
        }
        const std::size_t n = std::min(count, m_bufferSize - m_end);
        std::memcpy(m_buffer + m_end, in, n);
        m_end += n;
        in += n;
        count -= n;
        if (m_end == m_bufferSize)
            Flush();
    }
}

void CArchive::Flush()
{
    if (m_loading || !m_file || m_end == 0)
        return;
    const std::size_t n = m_end;
    // Reset before the write, so if it throws, a later Close does not send the same bytes again.
    m_end = 0;
    m_file->Write(m_buffer, UINT(n));
}

// Lets go of the file without closing it; that is left to its owner. After loading, the file's
// position may lie beyond the last byte taken, because of the read-ahead.
void CArchive::Close()
{
    if (!m_file)
        return;
    // If this throws, m_file is still set and the archive does not count as closed.
    if (!m_loading)
        Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    m_file = nullptr;
    m_begin = m_end = 0;
}

CArchive& CArchive::operator<<(BYTE v)
{
    Write(&v, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD v)
{
    // Low byte first, whatever the machine's own order: 0x1234 is written as 34 12.
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    Write(bytes, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD v)
{
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    Write(bytes, 4);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& v)
{
    if (m_begin < m_end) {
        v = BYTE(m_buffer[m_begin++]);
        return *this;
    }
    ReadExact(&v, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& v)
{
    unsigned char b[2];
    ReadExact(b, 2);
    v = WORD(b[0] | (b[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& v)
{
    unsigned char b[4];
    ReadExact(b, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit after << 24.
    v = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    return *this;
}

// Two bytes up to 65534; from 65535 on, the mark 0xFFFF and four bytes. 70000 (0x11170) becomes FF
// FF 70 11 01 00.
void CArchive::WriteCount(ULONGLONG count)
{
    if (count < 0xFFFF) {
        *this << WORD(count);
        return;
    }
    if (count > 0xFFFFFFFFull)
        throw CArchiveException(CArchiveException::genericException, m_file->GetFilePath());
    *this << WORD(0xFFFF) << DWORD(count);
}

DWORD CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    return d;
}

// One, three or seven bytes: 5 is 05, 300 is FF 2C 01, and 65534 is FF FF FF FE FF 00 00. The
// middle form stops short of 0xFFFE because that value after FF marks a 16-bit string.
void CArchive::WriteLength(std::size_t length)
{
    if (length < 0xFF) {
        *this << BYTE(length);
    } else if (length < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(length);
    } else {
        if (length > 0xFFFFFFFFull)
            throw CArchiveException(CArchiveException::genericException, m_file->GetFilePath());
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(length);
    }
}

// The length after the 16-bit marker: the same three forms; a second 0xFFFE
// is the length 65534, not another marker.
DWORD CArchive::ReadLength()
{
    BYTE b;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    *this >> w;
    if (w < 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    return d;
}

void CArchive::WriteString(std::string_view utf8)
{
    if (m_loading)
        throw CArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
    // Short strings are encoded straight into the buffer behind a one-byte
    // length: the 8-bit form is never longer than the UTF-8.
    if (utf8.size() < 0xFF && m_bufferSize - m_end > utf8.size()) {
        // Encoded one byte on, leaving room for the length. A negative result means a character
        // has no 8-bit form; m_end has not moved, so the attempt leaves no trace in the output.
        const std::ptrdiff_t n = TextEncoding::Utf8ToCp1251(utf8, m_buffer + m_end + 1);
        if (n >= 0) {
            m_buffer[m_end] = char(n);
            m_end += 1 + std::size_t(n);
            if (m_end == m_bufferSize)
                Flush();
            return;
        }
    } else if (TextEncoding::Utf8ToCp1251(utf8, m_scratch)) {
        WriteLength(m_scratch.size());
        Write(m_scratch);
        return;
    }
    // Reached only when the 8-bit form failed. The length counts 16-bit units, not bytes: U+65E5
    // alone is written as FF FE FF 01 E5 65.
    const std::string utf16 = TextEncoding::Utf8ToUtf16Le(utf8);
    *this << BYTE(0xFF) << WORD(0xFFFE);
    WriteLength(utf16.size() / 2);
    Write(utf16);
}

void CArchive::ReadRaw(std::string& out, std::size_t count)
{
    out.clear();
    if (m_fileRemaining != kUnknownLength) {
        out.resize(count);
        ReadExact(out.data(), count);
        return;
    }
    while (out.size() < count) {
        const std::size_t start = out.size();
        const std::size_t piece = std::min(count - start, kUnknownLengthChunk);
        out.resize(start + piece);
        ReadExact(out.data() + start, piece);
    }
}

// Fetches the undecoded bytes of a string and returns true when they are UTF-16. The marker 0xFFFE
// is followed by a second length, read by ReadLength.
bool CArchive::ReadStringForm(std::string& bytes)
{
    BYTE b;
    *this >> b;
    ULONGLONG length = b;
    bool wide = false;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            wide = true;
            length = ReadLength();
        } else if (w == 0xFFFF) {
            DWORD d;
            *this >> d;
            length = d;
        } else {
            length = w;
        }
    }
    // Doubled in 64 bits, so a large claimed length cannot wrap round and slip past the check
    // below.
    const ULONGLONG count = wide ? length * 2 : length;
    if (count > BytesRemaining())
        ThrowEndOfFile();
    // The usual case: the whole string is already buffered and needs one copy.
    if (m_end - m_begin >= count) {
        bytes.assign(m_buffer + m_begin, std::size_t(count));
        m_begin += std::size_t(count);
    } else {
        ReadRaw(bytes, std::size_t(count));
    }
    return wide;
}

void CArchive::ReadString(CString& utf8)
{
    const bool wide = ReadStringForm(m_scratch);
    if (wide) {
        utf8 = TextEncoding::Utf16LeToUtf8(m_scratch);
    } else {
        utf8.clear();
        TextEncoding::AppendCp1251AsUtf8(m_scratch, utf8);
    }
}

// Writes the same form as WriteString, but from bytes already encoded and into plain memory. out
// must have room for the bytes and up to 10 more: 3 for the 16-bit marker and 7 for the longest
// length. Returns the position just past the string, ready for the next one.
char* CArchive::EncodeStringForm(char* out, std::string_view bytes, bool sixteenBit)
{
    auto put16 = [&out](std::size_t v) {
        *out++ = char(v & 0xFF);
        *out++ = char((v >> 8) & 0xFF);
    };
    std::size_t count = bytes.size();
    if (sixteenBit) {
        *out++ = char(0xFF);
        put16(0xFFFE);
        count /= 2;
    }
    if (count < 0xFF) {
        *out++ = char(count);
    } else if (count < 0xFFFE) {
        *out++ = char(0xFF);
        put16(count);
    } else {
        *out++ = char(0xFF);
        put16(0xFFFF);
        put16(count & 0xFFFF);
        put16(count >> 16);
    }
    // An empty view may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}
