#pragma once

// A file held in memory: an archive over it reads or writes bytes without
// touching the disk (tests, fuzzing, building a file image before writing).
#include <string>

#include "core/File.h"

class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::string bytes) : m_data(std::move(bytes)) {}
    ~CMemFile() override = default;

    BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG GetLength() const override { return m_data.size(); }
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

    std::string Detach() { m_position = 0; return std::move(m_data); }

private:
    std::string m_data;
    std::size_t m_position = 0;
};
