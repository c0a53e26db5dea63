#include "windows/settings_dialogs.h"

#include <string>

#include "windows/dialog_support.h"
#include "windows/file_dialogs.h"
#include "windows/front_end_hooks.h"
#include "windows/front_end_text.h"
#include "windows/help.h"
#include "windows/main_window.h"
#include "windows/render_control.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/toolbar.h"

namespace {

constexpr int NAME_LIMIT = MAX_PATH - 1;  // a whole file name, not the 64 characters of old
constexpr int SECTION_LIMIT = 63;
constexpr int COMMAND_LINE_LIMIT = 779;

// What the render settings dialog remembers while it is open.
struct SettingsDialogState {
  std::string ini_name;     // the INI name last accepted (restored when a backslash is typed)
  std::string scene_name;   // the same for the scene
  std::string ini_path;     // the file whose sections fill the section box
  FILETIME ini_time = {};   // and its modification time
  bool region_flag = false; // the command line shown held the one-shot region
  bool editor_file = false; // the scene group shows the editor's file and is locked
};
SettingsDialogState state;

FILETIME modification_time(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return FILETIME{};
  return data.ftLastWriteTime;
}

bool same_time(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

std::string region_without_blank() {
  const std::string& region = Render_Setup.one_shot_region;
  return !region.empty() && region[0] == ' ' ? region.substr(1) : region;
}

// The command line into its box; the flag says whether it holds the one-shot region.
void show_command_line(HWND dialog, const std::string& command_line = Settings.CommandLine) {
  const std::string bare = region_without_blank();
  state.region_flag = !bare.empty() && command_line.find(bare) != std::string::npos;
  SetDlgItemTextA(dialog, IDC_COMMAND_LINE, command_line.c_str());
  SendDlgItemMessageA(dialog, IDC_COMMAND_LINE, EM_LIMITTEXT, COMMAND_LINE_LIMIT, 0);
}

// The command line read back; a one-shot region the user took out serves no render.
void take_command_line(HWND dialog) {
  Settings.CommandLine = Dialog_Text(dialog, IDC_COMMAND_LINE, COMMAND_LINE_LIMIT);
  if (state.region_flag && Settings.CommandLine.find(region_without_blank()) == std::string::npos)
    Render_Setup.one_shot_region.clear();
}

std::string ini_path_shown(HWND dialog) {
  return Join_Folder(Dialog_Text(dialog, IDC_INI_FOLDER, NAME_LIMIT), Dialog_Text(dialog, IDC_INI_NAME, NAME_LIMIT));
}

void fill_sections(HWND dialog, const std::string& path) {
  const HWND box = GetDlgItem(dialog, IDC_INI_SECTION);
  List_Ini_Sections(path, box);
  state.ini_path = path;
  state.ini_time = modification_time(path);
}

void show_ini_path(HWND dialog, const std::string& path) {
  const SplitPath split = Split_Folder(path);
  SetDlgItemTextA(dialog, IDC_INI_FOLDER, split.folder.c_str());
  SetDlgItemTextA(dialog, IDC_INI_NAME, split.name.c_str());
  state.ini_name = split.name;
}

// The INI name box lost the focus (or a default was put in): another file, other sections.
void ini_name_left(HWND dialog) {
  const std::string path = ini_path_shown(dialog);
  if (!Same_Text(path, state.ini_path)) fill_sections(dialog, path);
}

// A name box changed: a backslash puts the name accepted last back.
void name_changed(HWND dialog, int id, std::string& accepted) {
  const std::string name = Dialog_Text(dialog, id, NAME_LIMIT);
  if (name.find('\\') == std::string::npos) {
    accepted = name;
    return;
  }
  SetDlgItemTextA(dialog, id, accepted.c_str());
  SendDlgItemMessageA(dialog, id, EM_SETSEL, accepted.size(), accepted.size());
}

void open_render_settings(HWND dialog) {
  Centre_Window(GetParent(dialog), dialog, false);
  Fit_Window_On_Screen(nullptr, dialog);
  state = SettingsDialogState{};
  const std::string editor_file = Editor_Active() && !Editor_Message_Tab_Active() && Hooks.editor.current_file != nullptr
                                      ? Hooks.editor.current_file()
                                      : std::string();
  state.editor_file = !editor_file.empty();
  SendDlgItemMessageA(dialog, IDC_SCENE_NAME, EM_LIMITTEXT, NAME_LIMIT, 0);
  SendDlgItemMessageA(dialog, IDC_INI_NAME, EM_LIMITTEXT, NAME_LIMIT, 0);
  if (state.editor_file) {
    const SplitPath split = Split_Folder(editor_file);
    SetDlgItemTextA(dialog, IDC_SCENE_FOLDER, split.folder.c_str());
    SetDlgItemTextA(dialog, IDC_SCENE_NAME, split.name.c_str());
    for (int id : {IDC_SCENE_FOLDER, IDC_SCENE_NAME, IDC_SCENE_BROWSE, IDC_SCENE_DEFAULT, IDC_SCENE_EDIT})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  } else {
    SetDlgItemTextA(dialog, IDC_SCENE_FOLDER, Strip_Folder_Backslash(Settings.LastRenderPath).c_str());
    SetDlgItemTextA(dialog, IDC_SCENE_NAME, Settings.LastRenderName.c_str());
  }
  state.scene_name = Dialog_Text(dialog, IDC_SCENE_NAME, NAME_LIMIT);
  if (!Editor_Active())
    for (int id : {IDC_SCENE_EDIT, IDC_INI_EDIT}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  Settings.SecondaryINIFile = Upper_Case(Settings.SecondaryINIFile);
  // A region shift-dragged on the render window is shown at the end of the command line and
  // serves the next render.
  std::string command_line = Settings.CommandLine;
  if (const std::string region = Take_Pending_Region(); !region.empty()) {
    command_line += command_line.empty() && region[0] == ' ' ? region.substr(1) : region;
    Render_Setup.one_shot_region = region;
  }
  show_command_line(dialog, command_line);
  show_ini_path(dialog, Settings.SecondaryINIFile);
  fill_sections(dialog, Settings.SecondaryINIFile);
  Select_Combo_Text(GetDlgItem(dialog, IDC_INI_SECTION), Settings.SecondaryINISection);
}

// Render and "Set but don't Render": everything the dialog shows becomes the settings.
void take_render_settings(HWND dialog) {
  if (!Render_Setup.one_shot_mode && !state.editor_file) {
    Settings.LastRenderPath = Dialog_Text(dialog, IDC_SCENE_FOLDER, NAME_LIMIT);
    Settings.LastRenderName = Dialog_Text(dialog, IDC_SCENE_NAME, NAME_LIMIT);
    Render_Setup.scene_file = Join_Folder(Settings.LastRenderPath, Settings.LastRenderName);
  }
  Settings.LastINIPath = Dialog_Text(dialog, IDC_INI_FOLDER, NAME_LIMIT);
  Settings.SecondaryINIFile = Upper_Case(ini_path_shown(dialog));
  if (Dialog_Text(dialog, IDC_INI_NAME, NAME_LIMIT).empty()) Settings.SecondaryINIFile.clear();
  Settings.SecondaryINISection = Dialog_Text(dialog, IDC_INI_SECTION, SECTION_LIMIT);
  take_command_line(dialog);
  Fill_Section_Box();
}

bool editor_agrees_to_save() { return !Editor_Active() || Hooks.editor.save_modified == nullptr || Hooks.editor.save_modified(); }

void open_in_editor(HWND dialog, int folder_id, int name_id) {
  if (!Editor_Active() || Hooks.editor.load_file == nullptr) return;
  const std::string path = Dialog_Text(dialog, folder_id, NAME_LIMIT) + "\\" + Dialog_Text(dialog, name_id, NAME_LIMIT);
  if (Hooks.editor.load_file(path)) EndDialog(dialog, 0);
}

void render_settings_command(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_RENDER:
    case IDC_SET_NO_RENDER:
      take_render_settings(dialog);
      if (id == IDC_SET_NO_RENDER) EndDialog(dialog, 0);
      else if (editor_agrees_to_save()) EndDialog(dialog, 1);
      return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_DIALOG_HELP: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 1); return;
    case IDC_INI_BROWSE: {
      std::string folder = Dialog_Text(dialog, IDC_INI_FOLDER, NAME_LIMIT);
      if (const auto chosen = Choose_Ini_File(dialog, folder)) {
        const std::string path = Upper_Case(*chosen);
        show_ini_path(dialog, path);
        if (path != state.ini_path) fill_sections(dialog, path);
      }
      return;
    }
    case IDC_SCENE_BROWSE:
      if (const auto chosen = Browse_Render_File(dialog)) {
        const SplitPath split = Split_Folder(*chosen);
        SetDlgItemTextA(dialog, IDC_SCENE_FOLDER, split.folder.c_str());
        SetDlgItemTextA(dialog, IDC_SCENE_NAME, split.name.c_str());
      }
      return;
    case IDC_INI_SECTION:
      if (code == CBN_DROPDOWN && !same_time(modification_time(state.ini_path), state.ini_time)) {
        const std::string chosen = Dialog_Text(dialog, IDC_INI_SECTION, SECTION_LIMIT);
        fill_sections(dialog, state.ini_path);
        Select_Combo_Text(GetDlgItem(dialog, IDC_INI_SECTION), chosen);
      }
      return;
    case IDC_INI_NAME:
      if (code == EN_CHANGE) name_changed(dialog, IDC_INI_NAME, state.ini_name);
      else if (code == EN_KILLFOCUS) ini_name_left(dialog);
      return;
    case IDC_SCENE_NAME:
      if (code == EN_CHANGE) name_changed(dialog, IDC_SCENE_NAME, state.scene_name);
      return;
    case IDC_INI_CLEAR:
      SetDlgItemTextA(dialog, IDC_INI_NAME, "");
      state.ini_path = Dialog_Text(dialog, IDC_INI_FOLDER, NAME_LIMIT);
      SendDlgItemMessageA(dialog, IDC_INI_SECTION, CB_RESETCONTENT, 0, 0);
      return;
    case IDC_INI_DEFAULT:
      SetDlgItemTextA(dialog, IDC_INI_FOLDER, (Paths.home + "RENDERER").c_str());
      SetDlgItemTextA(dialog, IDC_INI_NAME, "QUICKRES.INI");
      ini_name_left(dialog);
      return;
    case IDC_SCENE_DEFAULT:
      SetDlgItemTextA(dialog, IDC_SCENE_FOLDER, (Paths.home + "SCENES\\OBJECTS").c_str());
      SetDlgItemTextA(dialog, IDC_SCENE_NAME, "TORUS1.KLN");
      return;
    case IDC_INI_EDIT: open_in_editor(dialog, IDC_INI_FOLDER, IDC_INI_NAME); return;
    case IDC_SCENE_EDIT: open_in_editor(dialog, IDC_SCENE_FOLDER, IDC_SCENE_NAME); return;
    default: return;
  }
}

INT_PTR CALLBACK Render_Settings_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: open_render_settings(dialog); return TRUE;
    case WM_COMMAND: render_settings_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK Command_Line_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      show_command_line(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_RENDER:
          take_command_line(dialog);
          if (editor_agrees_to_save()) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_SHORT_HELP: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 1); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

int Render_Settings_Dialog(HWND owner) {
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RENDER_SETTINGS), owner,
                                          Render_Settings_Dialog_Proc, 0));
}

int Command_Line_Dialog(HWND owner) {
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMMAND_LINE), owner,
                                          Command_Line_Dialog_Proc, 0));
}
