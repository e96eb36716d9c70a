#pragma once

// The framework's own command, control and string ids. Program ids live in
// each program's resource tables; these are the ones the layer itself knows.
#include "core/MessageBox.h" // IDOK, IDCANCEL, IDYES, IDNO
#include "core/Types.h"

constexpr UINT ID_SEPARATOR = 0;

// File commands.
constexpr UINT ID_FILE_NEW = 0xE100; // 57600
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_SAVE = 0xE103; // 57603
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110; // 57616
constexpr UINT ID_FILE_MRU_FILE2 = 0xE111;
constexpr UINT ID_FILE_MRU_FILE4 = 0xE113;
constexpr UINT ID_FILE_MRU_LAST = 0xE11F;

// Application and help commands.
constexpr UINT ID_APP_ABOUT = 0xE140; // 57664

// Control bars and their toggles.
constexpr UINT ID_VIEW_TOOLBAR = 0xE800; // 59392
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801; // 59393
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900; // the view inside a frame

// Status bar indicators.
constexpr UINT ID_INDICATOR_CAPS = 0xE701; // 59137
constexpr UINT ID_INDICATOR_NUM = 0xE702; // 59138

// Framework strings a program's string table may override (see Resources.h).
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001; // the status bar's idle text
constexpr UINT AFX_IDS_UNTITLED = 0xF000;
constexpr UINT AFX_IDP_ASK_TO_SAVE = 0xF002; // %1 = document title
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF003; // %1 = path, %2 = reason
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 0xF004; // %1 = path, %2 = reason
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 0xF005;
constexpr UINT AFX_IDP_FILE_DAMAGED = 0xF006; // reason text for a damaged file
constexpr UINT AFX_IDP_HELP_NOT_OPENED = 0xF107; // %1 = the help file
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF111;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF113; // %1 = limit
constexpr UINT AFX_IDS_ALLFILTER = 0xF007;

// Help commands for CWinApp::WinHelp.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_FINDER = 0x000B;

// Reasons named in the framework's file messages, and chooser titles.
constexpr UINT AFX_IDS_FILE_NOT_FOUND = 0xF010;
constexpr UINT AFX_IDS_FILE_ACCESS_DENIED = 0xF011;
constexpr UINT AFX_IDS_FILE_SHARING = 0xF012;
constexpr UINT AFX_IDS_FILE_DISK_FULL = 0xF013;
constexpr UINT AFX_IDS_FILE_BAD_PATH = 0xF014;
constexpr UINT AFX_IDS_FILE_GENERIC = 0xF015; // %1 = the system's text
constexpr UINT AFX_IDS_FILE_IS_FOLDER = 0xF018;
constexpr UINT AFX_IDS_FILE_NOT_REGULAR = 0xF019;
constexpr UINT AFX_IDS_OPENFILE = 0xF016;
constexpr UINT AFX_IDS_SAVEFILE = 0xF017;
