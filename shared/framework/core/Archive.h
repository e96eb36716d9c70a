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
#include <memory>
#include <string>
#include <string_view>

#include "Exceptions.h"
#include "String.h"
#include "Types.h"

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };
    static constexpr int kDefaultBufferSize = 4096;

    CArchive(CFile* file, UINT mode, int bufferSize = kDefaultBufferSize, void* buffer = nullptr);
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_loading; }
    BOOL IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }

    // Loading: up to count bytes, fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    // Loading: exactly count bytes or endOfFile.
    void ReadExact(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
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

    // Throws CArchiveException::endOfFile naming the file.
    [[noreturn]] void ThrowEndOfFile() const;

private:
    void Fill();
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
