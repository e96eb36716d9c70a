/*
 * Carries out registry calls on a settings file that is loaded anew for each of them. A handle is
 * turned into a path and its access rights, the path is looked up in the loaded document, and a
 * query answers from there. Changes go through EditSettings, which holds the file's write lock
 * from before the load until after the save. Values of the Run key take another way: they are read
 * from and written to the start-up folder, though the key itself must still exist in the document.
 * Just the set of open handles and the problems already reported stay in memory between calls.
 */
#include "core/Registry.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>

#include "core/AutostartFolder.h"
#include "core/MessageBox.h"
#include "core/SettingsFile.h"

// What an open handle stands for: the full path, starting with the root's name, and the access
// asked for when it was opened. It holds no settings, so a key that has since gone from the file
// is noticed by checkKey on the next call.
struct HKEY__ {
    CString path;
    REGSAM access = 0;
};

namespace {

// The handles that are open now, guarded by the mutex. A handle is looked up here by its address
// before it is read or deleted, so an unknown pointer is refused without being followed.
struct Handles {
    std::mutex mutex;
    std::unordered_set<HKEY> live;
};

Handles& handles()
{
    static Handles h;
    return h;
}

// The roots are fixed numbers, not pointers to an HKEY__, so they must be recognised here before
// anything follows or deletes the handle.
const char* rootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The path and access of an open key, or nothing for a bad handle.
std::optional<HKEY__> describe(HKEY key)
{
    if (const char* root = rootName(key))
        return HKEY__{root, KEY_ALL_ACCESS};
    Handles& h = handles();
    std::lock_guard guard(h.mutex);
    if (key == nullptr || !h.live.count(key))
        return std::nullopt;
    // The copy is made while the mutex is held, so the call can go on with it even if another
    // thread closes the handle meanwhile.
    return *key;
}

HKEY newHandle(CString path, REGSAM access)
{
    HKEY key = new HKEY__{std::move(path), access};
    Handles& h = handles();
    std::lock_guard guard(h.mutex);
    h.live.insert(key);
    return key;
}

// Tells the user once per process about each distinct problem of the file.
void report(const SettingsFileError& error)
{
    static std::mutex mutex;
    static std::set<CString> told;
    const CString text = error.message();
    {
        // The lock ends before the box is shown: a box may stay open for long, and a sink that
        // ends up here again would otherwise wait for itself.
        std::lock_guard guard(mutex);
        if (!told.insert(text).second)
            return;
    }
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

LONG failure(const SettingsFileError& error)
{
    report(error);
    return error.kind == SettingsFileError::Kind::Damaged ? ERROR_BADDB : ERROR_REGISTRY_IO_FAILED;
}

// A path without a backslash is a bare root. checkKey takes it as existing even when the file has
// no section for it.
bool isRoot(const CString& path) { return path.find('\\') == CString::npos; }
bool isRunKey(const CString& path) { return registry_names::equal(path, kRunKeyPath); }

std::string_view valueName(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

// A value name is written on a single line of the file, so a line break in it would split the
// entry.
bool isStorableName(std::string_view name)
{
    return name.find('\n') == std::string_view::npos && name.find('\r') == std::string_view::npos;
}

// The key's existence in a freshly loaded document.
LONG checkKey(const RegistryDocument& doc, const CString& path)
{
    return isRoot(path) || doc.keyExists(path) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

} // namespace

// Runs `edit` on the settings read under the write lock and saves them when
// it reports a change; a failed lock, read or save is the call's result.
template <typename Edit>
LONG EditSettings(Edit edit)
{
    const SettingsFile file;
    const SettingsFile::WriteLock lock(file);
    // A busy lock fails this one call; the caller decides whether to tell.
    if (lock.error().kind == SettingsFileError::Kind::Busy)
        return ERROR_LOCK_VIOLATION;
    if (lock.error())
        return failure(lock.error());
    // Loaded only once the lock is held, so the edit starts from what the last holder saved. The
    // lock lasts until the function returns, which covers the save too.
    SettingsFile::Loaded loaded = file.load();
    if (loaded.error)
        return failure(loaded.error);
    bool changed = false;
    const LONG result = edit(loaded.document, changed);
    // An edit that fails is dropped together with the loaded document, and one that changes
    // nothing leaves the file unwritten.
    if (result == ERROR_SUCCESS && changed) {
        if (const SettingsFileError error = file.save(loaded.document))
            return failure(error);
    }
    return result;
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    const std::optional<HKEY__> base = describe(hKey);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const std::optional<CString> path = registry_names::joinKeyPath(base->path, valueName(lpSubKey));
    if (!path)
        return ERROR_FILE_NOT_FOUND;

    const SettingsFile::Loaded loaded = SettingsFile().load();
    if (loaded.error)
        return failure(loaded.error);
    if (checkKey(loaded.document, *path) != ERROR_SUCCESS)
        return ERROR_FILE_NOT_FOUND;
    *phkResult = newHandle(*path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const void*,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    const std::optional<HKEY__> base = describe(hKey);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const std::optional<CString> path = registry_names::joinKeyPath(base->path, valueName(lpSubKey));
    if (!path)
        return ERROR_INVALID_PARAMETER;

    // Assumes the key is there; the edit corrects this if it has to create it. The caller's
    // variables are filled only after the save has succeeded.
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    const LONG result = EditSettings([&](RegistryDocument& document, bool& changed) {
        if (checkKey(document, *path) != ERROR_SUCCESS) {
            document.createKey(*path);
            changed = true;
            disposition = REG_CREATED_NEW_KEY;
        }
        return LONG(ERROR_SUCCESS);
    });
    if (result != ERROR_SUCCESS)
        return result;
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    *phkResult = newHandle(*path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    const std::optional<HKEY__> key = describe(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (!(key->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string_view name = valueName(lpValueName);

    const SettingsFile::Loaded loaded = SettingsFile().load();
    if (loaded.error)
        return failure(loaded.error);
    if (const LONG result = checkKey(loaded.document, key->path))
        return result;

    RegistryValue found;
    // The start-up folder gives the program as plain text, so the type and the closing zero byte
    // of a REG_SZ value are added here.
    if (isRunKey(key->path)) {
        const std::optional<CString> program = AutostartFolder().program(name);
        if (!program)
            return ERROR_FILE_NOT_FOUND;
        found.type = REG_SZ;
        found.data.assign(program->begin(), program->end());
        found.data.push_back(0);
    } else {
        const RegistryKey* stored = loaded.document.findKey(key->path);
        const RegistryValue* value = stored ? stored->findValue(name) : nullptr;
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        found = *value;
    }

    // Set before the size check, so the caller learns the type even when the buffer is too small.
    if (lpType)
        *lpType = found.type;
    if (lpcbData) {
        const DWORD size = static_cast<DWORD>(found.data.size());
        // With a 6-byte value and a 4-byte buffer nothing is copied: *lpcbData becomes 6 and the
        // caller can try again with that much room.
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (lpData && size > 0)
            std::memcpy(lpData, found.data.data(), size);
        *lpcbData = size;
    }
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    const std::optional<HKEY__> key = describe(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!lpData && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    if (!(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string_view name = valueName(lpValueName);
    if (!isStorableName(name))
        return ERROR_INVALID_PARAMETER;

    return EditSettings([&](RegistryDocument& document, bool& changed) -> LONG {
        if (const LONG result = checkKey(document, key->path))
            return result;

        // These values go to the start-up folder alone. The flag `changed` stays false, so the
        // settings file is not saved.
        if (isRunKey(key->path)) {
            // The program path, up to its terminating zero byte.
            if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
                return ERROR_INVALID_PARAMETER;
            const std::string_view data(reinterpret_cast<const char*>(lpData), cbData);
            // Text without a zero byte is taken whole, since substr then runs to the end; no data
            // at all gives an empty program, which is refused below.
            const std::string_view program = data.substr(0, data.find('\0'));
            if (!AutostartFolder::isValidName(name) || program.empty())
                return ERROR_INVALID_PARAMETER;
            const QString error = AutostartFolder().add(name, program);
            if (!error.isEmpty()) {
                SettingsFileError e;
                e.kind = SettingsFileError::Kind::Unwritable;
                e.path = AutostartFolder().entryPath(name);
                e.reason = error.toStdString();
                report(e);
                return ERROR_REGISTRY_IO_FAILED;
            }
            return ERROR_SUCCESS;
        }

        RegistryValue value;
        value.name = CString(name);
        value.type = dwType;
        if (cbData > 0)
            value.data.assign(lpData, lpData + cbData);
        // The key may exist without a section of its own, as a root or as the parent of another
        // key; createKey then adds the section, and otherwise returns the one present.
        document.createKey(key->path).setValue(std::move(value));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    const std::optional<HKEY__> key = describe(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string_view name = valueName(lpValueName);

    return EditSettings([&](RegistryDocument& document, bool& changed) -> LONG {
        if (const LONG result = checkKey(document, key->path))
            return result;
        if (isRunKey(key->path))
            return AutostartFolder().remove(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        RegistryKey* stored = document.findKey(key->path);
        // A key that exists only as a parent has no section and so no values, which counts as the
        // value not being found.
        if (!stored || !stored->removeValue(name))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    if (rootName(hKey))
        return ERROR_SUCCESS;
    Handles& h = handles();
    {
        std::lock_guard guard(h.mutex);
        // Taking the handle out of the set decides who deletes it: of two threads closing the same
        // handle, one erases it and the other gets the error.
        if (hKey == nullptr || h.live.erase(hKey) == 0)
            return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}
