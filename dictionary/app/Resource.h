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
constexpr UINT ID_FILE_IMPORT = 32815;    // "Импорт..."
constexpr UINT ID_FILE_EXPORT = 32816;    // "Экспорт..."
constexpr UINT ID_VIEW_LOOKUP_HISTORY = 32817; // "Журнал поиска..."

// Texts of the import and export (string/transfer.json).
constexpr UINT IDS_IMPORT_TITLE = 2001;
constexpr UINT IDS_EXPORT_TITLE = 2002;
constexpr UINT IDS_TRANSFER_FILTER = 2003;
constexpr UINT IDS_TRANSFER_READ_FAILED = 2004;
constexpr UINT IDS_TRANSFER_WRITE_FAILED = 2005;
constexpr UINT IDS_IMPORT_PROGRESS = 2006;
constexpr UINT IDS_IMPORT_CANCEL = 2007;
constexpr UINT IDS_IMPORT_REPLACE_QUESTION = 2008; // %1: how many words are there already
constexpr UINT IDS_IMPORT_SUMMARY = 2009;          // %1 added, %2 replaced, %3 skipped
constexpr UINT IDS_IMPORT_BAD_LINES = 2010;        // %1 how many, %2 their numbers

// The lookup history dialog (string/history.json).
constexpr UINT IDS_HISTORY_TITLE = 2030;
constexpr UINT IDS_HISTORY_NOT_FOUND = 2031;
constexpr UINT IDS_HISTORY_WORD = 2032;
constexpr UINT IDS_HISTORY_COUNT = 2033;
constexpr UINT IDS_HISTORY_LAST = 2034;
