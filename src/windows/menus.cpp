#include "windows/menus.h"

#include "windows/main_window.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"

namespace {

HMENU main_menu = nullptr;
HMENU popup_menus = nullptr;
bool bar_altered = false;

template <typename F>
void for_both_sets(F change) {
  for (HMENU menu : {main_menu, popup_menus})
    if (menu != nullptr) change(menu);
}

}  // namespace

void Load_Menus(HINSTANCE instance) {
  main_menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_MAIN_MENU));
  popup_menus = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_POPUP_MENUS));
}

void Destroy_Menus() {
  // The bar went with the main window; only a bar that was never attached is left.
  if (main_menu != nullptr && IsMenu(main_menu)) DestroyMenu(main_menu);
  if (popup_menus != nullptr) DestroyMenu(popup_menus);
  main_menu = popup_menus = nullptr;
}

HMENU Main_Menu_Bar() { return main_menu; }

HMENU Popup_Menu(int index) { return popup_menus != nullptr ? GetSubMenu(popup_menus, index) : nullptr; }

void Open_Popup_Menu(int index, POINT at) {
  const HMENU popup = Popup_Menu(index);
  if (popup != nullptr && Main_Window != nullptr)
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, Main_Window, nullptr);
}

void Enable_Menu_Item(int command, bool enabled) {
  for_both_sets([&](HMENU m) { EnableMenuItem(m, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); });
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

void Check_Menu_Group(int first, int last, int step, int chosen) {
  for (int c = first; c <= last; c += step) Check_Menu_Item(c, c == chosen);
}

void Draw_Menu_Bar() {
  if (bar_altered && Main_Window != nullptr) DrawMenuBar(Main_Window);
  bar_altered = false;
}

void Set_Rendering_Menus(bool rendering) {
  Modify_Menu_Item(CM_START_RENDER, rendering ? "&Stop Rendering\tAlt+G" : "&Start Rendering\tAlt+G");
  for (int c : {CM_RENDER_SETTINGS, CM_SELECT_AND_RENDER, CM_DEMO, CM_RERUN_LAST}) Enable_Menu_Item(c, !rendering);
  for (int c = CM_FIRST_RERUN; c <= CM_LAST_RERUN; c++) Enable_Menu_Item(c, !rendering);
  if (rendering) Enable_Menu_Item(CM_CONTINUE, false);
  Enable_Menu_Item(CM_FORCE_8_BIT, !rendering);
  Enable_Menu_Item(CM_PAUSE, rendering);
  Check_Menu_Item(CM_PAUSE, false);
  Enable_Menu_Item(CM_REDISPLAY, Render_Window_Can_Redisplay());
  Draw_Menu_Bar();
}
