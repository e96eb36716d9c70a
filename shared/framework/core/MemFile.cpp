/*
 * Serves reads and writes from one byte string and one position shared by both, so a read goes on
 * where the last write ended. The position may lie past the end: a read there gives 0 bytes, while
 * a write first fills the gap with zero bytes.
 */
#include "core/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

BOOL CMemFile::Open(const CString&, UINT, CFileException* error)
{
    if (error)
        *error = CFileException(CFileException::accessDenied, EINVAL, {});
    return FALSE;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    const std::size_t n = std::min<std::size_t>(count, m_data.size() - std::min(m_position, m_data.size()));
    if (n != 0)
        std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (m_position > m_data.size())
        m_data.resize(m_position);
    // Bytes before the end are overwritten, the rest appended: 5 bytes written at position 8 of 10
    // replace 2 and add 3.
    const std::size_t overlap = std::min<std::size_t>(count, m_data.size() - m_position);
    std::memcpy(m_data.data() + m_position, buffer, overlap);
    m_data.append(static_cast<const char*>(buffer) + overlap, count - overlap);
    m_position += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    const LONGLONG base = from == begin ? 0 : from == current ? LONGLONG(m_position) : LONGLONG(m_data.size());
    if (base + offset < 0)
        throw CFileException(CFileException::badSeek, EINVAL, {});
    m_position = std::size_t(base + offset);
    return m_position;
}
