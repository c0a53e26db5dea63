// tabedit.dll for the Windows checks: a small tab editor that the program hosts.  A tab
// control with a message tab (the program's message window) and one tab per file, each an
// EDIT control.  Every call the program makes is logged, with its arguments and answer, to
// tabedit.log beside the DLL, so that a check can see what was called and in which order.
//
// Build flags make the variants the checks need:
//   TABEDIT_VERSION=n      GetDLLVersion answers n
//   TABEDIT_REFUSE=1       CanClose and SaveModified refuse
//   TABEDIT_NO_WINDOW=1    CreateTabWindow fails
//   -D<Entry>=<other>      the entry is exported under another name, so it is missing
#include <windows.h>

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "windows/editor_interface.h"

#ifndef TABEDIT_VERSION
#define TABEDIT_VERSION 0x202
#endif
#ifndef TABEDIT_REFUSE
#define TABEDIT_REFUSE 0
#endif
#ifndef TABEDIT_NO_WINDOW
#define TABEDIT_NO_WINDOW 0
#endif

// extern "C" keeps C++ name mangling off the exported names; the calling convention comes
// separately from EDITOR_CALL.
#define ENTRY extern "C" __declspec(dllexport)

namespace {

// At this count open_file refuses another file and flags() drops EDITOR_FLAG_CAN_OPEN.
constexpr int MAX_FILES = 4;
constexpr const char* TAB_WINDOW_CLASS = "TabEditWindow";
constexpr int TAB_CONTROL_ID = 100;
constexpr int FIRST_EDIT_ID = 200;

// The editor's own commands (below the program's numbers).
enum : int { CMD_SELECT_ALL = 1001, CMD_UPPER_CASE = 1101, CMD_INSERT_DATE = 1201, CMD_FIND = 1301,
             CMD_NEXT_TAB = 1401, CMD_WRAP = 1402 };

struct FileTab {
  std::string path;  // empty for a new file
  HWND edit = nullptr;
  bool modified = false;
};

// Set in DllMain. beside_dll needs it to find the DLL's own folder, and the window class and the
// windows are created with it.
HINSTANCE dll_instance = nullptr;
HWND main_window = nullptr;
HWND tab_window = nullptr;   // ours: holds the tab control, the message window and the edits
HWND tab_control = nullptr;
HWND message_window = nullptr;
// While this is 0, notify() sends nothing; SetNotifyBase supplies the value.
int notify_base = 0;
// Kept in step with the tab control: files[i] belongs to tab i + 1, because tab 0 is the message
// tab. Code that adds or removes an entry must do the same to the control.
std::vector<FileTab> files;  // tab i + 1
int active = 0;              // 0 the message tab
// The file tab to return to when ShowMessages(0) is called; 0 when there is none.
int tab_before_messages = 0;
bool filling = false;        // the text is being set: no modified notification
HMENU popups[EDITOR_POPUP_COUNT] = {};
// Holds the text that GetFilename returns a pointer to, so the pointer stays good until the next
// GetFilename call.
std::string file_name_answer;

// Passing the DLL's instance gives the DLL's path; a null instance would give that of the
// program's executable. A path without a slash yields the bare name, which is relative to the
// current folder.
std::string beside_dll(const char* name) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(dll_instance, path, sizeof path);
  std::string folder = path;
  const size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  return folder + name;
}

// Opens, appends and closes for each line, so a check can read the log while the program still
// runs. Text past 1199 characters is cut off by vsnprintf, and if the log can't be opened the call
// goes unrecorded.
void log_call(const char* format, ...) {
  char line[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  FILE* log = std::fopen(beside_dll("tabedit.log").c_str(), "a");
  if (log == nullptr) return;
  std::fprintf(log, "%s\n", line);
  std::fclose(log);
}

const char* text_or_null(const char* text) { return text != nullptr ? text : "(null)"; }

// Computed afresh from files and active at each call. On the message tab CAN_SAVE is never set,
// and files[active - 1] isn't touched, as the index would be -1.
DWORD flags() {
  DWORD f = 0;
  if (static_cast<int>(files.size()) < MAX_FILES) f |= EDITOR_FLAG_CAN_OPEN;
  if (active == 0) f |= EDITOR_FLAG_MESSAGE_TAB;
  else if (files[active - 1].modified) f |= EDITOR_FLAG_CAN_SAVE;
  return f;
}

// SendMessage returns only after the program has handled the message, and the program may call
// entries of this DLL meanwhile. Callers therefore update files and active before they notify.
void notify(int n, LPARAM value) {
  if (main_window != nullptr && notify_base != 0) SendMessageA(main_window, WM_COMMAND, notify_base + n, value);
}

// The area inside the tabs, in the tab control's client coordinates. They also serve for the
// contents, which are children of tab_window, because the control sits at 0, 0 in that window.
RECT display_area() {
  RECT area;
  GetClientRect(tab_control, &area);
  TabCtrl_AdjustRect(tab_control, FALSE, &area);
  return area;
}

// The window of a tab: the message window or the file's edit control.
HWND tab_content(int tab) { return tab == 0 ? message_window : files[tab - 1].edit; }

// Sizes the content of each tab but shows only the active one. Before the control exists it does
// nothing, and a message window not yet set is skipped.
void place_contents() {
  if (tab_control == nullptr) return;
  const RECT area = display_area();
  for (int tab = 0; tab <= static_cast<int>(files.size()); tab++) {
    const HWND content = tab_content(tab);
    if (content == nullptr) continue;
    // The contents are siblings of the tab control, so they have to be placed on top of it to be
    // seen.
    SetWindowPos(content, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 tab == active ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  }
}

// The common path for changing tabs, whether by click, open, close or NextTab. It ignores a number
// out of range. Setting the selection from code sends no TCN_SELCHANGE, so this doesn't call
// itself again through Tab_Window_Proc.
void select_tab(int tab) {
  if (tab < 0 || tab > static_cast<int>(files.size())) return;
  active = tab;
  TabCtrl_SetCurSel(tab_control, tab);
  place_contents();
  notify(EDITOR_NOTIFY_TAB_CHANGED, static_cast<LPARAM>(flags()));
}

std::string tab_label(const FileTab& file) {
  if (file.path.empty()) return "Untitled";
  const size_t slash = file.path.find_last_of("\\/");
  return slash == std::string::npos ? file.path : file.path.substr(slash + 1);
}

// The file's text with every line end as an edit control wants it (CR LF).
bool read_text(const std::string& path, std::string& text) {
  // Binary mode keeps the C library from translating line ends, so the loop sees the bytes as
  // stored.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  text.clear();
  // An int, not a char, so that the byte 0xFF stays distinct from EOF.
  int c;
  int previous = 0;
  while ((c = std::fgetc(f)) != EOF) {
    // "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is because the previous byte is already
    // a CR.
    if (c == '\n' && previous != '\r') text += '\r';
    text += static_cast<char>(c);
    previous = c;
  }
  std::fclose(f);
  return true;
}

bool write_text(const FileTab& file) {
  const int length = GetWindowTextLengthA(file.edit);
  // One byte more than the text, for the terminator that GetWindowText writes; the resize below
  // removes it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(file.edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  FILE* f = std::fopen(file.path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // can also report an error of its own when buffered data is flushed.
  return std::fclose(f) == 0 && written;
}

// Answers the tab number, not the index into files, so 0 can mean not found. Case is ignored, as
// in Windows file names.
int find_file(const char* path) {
  for (size_t i = 0; i < files.size(); i++)
    if (lstrcmpiA(files[i].path.c_str(), path) == 0) return static_cast<int>(i) + 1;
  return 0;
}

// Opens path in a new tab, or an empty untitled one for null. A file that is already open is just
// selected, which works even when MAX_FILES is reached. On success (1) the file's tab is the
// active one, and ShowParseError relies on this. On failure (0) neither files nor the tabs have
// changed.
int open_file(const char* path) {
  if (tab_control == nullptr) return 0;
  if (path != nullptr) {
    if (const int tab = find_file(path)) {
      select_tab(tab);
      return 1;
    }
  }
  if (static_cast<int>(files.size()) >= MAX_FILES) return 0;
  std::string text;
  if (path != nullptr && !read_text(path, text)) return 0;
  FileTab file;
  file.path = path != nullptr ? path : "";
  // The parent is tab_window, not the tab control, so that the edit's EN_CHANGE reaches
  // Tab_Window_Proc.
  file.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                              WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                  ES_WANTRETURN | ES_NOHIDESEL,
                              0, 0, 10, 10, tab_window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(FIRST_EDIT_ID + files.size())),
                              dll_instance, nullptr);
  if (file.edit == nullptr) return 0;
  filling = true;
  SetWindowTextA(file.edit, text.c_str());
  filling = false;
  files.push_back(file);
  const std::string label = tab_label(file);
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(label.c_str());
  // After push_back the size is the new tab's number: the first file gives 1, right behind the
  // message tab.
  TabCtrl_InsertItem(tab_control, static_cast<int>(files.size()), &item);
  select_tab(static_cast<int>(files.size()));
  return 1;
}

// Fails for an untitled file, as there is no path to write to. After a failed write the file stays
// marked as modified and the program isn't notified.
bool save_file(FileTab& file) {
  if (file.path.empty() || !write_text(file)) return false;
  file.modified = false;
  notify(EDITOR_NOTIFY_MODIFIED, 0);
  return true;
}

// Removes the edit, the entry and the tab together, so that the numbering still matches when
// select_tab runs. With files in tabs 1 to 3, closing 2 makes the old 3 the new 2 and selects 1;
// closing 1 selects the message tab.
void close_tab(int tab) {
  if (tab < 1 || tab > static_cast<int>(files.size())) return;
  DestroyWindow(files[tab - 1].edit);
  files.erase(files.begin() + (tab - 1));
  TabCtrl_DeleteItem(tab_control, tab);
  select_tab(tab - 1);
}

void select_line(HWND edit, int line, int column) {
  const int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
  if (line < 1) line = 1;
  if (line > lines) line = lines;
  const int start = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, line - 1, 0));
  // EM_LINELENGTH takes a character position and not a line number, so the line's start is passed.
  const int length = static_cast<int>(SendMessageA(edit, EM_LINELENGTH, start, 0));
  (void)column;
  SendMessageA(edit, EM_SETSEL, start, start + length);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK Tab_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // This may arrive while the window is still being created, before there is a tab control;
    // hence the check here and the one in place_contents.
    case WM_SIZE:
      if (tab_control != nullptr) MoveWindow(tab_control, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      place_contents();
      return 0;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom == tab_control && header->code == TCN_SELCHANGE) select_tab(TabCtrl_GetCurSel(tab_control));
      return 0;
    }
    case WM_COMMAND:
      // Only the first change to an unmodified file counts, so the program gets one notification
      // and not one per keystroke. A save clears the flag, and the next change notifies again.
      if (HIWORD(wparam) == EN_CHANGE && !filling && active > 0 &&
          reinterpret_cast<HWND>(lparam) == files[active - 1].edit && !files[active - 1].modified) {
        files[active - 1].modified = true;
        notify(EDITOR_NOTIFY_MODIFIED, 1);
      }
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HMENU make_popup(std::initializer_list<std::pair<int, const char*>> items) {
  const HMENU popup = CreatePopupMenu();
  for (const auto& [id, text] : items) {
    if (id == 0) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    else AppendMenuA(popup, MF_STRING, static_cast<UINT_PTR>(id), text);
  }
  return popup;
}

// Runs at the first GetMenuHandle call; later calls keep the same menus, so handles already given
// out don't change.
void make_popups() {
  if (popups[0] != nullptr) return;
  // The File popup stands in for the program's own, so it offers its file commands and Exit.
  popups[EDITOR_POPUP_FILE] = make_popup({{2330, "&New\tCtrl+N"}, {2325, "&Open...\tCtrl+O"}, {2345, "&Save"},
                                          {2460, "&Close"}, {0, nullptr}, {2040, "E&xit"}});
  popups[EDITOR_POPUP_EDIT] = make_popup({{CMD_SELECT_ALL, "Select &All"}});
  popups[EDITOR_POPUP_SEARCH] = make_popup({{CMD_FIND, "&Find..."}});
  popups[EDITOR_POPUP_TEXT] = make_popup({{CMD_UPPER_CASE, "&Upper Case"}});
  popups[EDITOR_POPUP_INSERT] = make_popup({{CMD_INSERT_DATE, "&Date"}});
  popups[EDITOR_POPUP_EDITOR] = make_popup({{CMD_NEXT_TAB, "&Next Tab"}, {CMD_WRAP, "&Wrap"}});
}

std::string state_file() { return beside_dll("tabedit.ini"); }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) dll_instance = instance;
  return TRUE;
}

ENTRY DWORD EDITOR_CALL GetDLLVersion() {
  log_call("GetDLLVersion() -> %04x", TABEDIT_VERSION);
  return TABEDIT_VERSION;
}

ENTRY HWND EDITOR_CALL CreateTabWindow(HWND main, HWND status, const char* home) {
  main_window = main;
  (void)status;
  // The failing variant leaves tab_control null, and open_file then refuses every file.
  if (TABEDIT_NO_WINDOW) {
    log_call("CreateTabWindow(%s) -> (null)", text_or_null(home));
    return nullptr;
  }
  // Registers the tab control's window class, which must exist before WC_TABCONTROLA can be
  // created.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSA c = {};
  c.lpfnWndProc = Tab_Window_Proc;
  c.hInstance = dll_instance;
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = TAB_WINDOW_CLASS;
  RegisterClassA(&c);
  tab_window = CreateWindowExA(0, TAB_WINDOW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100, main,
                               nullptr, dll_instance, nullptr);
  tab_control = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100,
                                tab_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(TAB_CONTROL_ID)),
                                dll_instance, nullptr);
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("Messages");
  // The message tab goes in first, at index 0; the numbering of the file tabs depends on it.
  TabCtrl_InsertItem(tab_control, 0, &item);
  log_call("CreateTabWindow(%s) -> %s", text_or_null(home), tab_window != nullptr ? "window" : "(null)");
  return tab_window;
}

ENTRY void EDITOR_CALL SetWindowPosition(int x, int y, int width, int height) {
  log_call("SetWindowPosition(%d, %d, %d, %d)", x, y, width, height);
  // A change of size brings WM_SIZE to Tab_Window_Proc, which fits the tab control and the
  // contents.
  if (tab_window != nullptr) MoveWindow(tab_window, x, y, width, height, TRUE);
}

ENTRY void EDITOR_CALL SetMessageWindow(HWND window) {
  log_call("SetMessageWindow(%s)", window != nullptr ? "window" : "(null)");
  message_window = window;
  // The message window must be a child of tab_window, because place_contents positions it in that
  // window's coordinates.
  if (window != nullptr && GetParent(window) != tab_window) SetParent(window, tab_window);
  place_contents();
}

ENTRY void EDITOR_CALL RestoreState(int restore) {
  log_call("RestoreState(%d)", restore);
  if (!restore) return;
  const std::string ini = state_file();
  const int count = static_cast<int>(GetPrivateProfileIntA("Files", "Count", 0, ini.c_str()));
  // Each open_file selects its tab, so the last file restored ends up active. A file that can't be
  // read any more is passed over.
  for (int i = 0; i < count && i < MAX_FILES; i++) {
    char key[16];
    char path[MAX_PATH] = "";
    std::snprintf(key, sizeof key, "File%d", i);
    GetPrivateProfileStringA("Files", key, "", path, sizeof path, ini.c_str());
    if (path[0] != '\0') open_file(path);
  }
}

ENTRY void EDITOR_CALL SaveState() {
  log_call("SaveState()");
  const std::string ini = state_file();
  // A null key deletes the whole section. Otherwise, after three files and then one, File1 and
  // File2 of the earlier state would remain.
  WritePrivateProfileStringA("Files", nullptr, nullptr, ini.c_str());
  int count = 0;
  for (const FileTab& file : files) {
    if (file.path.empty()) continue;
    char key[16];
    // count advances only for files with a path, so the keys run from File0 without gaps, as
    // RestoreState reads them.
    std::snprintf(key, sizeof key, "File%d", count++);
    WritePrivateProfileStringA("Files", key, file.path.c_str(), ini.c_str());
  }
  WritePrivateProfileStringA("Files", "Count", std::to_string(count).c_str(), ini.c_str());
}

ENTRY int EDITOR_CALL SelectFile(const char* file) {
  log_call("SelectFile(%s) -> 0", text_or_null(file));
  return 0;
}

ENTRY int EDITOR_CALL BrowseFile(int open) {
  char path[MAX_PATH] = "";
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = main_window;
  dialog.lpstrFilter = "Scene files (*.kln;*.inc;*.ini)\0*.kln;*.inc;*.ini\0All files\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Open File";
  // OFN_NOCHANGEDIR keeps the dialog from changing the current folder of the whole program.
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Logged before the dialog as well as after it, so the call is visible while the dialog is still
  // waiting. Cancelling gives 0.
  log_call("BrowseFile(%d)", open);
  const int opened = GetOpenFileNameA(&dialog) ? open_file(path) : 0;
  log_call("BrowseFile -> %d", opened);
  return opened;
}

namespace {
int logged_open(const char* entry, const char* file) {
  const int opened = open_file(file);
  log_call("%s(%s) -> %d", entry, text_or_null(file), opened);
  return opened;
}
}  // namespace

ENTRY int EDITOR_CALL LoadFile(const char* file) { return logged_open("LoadFile", file); }

ENTRY int EDITOR_CALL CloseFile(int which) {
  // The active tab is the one closed; which is only logged. The message tab can't be closed and
  // answers 0.
  const int closed = active > 0 ? 1 : 0;
  log_call("CloseFile(%d) -> %d", which, closed);
  if (closed) close_tab(active);
  return closed;
}

ENTRY int EDITOR_CALL SaveFile(int which) {
  const int saved = active > 0 && save_file(files[active - 1]) ? 1 : 0;
  log_call("SaveFile(%d) -> %d", which, saved);
  return saved;
}

ENTRY int EDITOR_CALL ExternalLoadFile(const char* parameter) { return logged_open("ExternalLoadFile", parameter); }

ENTRY int EDITOR_CALL GetTab(int index) {
  log_call("GetTab(%d) -> %d", index, active);
  return active;
}

ENTRY DWORD EDITOR_CALL GetFlags() {
  const DWORD f = flags();
  log_call("GetFlags() -> %02lx", static_cast<unsigned long>(f));
  return f;
}

ENTRY const char* EDITOR_CALL GetFilename() {
  // The message tab and an untitled file both give an empty string here, which goes out as a null
  // pointer.
  file_name_answer = active > 0 ? files[active - 1].path : std::string();
  log_call("GetFilename() -> %s", file_name_answer.empty() ? "(null)" : file_name_answer.c_str());
  return file_name_answer.empty() ? nullptr : file_name_answer.c_str();
}

ENTRY void EDITOR_CALL NextTab(int direction) {
  log_call("NextTab(%d)", direction);
  const int tabs = static_cast<int>(files.size()) + 1;
  // Wraps at both ends. With two files there are 3 tabs: back from tab 0 is (0 + 2) % 3 = 2, and
  // forward from tab 2 is (2 + 1) % 3 = 0. Adding tabs - 1 instead of subtracting 1 avoids a
  // negative remainder.
  select_tab((active + (direction ? 1 : tabs - 1)) % tabs);
}

ENTRY int EDITOR_CALL CanClose(int ask) {
  log_call("CanClose(%d) -> %d", ask, TABEDIT_REFUSE ? 0 : 1);
  return TABEDIT_REFUSE ? 0 : 1;
}

// Our stand-in saves every modified file that has a name without asking.
ENTRY int EDITOR_CALL SaveModified(int which) {
  int saved = 0;
  if (!TABEDIT_REFUSE)
    for (FileTab& file : files)
      if (file.modified && save_file(file)) saved++;
  log_call("SaveModified(%d) -> %d (saved %d)", which, TABEDIT_REFUSE ? 0 : 1, saved);
  return TABEDIT_REFUSE ? 0 : 1;
}

ENTRY void EDITOR_CALL ShowMessages(int show) {
  log_call("ShowMessages(%d)", show);
  if (show) {
    // A second ShowMessages(1) finds active at 0 and keeps the tab remembered by the first.
    if (active != 0) tab_before_messages = active;
    select_tab(0);
  } else {
    const int back = tab_before_messages;
    tab_before_messages = 0;
    // Files may have been closed in the meantime, so the remembered number is checked against the
    // present count.
    if (back > 0 && back <= static_cast<int>(files.size())) select_tab(back);
  }
}

ENTRY void EDITOR_CALL DispatchMenuId(int command) {
  log_call("DispatchMenuId(%d)", command);
  // Without a file there is no edit to act on, so on the message tab commands are logged and
  // nothing more.
  if (active == 0) return;
  const HWND edit = files[active - 1].edit;
  switch (command) {
    case CMD_SELECT_ALL: SendMessageA(edit, EM_SETSEL, 0, -1); break;
    // This goes through the exported entry, so the log shows a NextTab line after the
    // DispatchMenuId line.
    case CMD_NEXT_TAB: NextTab(1); break;
    default: break;
  }
}

ENTRY void EDITOR_CALL SetVisible(int visible) { log_call("SetVisible(%d)", visible); }

ENTRY HMENU EDITOR_CALL GetMenuHandle(int popup) {
  make_popups();
  // A number outside the range gives null instead of reading past the array.
  const HMENU menu = popup >= 0 && popup < EDITOR_POPUP_COUNT ? popups[popup] : nullptr;
  log_call("GetMenuHandle(%d) -> %s", popup, menu != nullptr ? "menu" : "(null)");
  return menu;
}

ENTRY void EDITOR_CALL SetNotifyBase(HWND main, int base) {
  log_call("SetNotifyBase(%s, %d)", main != nullptr ? "window" : "(null)", base);
  main_window = main;
  notify_base = base;
}

ENTRY void EDITOR_CALL UpdateMenus(HMENU menu) {
  log_call("UpdateMenus(%s)", menu != nullptr ? "menu" : "(null)");
  // The File popup is null until GetMenuHandle has been called. Its Save item follows CAN_SAVE:
  // enabled only while the active tab is a modified file.
  if (popups[EDITOR_POPUP_FILE] != nullptr)
    EnableMenuItem(popups[EDITOR_POPUP_FILE], 2345, MF_BYCOMMAND | ((flags() & EDITOR_FLAG_CAN_SAVE) ? MF_ENABLED : MF_GRAYED));
}

ENTRY void EDITOR_CALL GetContextHelp() { log_call("GetContextHelp()"); }

ENTRY void EDITOR_CALL SetTabFocus(HWND window) {
  log_call("SetTabFocus(%s)", window != nullptr ? "window" : "(null)");
  // The focus goes to the active tab's message window or edit; the window argument is only logged.
  const HWND content = tab_window != nullptr ? tab_content(active) : nullptr;
  if (content != nullptr) SetFocus(content);
}

ENTRY int EDITOR_CALL ShowParseError(const char* file, const char* message, int line, int column) {
  const int opened = file != nullptr ? open_file(file) : 0;
  // Runs only after a successful open_file, which leaves a file tab active, so active - 1 is a
  // valid index.
  if (opened) select_line(files[active - 1].edit, line, column);
  log_call("ShowParseError(%s, %s, %d, %d) -> %d", text_or_null(file), text_or_null(message), line, column, opened);
  return opened;
}

ENTRY int EDITOR_CALL PassOnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  (void)window;
  (void)lparam;
  (void)result;
  log_call("PassOnMessage(%04x, %lu) -> 0", message, static_cast<unsigned long>(wparam));
  return 0;
}
