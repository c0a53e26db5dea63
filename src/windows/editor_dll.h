#pragma once
// The tab editor DLL (tabedit.dll): loaded once at start-up from the program's own folder,
// else from the home folder's bin folder, checked and driven through its entries.  Every
// wrapper answers as if there were no editor while it is off, so callers need not ask.
#include <windows.h>

#include <string>
#include <vector>

// Loads the DLL from the first path, else the second; true when it can be used.  On false
// (after the boxes that say why) the editor stays off for this run.
bool Load_Editor_DLL(const std::string& first, const std::string& second);

// Start-up, in this order: the DLL is loaded (UseEditors goes off for this run when it
// cannot be), the main window is told as the one to notify, the tab window becomes the
// message window's parent, the message window is handed to it, the menus and the files of
// the last run come back (unless restore is false), and the files named with /EDIT open.
void Start_Editor(const std::string& program_path, const std::string& home);
void Editor_Main_Window_Created(HWND main_window);
HWND Editor_Message_Parent(HWND main_window, HWND status_bar, const std::string& home);
void Editor_Message_Window_Created(HWND message_window);
void Editor_First_State(bool restore);
void Editor_Open_Files(const std::vector<std::string>& files);

// The message area: true when the editor placed its tab window there.
bool Editor_Place_Tab_Window(int x, int y, int width, int height);
// Main-window messages the editor sees first; true when answered (the answer in result).
bool Editor_Main_Message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
// A dropped scene, include or INI file (or another when no extension took it): true when
// the editor is the destination and dealt with it.
bool Editor_Take_Dropped_File(const std::string& file);
// A render starts (the message tab comes to the front) or ended with the engine's code
// (back to the file after success; a parse error opens its file at its line).
void Editor_Render_Starts();
void Editor_Render_Ended(int code);
// The open files' list, saved with the settings.
void Editor_Save_State();

// The wrappers with the answers of an absent editor where they matter.
DWORD Editor_GetFlags();                 // 0x20 without editor
std::string Editor_GetFilename();        // empty without editor
int Editor_CanClose();                   // 1 without editor
int Editor_SaveModified();               // 1 without editor
int Editor_LoadFile(const char* file);   // 0 without editor
int Editor_ExternalLoadFile(const char* parameter);
int Editor_ShowParseError(const char* file, const char* message, int line, int column);
HMENU Editor_GetMenuHandle(int popup);   // none without editor
void Editor_ShowMessages(int show);
