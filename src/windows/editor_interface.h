#pragma once
// What the program and a tab editor DLL (tabedit.dll) exchange: the entries the program
// looks up by name, their calling convention, the versions it accepts and the numbers both
// sides agree on.  A DLL exports the entries undecorated (__stdcall with --kill-at, or a
// .def file).  This header is the whole contract: an editor needs nothing else of ours.
#include <windows.h>

#include "windows/editor_entries.h"

#define EDITOR_CALL __stdcall

// GetFlags bits.
constexpr DWORD EDITOR_FLAG_CAN_OPEN = 0x01;      // another file can be opened
constexpr DWORD EDITOR_FLAG_MESSAGE_TAB = 0x20;   // the message tab is the active tab
constexpr DWORD EDITOR_FLAG_CAN_SAVE = 0x40;      // Save is available for the active file

// The editor tells the main window of changes by WM_COMMAND base + n; n 0 with its flags in
// the second parameter when the active tab changed, n 2 with 1 or 0 when the active file's
// modified state changed.
constexpr int EDITOR_NOTIFY_BASE = 2900;
constexpr int EDITOR_NOTIFY_TAB_CHANGED = 0;
constexpr int EDITOR_NOTIFY_MODIFIED = 2;

// The editor's own menu commands lie below this number; the program hands them back.
constexpr int EDITOR_FIRST_PROGRAM_COMMAND = 2000;

// Popups of GetMenuHandle.
enum EditorPopup { EDITOR_POPUP_FILE, EDITOR_POPUP_EDIT, EDITOR_POPUP_SEARCH, EDITOR_POPUP_TEXT, EDITOR_POPUP_INSERT,
                   EDITOR_POPUP_EDITOR, EDITOR_POPUP_COUNT };

extern "C" {
using GetDLLVersion_Entry = DWORD(EDITOR_CALL*)();
using CreateTabWindow_Entry = HWND(EDITOR_CALL*)(HWND main_window, HWND status_bar, const char* home);
using SetWindowPosition_Entry = void(EDITOR_CALL*)(int x, int y, int width, int height);
using SetMessageWindow_Entry = void(EDITOR_CALL*)(HWND message_window);
using RestoreState_Entry = void(EDITOR_CALL*)(int restore);
using SaveState_Entry = void(EDITOR_CALL*)();
using SelectFile_Entry = int(EDITOR_CALL*)(const char* file);
using BrowseFile_Entry = int(EDITOR_CALL*)(int open);
// A null name opens a new empty file; not 0: opened.
using LoadFile_Entry = int(EDITOR_CALL*)(const char* file);
using CloseFile_Entry = int(EDITOR_CALL*)(int which);
using SaveFile_Entry = int(EDITOR_CALL*)(int which);
using ExternalLoadFile_Entry = int(EDITOR_CALL*)(const char* parameter);
using GetTab_Entry = int(EDITOR_CALL*)(int index);
using GetFlags_Entry = DWORD(EDITOR_CALL*)();
// The active tab's file; null on the message tab or for a file without a name.
using GetFilename_Entry = const char*(EDITOR_CALL*)();
// 1 the next tab, 0 the previous one.
using NextTab_Entry = void(EDITOR_CALL*)(int direction);
// 0: refused (unsaved files the user keeps open).
using CanClose_Entry = int(EDITOR_CALL*)(int ask);
using SaveModified_Entry = int(EDITOR_CALL*)(int which);
using ShowMessages_Entry = void(EDITOR_CALL*)(int show);
using DispatchMenuId_Entry = void(EDITOR_CALL*)(int command);
using SetVisible_Entry = void(EDITOR_CALL*)(int visible);
using GetMenuHandle_Entry = HMENU(EDITOR_CALL*)(int popup);
using SetNotifyBase_Entry = void(EDITOR_CALL*)(HWND main_window, int base);
using UpdateMenus_Entry = void(EDITOR_CALL*)(HMENU menu);
using GetContextHelp_Entry = void(EDITOR_CALL*)();
using SetTabFocus_Entry = void(EDITOR_CALL*)(HWND window);
// Lines and columns count from 1.
using ShowParseError_Entry = int(EDITOR_CALL*)(const char* file, const char* message, int line, int column);
// Not 0: the editor handled the message and *result is the answer.
using PassOnMessage_Entry = int(EDITOR_CALL*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                              LRESULT* result);
}
