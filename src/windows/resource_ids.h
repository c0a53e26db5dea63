#pragma once
// Command numbers, private window messages and resource numbers of the Windows program.
// Plain macros, because the resource compiler reads this file too.  Every user action is
// a command number; each has a one-line hint of the same number in the string table.

// Commands.
#define CM_ALERT_ON_COMPLETION 2000
#define CM_AUTO_RENDER 2005
#define CM_CLEAR_QUEUE 2010
#define CM_RENDER_SETTINGS 2015
#define CM_CONTINUE 2020
#define CM_DEMO 2025
#define CM_REDISPLAY 2030
#define CM_COPY_PANE 2035
#define CM_EXIT 2040
#define CM_FILE_QUEUE 2045
#define CM_START_RENDER 2050
#define CM_STOP_RENDER 2051
#define CM_FORCE_8_BIT 2055
#define CM_ABOUT 2060
#define CM_KEEP_MESSAGES 2090
#define CM_MAKE_ACTIVE 2095
#define CM_RERUN_LAST 2105
#define CM_RERUN_DIALOG 2110
#define CM_SELECT_AND_RENDER 2130
#define CM_TILED_BACKGROUND 2140
#define CM_BROWSE_TILE 2150
#define CM_MESSAGE_FONT 2175
#define CM_KEEP_ABOVE_MAIN 2180
#define CM_NO_SHELLOUT_WAIT 2185
#define CM_HIDE_WITH_MAIN 2190
#define CM_CLOSE_RENDER_WINDOW 2195
#define CM_CLEAR_MESSAGES 2200
#define CM_SAVE_SETTINGS_ON_EXIT 2205
#define CM_TIPS_ENABLED 2210
#define CM_COMPLETION_EXIT 2240
#define CM_COMPLETION_BEEP_MESSAGE 2245
#define CM_COMPLETION_MESSAGE 2250
#define CM_COMPLETION_BEEP 2255
#define CM_COMPLETION_NOTHING 2260
#define CM_GUI_PRIORITY_LOWEST 2270
#define CM_GUI_PRIORITY_LOWER 2275
#define CM_GUI_PRIORITY_NORMAL 2280
#define CM_GUI_PRIORITY_HIGHER 2285
#define CM_GUI_PRIORITY_HIGHEST 2290
#define CM_RENDER_PRIORITY_LOWEST 2295
#define CM_RENDER_PRIORITY_LOWER 2300
#define CM_RENDER_PRIORITY_NORMAL 2305
#define CM_RENDER_PRIORITY_HIGHER 2310
#define CM_RENDER_PRIORITY_HIGHEST 2315
#define CM_FILE_TEMPLATE 2355
#define CM_SYSTEM_NO_ACTIVE 2370
#define CM_SINGLE_INSTANCE 2375
#define CM_USE_TOOLBAR 2385
#define CM_USE_TOOLTIPS 2390
#define CM_AUTO_CLOSE 2425
#define CM_PAUSE 2430
#define CM_USE_EXTENSIONS 2435
#define CM_TRAY 2440
#define CM_RENDER_ANIMATION 2465
#define CM_FIRST_TILE 2700
#define CM_LAST_TILE 2709
#define CM_FIRST_RERUN 2500
#define CM_LAST_RERUN 2515

// Private window messages (WM_USER is 1024).
#define WM_KLN_HANDOVER (1024 + 1000)       // 2024: a second instance handed its command line over
#define WM_KLN_OPEN_DISPLAY (1024 + 1005)   // 2029: sent by the render thread; answer 0 when the display is open
#define WM_KLN_RENDER_FILE (1024 + 1020)    // 2044
#define WM_KLN_TRAY (1024 + 1100)           // 2124
#define WM_KLN_CREATE_EDITOR (1024 + 1200)  // 2224
#define WM_KLN_DESTROY_RENDER_WINDOW 1024   // plain WM_USER, to the render window
#define WM_KLN_MESSAGES_ADDED (1024 + 1300) // to the message window: lines were added or replaced
#define WM_KLN_RENDER_REGION (1024 + 1301)  // to the main window: render the one-shot region now

// Resources.
#define IDI_PROGRAM 5005
#define IDR_ACCELERATORS 6000
#define IDM_MAIN_MENU 6010
#define IDM_POPUP_MENUS 6015
#define IDB_SPLASH 7117
#define IDB_SPLASH_MONO 7120
#define IDB_NO_PICTURE 7124
// The message window's built-in tiles 7000 + n, chosen by commands 2700 + n.
#define IDB_FIRST_TILE 7000
#define BUILTIN_TILE_COUNT 5
