/*
 * Opens two registry keys once, the options key under HKEY_CLASSES_ROOT and the machine's Run key,
 * and works through them until the destructor closes them. QueryString and QueryDword do the
 * silent reads; the plain Read methods add the warning box to them and the Quietly methods do not.
 * A key that could not be opened is warned of in the constructor and leaves a null handle, so
 * later reads and writes of options return FALSE without a second warning. ReadStringFromSubkey
 * stands apart: it opens and closes a key of its own.
 */
#include "RegistrySettings.h"

#include <cstring>

#include "core/MemoryException.h"
#include "core/MessageBox.h"

namespace {

const char kOptionsKey[] = "Dictionary.Document\\Options";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kSpyRunValue[] = "Glancio.exe";
// The options value holding the spy's path, which EnableAutoStart copies into the Run key.
const char kSpyPathValue[] = "Glancio program path";

// Room for 259 bytes of text and the terminating zero byte.
constexpr DWORD kStringBufferSize = 260;

// The length is bounded by size, so data that fills the buffer without a zero byte does not run
// past its end.
CString terminatedAtFirstZero(const char* buffer, DWORD size)
{
    return CString(buffer, strnlen(buffer, size));
}

} // namespace

int CRegistrySettings::s_nInstances = 0;

CRegistrySettings::CRegistrySettings()
{
    // A second instance throws before it touches the count or a key. Its destructor then never
    // runs, so the first instance's count stays right.
    if (s_nInstances != 0)
        AfxThrowMemoryException();
    s_nInstances = 1;

    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kOptionsKey, 0, KEY_ALL_ACCESS, &m_hOptionsKey) != ERROR_SUCCESS) {
        m_hOptionsKey = nullptr;
        ReportAccessFailure(kOptionsKey);
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &m_hRunKey) != ERROR_SUCCESS) {
        m_hRunKey = nullptr;
        ReportAccessFailure(kRunKey);
    }
    // With null data pointers the query only asks whether the value exists; the path stored in it
    // is not compared.
    m_bAutoStart = m_hRunKey && RegQueryValueExA(m_hRunKey, kSpyRunValue, nullptr, nullptr, nullptr, nullptr) ==
                                    ERROR_SUCCESS;
}

CRegistrySettings::~CRegistrySettings()
{
    if (m_hOptionsKey)
        RegCloseKey(m_hOptionsKey);
    if (m_hRunKey)
        RegCloseKey(m_hRunKey);
    --s_nInstances;
}

// Leaves value untouched on failure. Text too long for the buffer makes the query fail and so
// counts as missing, while a value holding just its zero byte is found and gives an empty string.
BOOL CRegistrySettings::QueryString(HKEY key, const CString& name, CString& value)
{
    char buffer[kStringBufferSize] = {};
    DWORD size = kStringBufferSize;
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return FALSE;
    // The whole buffer is scanned, not just size bytes: it was zeroed first, so text stored
    // without its terminator still ends in the right place.
    value = terminatedAtFirstZero(buffer, kStringBufferSize);
    return TRUE;
}

BOOL CRegistrySettings::ReadStringFromKey(HKEY key, const CString& name, CString& value)
{
    if (!QueryString(key, name, value)) {
        ReportAccessFailure(name);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistrySettings::ReadStringQuietly(const CString& name, CString& value)
{
    return m_hOptionsKey && QueryString(m_hOptionsKey, name, value);
}

BOOL CRegistrySettings::ReadString(const CString& name, CString& value)
{
    if (!m_hOptionsKey)
        return FALSE;
    return ReadStringFromKey(m_hOptionsKey, name, value);
}

BOOL CRegistrySettings::ReadStringFromSubkey(HKEY root, const CString& subkey, const CString& name, CString& value)
{
    char buffer[kStringBufferSize] = {};
    DWORD size = kStringBufferSize;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        ReportAccessFailure(subkey);
        return FALSE;
    }
    const LONG result = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    // Closed before the result is looked at, so both the failing and the successful return leave
    // no key open.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || size == 0) {
        ReportAccessFailure(subkey);
        return FALSE;
    }
    value = terminatedAtFirstZero(buffer, kStringBufferSize);
    return TRUE;
}

BOOL CRegistrySettings::ReadDword(const CString& name, DWORD* value)
{
    if (!m_hOptionsKey)
        return FALSE;
    if (!QueryDword(name, value)) {
        ReportAccessFailure(name);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistrySettings::QueryDword(const CString& name, DWORD* value)
{
    // Straight into the caller's variable: a shorter value replaces only its
    // leading bytes.
    DWORD size = sizeof(DWORD);
    return RegQueryValueExA(m_hOptionsKey, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size) ==
           ERROR_SUCCESS;
}

BOOL CRegistrySettings::ReadDwordQuietly(const CString& name, DWORD* value)
{
    return m_hOptionsKey && QueryDword(name, value);
}

BOOL CRegistrySettings::ReadDword(const CString& name, LONG* value)
{
    // The LONG is filled through a DWORD pointer, bit for bit, so a negative number survives: -13
    // is stored as 0xFFFFFFF3 and read back as -13.
    static_assert(sizeof(LONG) == sizeof(DWORD));
    return ReadDword(name, reinterpret_cast<DWORD*>(value));
}

BOOL CRegistrySettings::WriteString(const CString& name, CString value)
{
    if (!m_hOptionsKey)
        return FALSE;
    // A REG_SZ value counts its terminating zero in the size, hence the + 1: "abc" is stored as 4
    // bytes.
    if (RegSetValueExA(m_hOptionsKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
        ReportAccessFailure(name);
        return FALSE;
    }
    return TRUE;
}

BOOL CRegistrySettings::WriteDword(const CString& name, DWORD value)
{
    if (!m_hOptionsKey)
        return FALSE;
    // REG_DWORD data is stored low byte first, so the bytes are laid out by hand: 0x00FF8040
    // becomes 40 80 FF 00.
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                          static_cast<BYTE>(value >> 24)};
    if (RegSetValueExA(m_hOptionsKey, name.c_str(), 0, REG_DWORD, data, sizeof data) != ERROR_SUCCESS) {
        ReportAccessFailure(name);
        return FALSE;
    }
    return TRUE;
}

void CRegistrySettings::EnableAutoStart()
{
    CString path;
    if (ReadString(kSpyPathValue, path)) {
        if (RegSetValueExA(m_hRunKey, kSpyRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1)) != ERROR_SUCCESS) {
            ReportAccessFailure(kRunKey);
            return;
        }
        m_bAutoStart = TRUE;
    } else {
        m_bAutoStart = TRUE;
    }
}

void CRegistrySettings::DisableAutoStart()
{
    RegDeleteValueA(m_hRunKey, kSpyRunValue);
    m_bAutoStart = FALSE;
}

void CRegistrySettings::ReportAccessFailure(const CString& name)
{
    AfxMessageBox("Please, reinstall Dictionary !\n\nCan't access the registry information in section:\n" + name,
                  MB_ICONWARNING);
}
