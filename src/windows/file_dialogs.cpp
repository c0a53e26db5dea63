#include "windows/file_dialogs.h"

#include <algorithm>
#include <vector>

#include "windows/dialog_support.h"
#include "windows/file_queue.h"
#include "windows/front_end_text.h"
#include "windows/main_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"

namespace {

constexpr const char RENDER_FILTER[] = "KLN source and INI (*.kln;*.ini)\0*.kln;*.ini\0";
constexpr DWORD QUEUE_BUFFER = 8192;

// Controls of the file-open dialog that the enlarged form moves.
enum { FILE_LIST = 1120, TYPE_LABEL = 1089, NAME_LABEL = 1090, READ_ONLY = 1040, NAME_FIELD = 1152, TYPE_LIST = 1136,
       HELP_BUTTON = 1038 };

// Two thirds of the screen, centred over the main window; the controls follow the growth.
void enlarge_open_dialog(HWND dialog) {
  RECT before;
  GetWindowRect(dialog, &before);
  const int w = GetSystemMetrics(SM_CXSCREEN) * 2 / 3, h = GetSystemMetrics(SM_CYSCREEN) * 2 / 3;
  const int dw = std::max(0, w - static_cast<int>(before.right - before.left));
  const int dh = std::max(0, h - static_cast<int>(before.bottom - before.top));
  if (dw == 0 && dh == 0) return;
  SetWindowPos(dialog, nullptr, 0, 0, before.right - before.left + dw, before.bottom - before.top + dh,
               SWP_NOMOVE | SWP_NOZORDER);
  Centre_Window(Main_Window, dialog, false);
  Fit_Window_On_Screen(nullptr, dialog);
  Move_Dialog_Control(dialog, FILE_LIST, 0, 0, dw, dh);
  for (int id : {TYPE_LABEL, NAME_LABEL, READ_ONLY}) Move_Dialog_Control(dialog, id, 0, dh, 0, 0);
  for (int id : {NAME_FIELD, TYPE_LIST}) Move_Dialog_Control(dialog, id, 0, dh, dw, 0);
  for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), static_cast<int>(HELP_BUTTON)}) Move_Dialog_Control(dialog, id, dw, dh, 0, 0);
  InvalidateRect(dialog, nullptr, TRUE);
}

UINT_PTR CALLBACK Open_File_Dialog_Hook(HWND hook, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == CDN_INITDONE)
    enlarge_open_dialog(GetParent(hook));
  return 0;
}

std::vector<char> name_buffer(const std::string& initial, size_t size) {
  std::vector<char> buffer(size, '\0');
  initial.copy(buffer.data(), size - 1);
  return buffer;
}

}  // namespace

void Init_Open_File_Name(OPENFILENAMEA& record, HWND owner, const char* title, char* file_name, DWORD size,
                         const char* initial_folder, const char* default_extension, const char* filter) {
  record = {};
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the 76-byte record
  record.hwndOwner = owner;
  record.hInstance = GetModuleHandleA(nullptr);
  record.lpstrFilter = filter;
  record.nFilterIndex = 1;
  record.lpstrFile = file_name;
  record.nMaxFile = size;
  record.lpstrInitialDir = initial_folder;
  record.lpstrTitle = title;
  record.lpstrDefExt = default_extension;
  record.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (Settings.UseW95UserInterface) {
    record.Flags |= OFN_EXPLORER;
    if (Settings.UseFileTemplate) {
      record.Flags |= OFN_ENABLEHOOK;
      record.lpfnHook = Open_File_Dialog_Hook;
    }
  } else if (Settings.UseFileTemplate) {
    // The old dialog has no hook to enlarge it: a template of our own gives it the room.
    const bool windows_nt = (GetVersion() & 0x80000000u) == 0;
    record.Flags |= OFN_ENABLETEMPLATE;
    record.hInstance = GetModuleHandleA(nullptr);
    record.lpTemplateName = MAKEINTRESOURCEA(windows_nt ? IDD_OPEN_FILE_NT : IDD_OPEN_FILE);
  }
}

std::optional<std::string> Browse_Render_File(HWND owner) {
  std::vector<char> name = name_buffer(Settings.LastRenderName, MAX_PATH);
  const std::string folder = Strip_Folder_Backslash(Settings.LastRenderPath);
  OPENFILENAMEA record;
  Init_Open_File_Name(record, owner, "Render File", name.data(), MAX_PATH, folder.c_str(), "kln", RENDER_FILTER);
  if (!GetOpenFileNameA(&record)) return std::nullopt;
  const std::string path = name.data();
  const SplitPath split = Split_Folder(path);
  Settings.LastRenderPath = split.folder;
  Settings.LastRenderName = split.name;
  return path;
}

std::vector<std::string> Add_Queue_Files(HWND owner, int have) {
  std::vector<std::string> added;
  if (have >= MAX_QUEUE_ENTRIES) {
    Message_Box("File queue is full", "Cannot add any more files!");
    return added;
  }
  std::vector<char> names = name_buffer(Settings.LastRenderName, QUEUE_BUFFER);
  const std::string folder = Strip_Folder_Backslash(Settings.LastQueuePath);
  OPENFILENAMEA record;
  Init_Open_File_Name(record, owner, "Add to Queue", names.data(), QUEUE_BUFFER, folder.c_str(), "kln", RENDER_FILTER);
  record.Flags |= OFN_ALLOWMULTISELECT;
  if (!GetOpenFileNameA(&record)) return added;
  // One file: its full path.  Several: the folder, then the names, each ended by a NUL (the
  // old interface separates them by blanks).
  std::vector<std::string> parts;
  const char separator = (record.Flags & OFN_EXPLORER) ? '\0' : ' ';
  std::string part;
  for (DWORD i = 0; i < QUEUE_BUFFER; i++) {
    const char c = names[i];
    if (c == separator || c == '\0') {
      if (part.empty()) break;
      parts.push_back(part);
      part.clear();
      if (c == '\0' && separator != '\0') break;
    } else {
      part += c;
    }
  }
  if (parts.empty()) return added;
  if (parts.size() == 1) {
    Settings.LastQueuePath = Split_Folder(parts[0]).folder;
    added.push_back(parts[0]);
    return added;
  }
  Settings.LastQueuePath = Strip_Folder_Backslash(parts[0]);
  for (size_t i = 1; i < parts.size(); i++) {
    if (have + static_cast<int>(added.size()) >= MAX_QUEUE_ENTRIES) {
      Message_Box("File queue is full", "Cannot add any more files!");
      break;
    }
    std::string path = Join_Folder(parts[0], parts[i]);
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    added.push_back(path);
  }
  return added;
}

std::optional<std::string> Choose_Ini_File(HWND owner, std::string& folder) {
  std::vector<char> name(MAX_PATH, '\0');
  const std::string start = Strip_Folder_Backslash(folder);
  OPENFILENAMEA record;
  Init_Open_File_Name(record, owner, "Choose INI File", name.data(), MAX_PATH, start.c_str(), "ini",
                      "INI files (*.ini)\0*.ini\0");
  if (!GetOpenFileNameA(&record)) return std::nullopt;
  folder = Split_Folder(name.data()).folder;
  return std::string(name.data());
}

std::optional<std::string> Browse_Tile_Bitmap(HWND owner) {
  std::vector<char> name = name_buffer(Settings.LastBitmapName, MAX_PATH);
  const std::string folder = Strip_Folder_Backslash(Settings.LastBitmapPath);
  OPENFILENAMEA record;
  Init_Open_File_Name(record, owner, "Tile Bitmap File", name.data(), MAX_PATH, folder.c_str(), "bmp",
                      "BMP files (*.bmp)\0*.bmp\0");
  if (!GetOpenFileNameA(&record)) return std::nullopt;
  const SplitPath split = Split_Folder(name.data());
  Settings.LastBitmapPath = split.folder;
  Settings.LastBitmapName = split.name;
  return std::string(name.data());
}
