#pragma once

// The settings store: the one place that reads and writes the programs'
// registry settings. Each program holds exactly one, theSettings, built during
// static initialisation; it keeps the options key and the Run key open for
// the whole run and reports every failure the user hears of in one warning.
#include "core/Registry.h"
#include "core/String.h"
#include "core/Types.h"

class CRegistrySettings {
public:
    CRegistrySettings();
    ~CRegistrySettings();
    CRegistrySettings(const CRegistrySettings&) = delete;
    CRegistrySettings& operator=(const CRegistrySettings&) = delete;

    BOOL ReadString(const CString& name, CString& value);
    BOOL ReadStringFromKey(HKEY key, const CString& name, CString& value);
    BOOL ReadStringFromSubkey(HKEY root, const CString& subkey, const CString& name, CString& value);
    // Reads into a 32-bit variable: the font height (LONG) or the colour.
    BOOL ReadDword(const CString& name, DWORD* value);
    BOOL ReadDword(const CString& name, LONG* value);
    // The same reads of an option that may well be absent (a setting the
    // user never changed): FALSE without the warning.
    BOOL ReadStringQuietly(const CString& name, CString& value);
    BOOL ReadDwordQuietly(const CString& name, DWORD* value);
    BOOL WriteString(const CString& name, CString value);
    BOOL WriteDword(const CString& name, DWORD value);

    void EnableAutoStart();
    void DisableAutoStart();

    void ReportAccessFailure(const CString& name);

    BOOL m_bAutoStart = FALSE; // the spy is in the start-up list

private:
    BOOL QueryString(HKEY key, const CString& name, CString& value);
    BOOL QueryDword(const CString& name, DWORD* value);

    HKEY m_hOptionsKey = nullptr;
    HKEY m_hRunKey = nullptr;

    static int s_nInstances;
};

// The program's one store; each program defines it.
extern CRegistrySettings theSettings;
