#pragma once

// Resource and control ids of the settings sheet.
#include "core/Types.h"

constexpr UINT IDS_SETTINGS_CAPTION = 1;  // "Установки Словаря"
constexpr UINT IDS_AUTOSTART_REFUSED = 2; // %1 = the spy's program path
constexpr UINT IDD_STARTUP_PAGE = 149;
constexpr UINT IDD_PROGRAM_PAGE = 163;
constexpr UINT IDI_STARTUP_PAGE = 175;
constexpr UINT IDI_PROGRAM_PAGE = 177;

constexpr int IDC_RUN_AT_STARTUP = 1028;
constexpr int IDC_AUTO_OPEN = 1032;
constexpr int IDC_DOC_PATH = 1035;
constexpr int IDC_BROWSE = 1037;
constexpr int IDC_FONT_SAMPLE = 1053;
constexpr int IDC_CHANGE_FONT = 1075;
