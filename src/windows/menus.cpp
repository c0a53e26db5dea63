#include "windows/menus.h"

#include <cstdio>
#include <string>

#include "windows/front_end_text.h"
#include "windows/main_window.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/toolbar.h"

namespace {

// The resource's popups, in its order.
enum { FILE_POPUP, EDIT_POPUP, RENDER_POPUP, RERUN_POPUP, OPTIONS_POPUP, TOOLS_POPUP, EXTENSIONS_POPUP, HELP_POPUP,
       POPUP_COUNT };
HMENU popups[POPUP_COUNT] = {};
HMENU menu_bar = nullptr;
HMENU popup_menus = nullptr;
bool bar_altered = false;

template <typename F>
void for_both_sets(F change) {
  for (HMENU menu : {menu_bar, popup_menus})
    if (menu != nullptr) change(menu);
}

void append_popup(HMENU bar, HMENU popup, const char* text) {
  AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
}

bool continue_possible() {
  char value[16] = "";
  const std::string current = Paths.home + "RENDERER\\RERUN\\CURRENT.INI";
  GetPrivateProfileStringA("Renderer", "Output_To_File", "", value, sizeof value, current.c_str());
  return Same_Text(value, "ON");
}

}  // namespace

void Load_Menus(HINSTANCE instance) {
  if (HMENU resource = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_MAIN_MENU))) {
    // The popups leave the resource's bar, which goes; the bars built from them own them.
    for (int i = 0; i < POPUP_COUNT; i++) popups[i] = GetSubMenu(resource, i);
    while (GetMenuItemCount(resource) > 0) RemoveMenu(resource, 0, MF_BYPOSITION);
    DestroyMenu(resource);
    if (popups[RENDER_POPUP] != nullptr && popups[RERUN_POPUP] != nullptr)
      append_popup(popups[RENDER_POPUP], popups[RERUN_POPUP], "&Rerun");
  }
  menu_bar = CreateMenu();
  Build_Main_Menu(menu_bar, nullptr);
  popup_menus = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_POPUP_MENUS));
}

void Destroy_Menus() {
  // The bar goes with the main window and takes its popups along; only a bar that was
  // never attached is left.
  if (menu_bar != nullptr && IsMenu(menu_bar)) DestroyMenu(menu_bar);
  if (popup_menus != nullptr) DestroyMenu(popup_menus);
  menu_bar = popup_menus = nullptr;
  for (HMENU& p : popups) p = nullptr;
}

HMENU Main_Menu_Bar() { return menu_bar; }

HMENU Popup_Menu(int index) { return popup_menus != nullptr ? GetSubMenu(popup_menus, index) : nullptr; }

void Open_Popup_Menu(int index, POINT at) {
  const HMENU popup = Popup_Menu(index);
  if (popup != nullptr && Main_Window != nullptr)
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, Main_Window, nullptr);
}

void Enable_Menu_Item(int command, bool enabled) {
  for_both_sets([&](HMENU m) { EnableMenuItem(m, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); });
  Enable_Toolbar_Button(command, enabled);
  if (command == CM_CLOSE_RENDER_WINDOW) {
    // The toolbar offers Show while the render window is closed and Hide while it is open.
    Show_Toolbar_Button(CM_REDISPLAY, !enabled);
    Show_Toolbar_Button(CM_CLOSE_RENDER_WINDOW, enabled);
  }
  bar_altered = true;
}

void Check_Menu_Item(int command, bool checked) {
  for_both_sets([&](HMENU m) { CheckMenuItem(m, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)); });
}

void Modify_Menu_Item(int command, const char* text) {
  for_both_sets([&](HMENU m) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char*>(text);
    SetMenuItemInfoA(m, command, FALSE, &info);
  });
  bar_altered = true;
}

void Modify_Menu_Item(int command, UINT flags, int new_command, const char* text) {
  for_both_sets([&](HMENU m) {
    if (GetMenuState(m, command, MF_BYCOMMAND) != static_cast<UINT>(-1))
      ModifyMenuA(m, command, MF_BYCOMMAND | MF_STRING | flags, new_command, text);
  });
  bar_altered = true;
}

void Delete_Menu_Item(int command) {
  for_both_sets([&](HMENU m) { DeleteMenu(m, command, MF_BYCOMMAND); });
  bar_altered = true;
}

void Clear_Menu(HMENU menu) {
  while (GetMenuItemCount(menu) > 0) RemoveMenu(menu, 0, MF_BYPOSITION);
}

void Check_Menu_Group(int first, int last, int step, int chosen) {
  for (int c = first; c <= last; c += step) Check_Menu_Item(c, c == chosen);
}

void Draw_Menu_Bar() {
  if (bar_altered && Main_Window != nullptr) DrawMenuBar(Main_Window);
  bar_altered = false;
}

namespace {

// The program's own popups after the first ones of a bar.
void append_program_popups(HMENU bar, const char* tools_text) {
  append_popup(bar, popups[RENDER_POPUP], "&Render");
  append_popup(bar, popups[OPTIONS_POPUP], "&Options");
  append_popup(bar, popups[TOOLS_POPUP], tools_text);
  append_popup(bar, popups[EXTENSIONS_POPUP], "G&UI-Extensions");
  append_popup(bar, popups[HELP_POPUP], "&Help");
  bar_altered = true;
  Draw_Menu_Bar();
}

}  // namespace

void Build_Main_Menu(HMENU bar, HMENU editor_file) {
  Clear_Menu(bar);
  append_popup(bar, editor_file != nullptr ? editor_file : popups[FILE_POPUP], "&File");
  append_popup(bar, popups[EDIT_POPUP], "&Edit");
  append_program_popups(bar, "&Tools");
}

void Build_Editor_Menu(HMENU bar, const HMENU editor_popups[6]) {
  Clear_Menu(bar);
  static constexpr const char* editor_names[] = {"&File", "&Edit", "Se&arch", "&Text", "E&ditor", "&Insert"};
  for (int i = 0; i < 6; i++) append_popup(bar, editor_popups[i], editor_names[i]);
  append_program_popups(bar, "Too&ls");
}

void Set_Rendering_Menus(bool rendering) {
  Modify_Menu_Item(CM_START_RENDER, rendering ? "&Stop Rendering\tAlt+G" : "&Start Rendering\tAlt+G");
  for (int c : {CM_RENDER_SETTINGS, CM_SELECT_AND_RENDER, CM_DEMO, CM_RERUN_LAST}) Enable_Menu_Item(c, !rendering);
  for (int c = CM_FIRST_RERUN; c <= CM_LAST_RERUN; c++) Enable_Menu_Item(c, !rendering);
  if (rendering) Enable_Menu_Item(CM_CONTINUE, false);
  else if (continue_possible()) Enable_Menu_Item(CM_CONTINUE, true);
  Enable_Menu_Item(CM_FORCE_8_BIT, !rendering);
  Enable_Menu_Item(CM_PAUSE, rendering);
  Check_Toolbar_Button(CM_PAUSE, false);
  Show_Toolbar_Button(CM_START_RENDER, !rendering);
  Show_Toolbar_Button(CM_STOP_RENDER, rendering);
  Enable_Menu_Item(CM_REDISPLAY, Render_Window_Can_Redisplay());
  Draw_Menu_Bar();
}

UINT Command_State_Message() {
  static const UINT message = RegisterWindowMessageA(COMMAND_STATE_MESSAGE);
  return message;
}

LRESULT Answer_Command_State(WPARAM command, LPARAM reply_window) {
  LRESULT answer = 0;
  std::string texts;
  int shift = 0;
  for (HMENU menu : {menu_bar, popup_menus}) {
    const UINT state = menu != nullptr ? GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) : static_cast<UINT>(-1);
    char text[256] = "";
    if (state != static_cast<UINT>(-1)) {
      answer |= (MENU_STATE_PRESENT | ((state & (MF_GRAYED | MF_DISABLED)) ? 0 : MENU_STATE_ENABLED) |
                 ((state & MF_CHECKED) ? MENU_STATE_CHECKED : 0)) << shift;
      GetMenuStringA(menu, static_cast<UINT>(command), text, sizeof text, MF_BYCOMMAND);
    }
    texts += std::string(shift == 0 ? "" : "\n") + text;
    shift += 4;
  }
  if (const HWND reply = reinterpret_cast<HWND>(reply_window); reply != nullptr && IsWindow(reply)) {
    COPYDATASTRUCT data = {};
    data.dwData = command;
    data.cbData = static_cast<DWORD>(texts.size() + 1);
    data.lpData = texts.data();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(reply, WM_COPYDATA, reinterpret_cast<WPARAM>(Main_Window), reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
  }
  return answer;
}

// Rerun history and tool menu.
HMENU Rerun_Popup() { return popups[RERUN_POPUP]; }
HMENU Tools_Popup() { return popups[TOOLS_POPUP]; }
