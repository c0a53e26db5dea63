#pragma once
// The main window: menu bar, message area and status bar.  It dispatches commands, runs the
// one-second timer (progress figures, the file queue), takes dropped files, sits in the
// notification area on request, and takes the private messages of the render thread, of a
// second instance and of other programs.
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <string>

#include "windows/file_queue.h"

extern HWND Main_Window;
extern HACCEL Accelerator_Table;
// Ticks of the one-second timer (read by the render thread's title progress).
extern std::atomic<int> Timer_Ticks;
// The parameter of the quit message when the main window is destroyed: the program's status.
extern int Main_Quit_Code;

// Files waiting to be rendered one after another while AutoRender is on.
extern FileQueue File_Queue;


LRESULT CALLBACK Main_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND Create_Main_Window(HINSTANCE instance);
// Files dropped on the window: scenes, include and INI files join the file queue, a .bmp
// becomes the message window's tile, others are offered to the extensions or refused.
void Handle_Dropped_Files(HDROP drop);
// Places the message window between the toolbar and the status bar.
void Layout_Message_Area(bool erase);
// Applies the saved placement of the main window.
void Show_Main_Window();

// The file becomes the one a plain render renders (its folder and name are kept apart).
void Set_Scene_File(const std::string& path);
// Asks this program's main window to render a file (the render-file message): while a
// render runs it stops that render instead.
void Post_Render_File(const std::string& path);

// The Clear Queue item shows the queue's size; save: the queue is written to the settings.
void Update_Queue_Menu(bool save);
// Start-up with ReloadOnStartup: the saved queue comes back.
void Reload_File_Queue();
// Command 2010.
void Clear_File_Queue();

// The notification area ("tray").  Tray_Add returns the system's answer.
bool Tray_Add(HWND window, UINT icon_number, HICON icon, const char* tip);
bool Tray_Set_Tip(HWND window, UINT icon_number, const char* tip);
bool Tray_Remove(HWND window, UINT icon_number);
// Command 2440: to the tray, or back from it.
void Toggle_Tray();
void Restore_From_Tray();
bool Main_Window_In_Tray();
// Start-up: the tray needs the Windows-95 interface.
void Allow_Tray(bool allowed);
// Shutdown: the icon goes.
void Remove_Tray_Icon();
