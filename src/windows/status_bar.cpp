/*
 * Creates the main window's status bar, divides it into parts and decides which texts reach them.
 * The window handle is the shared state: it is atomic and each function loads it once, so text can
 * be set from another thread, and while it is null the calls do nothing. Menu hints and render
 * figures both end in the two-argument Status_Text, which drops texts for parts it does not serve.
 */
#include "windows/status_bar.h"

#include <commctrl.h>

#include <atomic>
#include <string>

#include "windows/front_end_hooks.h"
#include "windows/front_end_text.h"
#include "windows/render_progress.h"
#include "windows/resource_ids.h"
#include "windows/render_control.h"

namespace {

constexpr int PARTS = 7;

std::atomic<HWND> status_bar{nullptr};
int bar_height = 0;
int last_help_item = -1;

}  // namespace

bool Create_Status_Bar(HWND main_window) {
  const HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                   main_window, reinterpret_cast<HMENU>(IDC_STATUS_BAR), GetModuleHandleA(nullptr), nullptr);
  status_bar = bar;
  if (bar == nullptr) return false;
  RECT client;
  GetClientRect(bar, &client);
  // Measured once, at creation; later resizing changes the parts but not this height.
  bar_height = client.bottom + 1;
  Size_Status_Bar();
  return true;
}

HWND Status_Bar_Handle() { return status_bar; }

int Status_Bar_Height() { return status_bar.load() != nullptr ? bar_height : 0; }

void Resize_Status_Bar() {
  if (const HWND bar = status_bar) {
    SendMessageA(bar, WM_SIZE, 0, 0);
    Size_Status_Bar();
  }
}

void Size_Status_Bar() {
  const HWND bar = status_bar;
  if (bar == nullptr) return;
  RECT client;
  GetClientRect(bar, &client);
  const int w = client.right;
  // Right edges, counted from the right end, so part 0 takes up whatever width is left. A bar 640
  // wide gives 210, 260, 310, 360, 410, 505 and 640.
  int edges[PARTS] = {w - 430, w - 380, w - 330, w - 280, w - 230, w - 135, w};
  SendMessageA(bar, SB_SETPARTS, PARTS, reinterpret_cast<LPARAM>(edges));
}

void Status_Text(int part, const char* text) {
  const HWND bar = status_bar;
  if (bar == nullptr || text == nullptr) return;
  std::string shown;
  // The tab and at most 254 characters make 255 in all; only part 5 is cut.
  if (part == 5) shown = "\t" + std::string(text).substr(0, 254);  // a leading tab centres it
  else if (part == 6) shown = text;
  else if (part == 0 && Status_Part0_Shows(text)) shown = text;
  else return;
  SendMessageA(bar, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(shown.c_str()));
}

void Status_Text(const char* text) { Status_Text(0, text); }

void Menu_Help(int item) {
  // The same item reported again costs no string lookup and no redraw.
  if (item == last_help_item) return;
  last_help_item = item;
  std::string help;
  if (item >= 0x4000 && item <= 0x4FFF) {
    if (Hooks.extension_menu_help != nullptr) help = Hooks.extension_menu_help(item);
  } else if (item >= CM_FIRST_TOOL && item <= CM_LAST_TOOL) {
    // Tools are numbered from 0 here: CM_FIRST_TOOL + 3 asks for the help of tool 3.
    if (Hooks.tool_menu_help != nullptr) help = Hooks.tool_menu_help(item - CM_FIRST_TOOL);
  } else {
    char text[128] = "";
    // With item 0 or below, or an item without a string, the text stays empty and so replaces the
    // previous hint.
    if (item > 0) LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(item), text, sizeof text);
    help = text;
  }
  Status_Text(0, Clean_Status_Text(help).c_str());
}

void Show_Render_Figures(long long now) {
  const RenderState& s = Render_State;
  const long long elapsed = now - s.start_time - s.paused_seconds;
  // Paused time does not count: start 1000, now 1100 and 40 seconds paused give 60. At zero or
  // less there is no rate to work out, and part 5 keeps its old text.
  if (elapsed > 0) Status_Text(5, Pixels_Per_Second_Text(s.traced_pixels, elapsed).c_str());
  Status_Text(6, Format_Elapsed(s.start_time, now, s.paused_seconds).c_str());
}
