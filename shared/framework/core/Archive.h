#pragma once

// A buffered byte stream over a CFile in one direction, storing or loading.
// Storing collects bytes in the buffer and writes them when it fills and on
// Close (or destruction without an exception in flight). Loading throws
// CArchiveException::endOfFile when the file ends inside a value.
//
// Strings use the dictionary file's string form: a length prefix of 1, 3 or
// 7 bytes, then the text in Windows-1251 when every character has a byte
// there, else the 16-bit form (0xFF, 0xFFFE, a prefix counting UTF-16 units,
// the UTF-16LE text). In memory a CString holds UTF-8.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/Exceptions.h"
#include "core/String.h"
#include "core/Types.h"

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };
    static constexpr int kDefaultBufferSize = 4096;

    CArchive(CFile* file, UINT mode, int bufferSize = kDefaultBufferSize, void* buffer = nullptr);
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsStoring() const { return !m_loading; }

    // Loading: up to count bytes, fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    // Loading: exactly count bytes or endOfFile.
    void ReadExact(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count)
    {
        if (count == 0)
            return;
        if (!m_loading && count < m_bufferSize - m_end) {
            std::memcpy(m_buffer + m_end, buffer, count);
            m_end += count;
            return;
        }
        WriteSlow(buffer, count);
    }
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // Storing: writes the buffer to the file.
    void Flush();
    // Flushes when storing and detaches from the file (which stays open).
    void Close();
    // Detaches without writing.
    void Abort();

    // Loading: the bytes still to come, buffered or in the file; a very large
    // number when the file's length is unknown.
    ULONGLONG BytesRemaining() const;

    // Integers, little-endian.
    CArchive& operator<<(BYTE v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(DWORD v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(DWORD& v);

    // A collection's element count: 2 bytes, or 0xFFFF and 4 bytes.
    void WriteCount(ULONGLONG count);
    DWORD ReadCount();

    // A string in the string form above. ReadString checks every length
    // against BytesRemaining before it allocates.
    void WriteString(std::string_view utf8);
    void ReadString(CString& utf8);
    CArchive& operator<<(const CString& s) { WriteString(s); return *this; }
    CArchive& operator>>(CString& s) { ReadString(s); return *this; }

    // The string form read without conversion: bytes are Windows-1251, or
    // UTF-16LE (an even count); returns whether it was the 16-bit form.
    bool ReadStringForm(std::string& bytes);
    // The bytes the string form of a string of length bytes takes, and its
    // encoding into out (which has that room); returns the end.
    static std::size_t StringFormSize(std::size_t length, bool sixteenBit)
    {
        const std::size_t count = sixteenBit ? length / 2 : length;
        const std::size_t prefix = count < 0xFF ? 1 : count < 0xFFFE ? 3 : 7;
        return (sixteenBit ? 3 : 0) + prefix + length;
    }
    static char* EncodeStringForm(char* out, std::string_view bytes, bool sixteenBit);

    // Throws CArchiveException::endOfFile naming the file.
    [[noreturn]] void ThrowEndOfFile() const;

private:
    void Fill();
    void WriteSlow(const void* buffer, std::size_t count);
    DWORD ReadLength();
    void WriteLength(std::size_t length);
    void ReadRaw(std::string& out, std::size_t count);

    CFile* m_file;
    bool m_loading;
    bool m_noFlushOnDelete;
    int m_uncaught;
    std::unique_ptr<char[]> m_ownBuffer;
    char* m_buffer;
    std::size_t m_bufferSize;
    std::size_t m_begin = 0; // loading: next byte to read
    std::size_t m_end = 0;   // loading: bytes in the buffer; storing: bytes collected
    ULONGLONG m_fileRemaining = 0; // loading: bytes not yet read from the file
    std::string m_scratch;
};
