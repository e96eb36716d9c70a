#pragma once

// The registry operations the programs call, over the user's settings file
// (SettingsFile) and, for the Run key, the desktop's start-up list
// (AutostartFolder). Every call reads the latest file; every change is made
// under the file's lock. A damaged or unreadable settings file is reported
// once in a message box naming the file and the line, and every call on it
// fails until it is repaired; it is never written over.
#include <cstdint>

#include "core/RegistryTypes.h"
#include "core/String.h"
#include "core/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPCSTR = const char*;
using LPSTR = char*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

// Predefined roots; they are always open and closing them does nothing.
// Macros, so that they hold during static initialisation of any file.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_LOCK_VIOLATION = 33;        // another process holds the settings file's lock
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADDB = 1009;               // the settings file is damaged
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;  // it cannot be read or written
constexpr LONG ERROR_KEY_DELETED = 1018;         // the open key's section is gone

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The key whose values are the desktop's start-up list.
inline constexpr const char* kRunKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Opens an existing key; lpSubKey NULL or "" opens hKey again.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// lpValueName NULL or "" is the key's default value. With lpData, *lpcbData
// is the buffer's size on entry; a larger value fails with ERROR_MORE_DATA
// and the size it needs. Without lpData, *lpcbData receives the size; with
// neither, the call tells whether the value exists.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);

// Stores exactly cbData bytes (none at all is a value with no data).
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

LONG RegCloseKey(HKEY hKey);

// For the installation: opens the key, creating it (and so its parents)
// when it does not exist; *lpdwDisposition tells which happened.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     const void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
