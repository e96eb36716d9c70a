#pragma once

// Resource and command ids of the editor's shell.
#include "core/Types.h"

constexpr UINT IDR_MAINFRAME = 128;       // menu, accelerators, toolbar, icon, document string
constexpr UINT IDI_DOCUMENT = 129;        // the dictionary file's icon
constexpr UINT IDD_DICTIONARY_FORM = 131; // the search and edit form
constexpr UINT IDB_MENU_CHECK = 174;      // the View menu's check mark
constexpr UINT ID_SETTINGS = 32791;       // "Установки..."
constexpr UINT ID_HELP_CONTENTS = 32814;  // "Содержание..."
constexpr UINT ID_INDICATOR_TERMS = 59143; // the term count pane
