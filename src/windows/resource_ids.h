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
#define CM_HELP_INDEX 2065
#define CM_HELP_BUGS 2070
#define CM_HELP_ON_HELP 2080
#define CM_HELP_TOPIC_8 2085
#define CM_EDITOR_CONTEXT_HELP 2087
#define CM_KEEP_MESSAGES 2090
#define CM_MAKE_ACTIVE 2095
#define CM_RERUN_LAST 2105
#define CM_RERUN_DIALOG 2110
#define CM_SELECT_AND_RENDER 2130
#define CM_TILED_BACKGROUND 2140
#define CM_BACKGROUND_COLOUR 2145
#define CM_BROWSE_TILE 2150
#define CM_TEXT_COLOUR 2165
#define CM_SCENE_LANGUAGE_HELP 2170
#define CM_MESSAGE_FONT 2175
#define CM_KEEP_ABOVE_MAIN 2180
#define CM_NO_SHELLOUT_WAIT 2185
#define CM_HIDE_WITH_MAIN 2190
#define CM_CLOSE_RENDER_WINDOW 2195
#define CM_CLEAR_MESSAGES 2200
#define CM_SAVE_SETTINGS_ON_EXIT 2205
#define CM_TIPS_ENABLED 2210
#define CM_SHOW_TIP 2215
#define CM_TINY_CAPTION 2220
#define CM_HELP_TOPIC_7 2236
#define CM_HELP_TOPIC_6 2237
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
#define CM_EDITOR_OPEN 2325
#define CM_EDITOR_NEW 2330
#define CM_EDITOR_SAVE_AS 2340
#define CM_EDITOR_SAVE 2345
#define CM_FILE_TEMPLATE 2355
#define CM_LEGAL_STATEMENT 2360
#define CM_SYSTEM_NO_ACTIVE 2370
#define CM_SINGLE_INSTANCE 2375
#define CM_USE_TOOLBAR 2385
#define CM_USE_TOOLTIPS 2390
#define CM_EDITOR_PREVIOUS_TAB 2395
#define CM_EDITOR_NEXT_TAB 2400
#define CM_DROP_TO_EDITOR 2410
#define CM_DROP_TO_RENDERER 2415
#define CM_USE_EDITOR 2420
#define CM_AUTO_CLOSE 2425
#define CM_PAUSE 2430
#define CM_USE_EXTENSIONS 2435
#define CM_TRAY 2440
#define CM_FORUM 2445
#define CM_WEB_SITE 2450
#define CM_COMPETITION_SITE 2455
#define CM_EDITOR_CLOSE 2460
#define CM_RENDER_ANIMATION 2465
#define CM_FIRST_RERUN 2500
#define CM_LAST_RERUN 2515
#define CM_FIRST_TILE 2700
#define CM_LAST_TILE 2709
#define CM_RELOAD_TOOLS 2800
#define CM_FIRST_TOOL 2805
#define CM_LAST_TOOL 2855
#define CM_EDITOR_TAB_CHANGED 2900
#define CM_EDITOR_SAVE_STATE 2902
#define CM_LAST_EDITOR_NOTE 2925
#define CM_NO_EXTENSIONS 65535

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
// The message window's built-in tiles 7000 + n, chosen by commands 2700 + n.
#define IDB_FIRST_TILE 7000
#define BUILTIN_TILE_COUNT 5
#define IDB_BAND_BACKGROUND 7115
#define IDB_SPLASH 7117
#define IDB_SPLASH_MONO 7120
#define IDB_ANIMATION 7122         // 256 colours
#define IDB_ANIMATION_16 7123      // 16 colours, for screens of fewer than 9 bits
#define IDB_NO_PICTURE 7124
#define IDB_FIRST_BUTTON 7200      // toolbar buttons 7200 .. 7217

// Dialogs and their controls.
#define IDD_ABOUT 4000
#define IDD_RENDER_SETTINGS 4005
#define IDD_COMMAND_LINE 4007
#define IDD_FILE_QUEUE 4010
#define IDD_TIP 4015
#define IDD_RERUN 4020
#define IDD_LIST 4025
// The old-style file-open dialog with more room (UseFileTemplate without the Windows-95
// interface): 4030 for the Windows 95 family, 4035 for Windows NT.
#define IDD_OPEN_FILE 4030
#define IDD_OPEN_FILE_NT 4035
#define IDC_COMMAND_LINE 3005
#define IDC_ABOUT_CDROM 3012
#define IDC_QUEUE_LIST 3020
#define IDC_DIALOG_HELP 3021
#define IDC_LIST 3030
#define IDC_READ_LEGAL 3040
#define IDC_RENDER 3045
#define IDC_RERUN_LIST 3050
#define IDC_SAVE_LEGAL 3055
#define IDC_SET_NO_RENDER 3060
#define IDC_VERSION_TEXT 3065
#define IDC_ADD_FILE 3070
#define IDC_REMOVE_FILE 3075
#define IDC_RERUN_RENDER 3080
#define IDC_RERUN_STATISTICS 3085
// Tip of the day: the check box, Previous and Next, the area the tip is painted in.
#define IDC_TIP_TOMORROW 3090
#define IDC_PREVIOUS_TIP 3100
#define IDC_NEXT_TIP 3105
#define IDC_TIP_FRAME 3110
#define IDC_INI_BROWSE 3125
#define IDC_SHORT_HELP 3170
#define IDC_INI_SECTION 3175
#define IDC_RELOAD_ON_STARTUP 3190
#define IDC_QUEUE_COUNT 3195
#define IDC_QUEUE_AUTO_RENDER 3200
#define IDC_SCENE_NAME 3205
#define IDC_SCENE_FOLDER 3210
#define IDC_INI_NAME 3215
#define IDC_INI_FOLDER 3220
#define IDC_INI_CLEAR 3225
#define IDC_INI_EDIT 3230
#define IDC_INI_DEFAULT 3235
#define IDC_SCENE_DEFAULT 3240
#define IDC_SCENE_EDIT 3250
#define IDC_SCENE_BROWSE 3135

// Child windows of the main window.
#define IDC_REBAR 8000
#define IDC_MAIN_TOOLBAR 8001
#define IDC_HELP_TOOLBAR 8002
// The section box: at 2000 or above (lower numbers belong to the editor), and no command's.
#define IDC_SECTION_BOX 8005
#define IDC_STATUS_BAR 8100

// Other programs (test drivers, screen readers) ask for a command's state in both menu sets
// with this registered message: wParam the command, lParam 0 or a window that gets the
// items' texts by WM_COPYDATA.  The answer's bits: MENU_STATE_* for the menu bar's set, the
// same shifted by 4 for the popup set.
#define COMMAND_STATE_MESSAGE "KelnaCommandState"
#define MENU_STATE_PRESENT 1
#define MENU_STATE_ENABLED 2
#define MENU_STATE_CHECKED 4
