#pragma once

// Numeric identifiers of the spy's resources, controls and commands.
enum : unsigned {
    IDD_GLANCIO_DIALOG = 102,   // the popup
    IDR_MAINFRAME = 128,        // icon: the window's icon
    IDI_TRAY = 129,             // icon: the tray icon
    IDB_BACKGROUND = 129,       // bitmap: the popup's background, 270 x 163
    IDR_TRAY_MENU = 130,        // menu: the tray menu
    IDB_ADD_BUTTON = 137,       // bitmap: the add button's three frames

    IDC_TRANSLATION = 1000,
    IDC_WORD = 1001,
    IDC_COUNT = 1003,
    IDC_ADD = 1006,

    ID_SHUTDOWN = 32771,
    ID_GOTO_DICTIONARY = 32772,
    ID_ADD_WORD_MODE = 32773,
    ID_KEEP_HISTORY = 32774,
    ID_LOOK_UP_SELECTION = 32775,

    IDS_INSERT_WORD = 32776,    // "Insert word"
    IDS_CAPTION = 32777,        // "Glancio Book"
};
