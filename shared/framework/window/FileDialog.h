#pragma once

// CFileDialog: the file chooser, behind a seam that tests answer.
//
// The filter is the platform's "description|pattern|...||" form, e.g.
// "Словарь (*.dic)|*.dic||"; patterns match without regard to case. A
// save chooser with a default extension appends "." + extension to a chosen
// name that has none. The default chooser is Qt's own QFileDialog (its
// texts follow the loaded Qt translation).
#include <functional>
#include <optional>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct FileChooserRequest {
    bool open = true;
    CString title;
    CString initialPath;   // folder and/or file name to start from
    CString defaultExt;    // without the dot
    DWORD flags = 0;
    // (description, patterns separated by ';')
    std::vector<std::pair<CString, CString>> filters;
};

// Returns the chosen path, or nothing when the user cancelled.
using FileChooserSink = std::function<std::optional<CString>(const FileChooserRequest&)>;
// Installs sink (empty: the QFileDialog one) and returns the one it replaces.
FileChooserSink SetFileChooserSink(FileChooserSink sink);

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr, DWORD dwFlags = 0,
                const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    // IDOK with a chosen path, IDCANCEL otherwise.
    int DoModal();
    CString GetPathName() const { return m_path; }

    FileChooserRequest m_request;

    // "a|b|c|d||" -> {(a, b), (c, d)}, each part trimmed.
    static std::vector<std::pair<CString, CString>> ParseFilter(const CString& filter);

private:
    CString m_path;
};
