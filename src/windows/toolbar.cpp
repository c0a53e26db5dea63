/*
 * Builds the rebar and its bands, then keeps their state in step with the program. Create_Rebar
 * comes first, Create_Toolbars fills it band by band, and the window handles, image lists and
 * background bitmap stay in file-level variables until Destroy_Toolbars clears them. The button
 * functions find the right toolbar by command number, so callers need not know which one holds it.
 * The rebar's height is measured when first asked for and cached until something changes it.
 */
#include "windows/toolbar.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "windows/dialog_support.h"
#include "windows/main_window.h"
#include "windows/render_animation.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"

namespace {

// One button: its command, the resource number of its picture and its text. A null label adds no
// string to the toolbar.
struct ButtonRow {
  int command;
  int bitmap;
  int flags;  // 1: a check button (stays pressed), 2: hidden at first
  const char* label;
};

constexpr ButtonRow MAIN_BUTTONS[] = {
    {CM_EDITOR_NEW, 7200, 0, "New"},         {CM_EDITOR_OPEN, 7201, 0, "Open"},
    {CM_EDITOR_SAVE, 7202, 0, "Save"},       {CM_FILE_QUEUE, 7203, 0, "Queue"},
    {CM_RERUN_DIALOG, 7204, 0, "Rerun"},     {CM_REDISPLAY, 7205, 0, "Show"},
    {CM_CLOSE_RENDER_WINDOW, 7206, 2, "Hide"}, {CM_RENDER_SETTINGS, 7207, 0, "Ini"},
    {CM_SELECT_AND_RENDER, 7208, 0, "Sel-Run"}, {CM_START_RENDER, 7209, 0, "Run"},
    {CM_STOP_RENDER, 7210, 2, "Stop"},       {CM_PAUSE, 7211, 1, "Pause"},
    {CM_TRAY, 7217, 0, "Tray"},
};
constexpr ButtonRow HELP_BUTTONS[] = {
    {CM_HELP_INDEX, 7212, 0, "KLN-Win"}, {CM_SCENE_LANGUAGE_HELP, 7213, 0, "Scene"},
    {CM_HELP_TOPIC_6, 7214, 0, nullptr}, {CM_WEB_SITE, 7215, 0, nullptr},
    {CM_COMPETITION_SITE, 7216, 0, nullptr},
};

HWND rebar = nullptr;
HWND main_toolbar = nullptr;
HWND help_toolbar = nullptr;
HWND section_box = nullptr;
// The toolbars do not free the image lists given to them, so these handles are owned here.
HIMAGELIST main_images = nullptr;
HIMAGELIST help_images = nullptr;
HBITMAP band_background = nullptr;
// The cached result of Toolbar_Height; 0 means it has to be measured again.
int toolbar_height = 0;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// Adds one button per table row and returns the right edge of the last one, from which the caller
// sets its band's width. The image list must already be attached to the toolbar.
template <size_t N>
int add_buttons(HWND toolbar, HIMAGELIST images, const ButtonRow (&rows)[N], COLORREF mask, BYTE extra_style = 0) {
  TBBUTTON buttons[N] = {};
  for (size_t i = 0; i < N; i++) {
    int image = -1;
    if (images != nullptr) {
      if (HBITMAP bitmap = LoadBitmapA(instance(), MAKEINTRESOURCEA(rows[i].bitmap))) {
        // The list copies the picture, so the bitmap can be deleted at once. Pixels of the mask
        // colour become transparent.
        image = ImageList_AddMasked(images, bitmap, mask);
        DeleteObject(bitmap);
      }
    }
    int label = -1;
    if (rows[i].label != nullptr) {
      // Each label is its own string list: a text and the terminator of the list.
      std::string text = std::string(rows[i].label) + '\0';
      label = static_cast<int>(SendMessageA(toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    buttons[i].iBitmap = image;
    buttons[i].idCommand = rows[i].command;
    // A row with flag 2, such as CM_STOP_RENDER, starts enabled but hidden, so Show_Toolbar_Button
    // alone makes it usable.
    buttons[i].fsState = static_cast<BYTE>(TBSTATE_ENABLED | ((rows[i].flags & 2) ? TBSTATE_HIDDEN : 0));
    buttons[i].fsStyle = static_cast<BYTE>(((rows[i].flags & 1) ? BTNS_CHECK : BTNS_BUTTON) | extra_style);
    buttons[i].iString = label;
  }
  SendMessageA(toolbar, TB_ADDBUTTONSA, N, reinterpret_cast<LPARAM>(buttons));
  SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);
  RECT last = {};
  // A hidden button has no rectangle, and the result would stay 0; the last row of a table must
  // therefore not carry flag 2.
  SendMessageA(toolbar, TB_GETITEMRECT, N - 1, reinterpret_cast<LPARAM>(&last));
  return last.right;
}

// Needs `rebar` to be set, as it is the parent. The toolbar starts with no size and does not place
// itself, because its rebar band does that.
HWND make_toolbar(int id, DWORD style, SIZE image) {
  const HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TBSTYLE_FLAT |
                                           TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | style,
                                       0, 0, 0, 0, rebar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(),
                                       nullptr);
  if (toolbar == nullptr) return nullptr;
  // Tells the control which TBBUTTON layout to expect; it has to come before any button is added.
  SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Clicks and tooltip requests go straight to the main window.
  SendMessageA(toolbar, TB_SETPARENT, reinterpret_cast<WPARAM>(GetParent(rebar)), 0);
  // The sizes are also set before the first image and button go in.
  SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(image.cx, image.cy));
  return toolbar;
}

// The control tells the structure's layout from cbSize, so each band starts here. Fields set later
// count only if fMask names them.
REBARBANDINFOA band_info() {
  REBARBANDINFOA band = {};
  band.cbSize = REBARBANDINFOA_V6_SIZE;
  return band;
}

// A band with a gripper on the fixed background bitmap, in the buttons' colours.
REBARBANDINFOA textured_band(UINT mask) {
  REBARBANDINFOA band = band_info();
  // Without the bitmap the background flag is left out, and the band falls back to the plain
  // button colours.
  band.fMask = mask | RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_COLORS |
               (band_background != nullptr ? RBBIM_BACKGROUND : 0);
  band.fStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP | RBBS_NOVERT | RBBS_CHILDEDGE;
  band.clrFore = GetSysColor(COLOR_BTNTEXT);
  band.clrBack = GetSysColor(COLOR_BTNFACE);
  band.hbmBack = band_background;
  return band;
}

// Index -1 appends, so the order of the calls is the order of the bands.
void insert_band(REBARBANDINFOA& band) { SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)); }

// TB_COMMANDTOINDEX gives -1 for a command the toolbar lacks, so index 0 is a valid find. Before
// creation and after Destroy_Toolbars both handles are null and the result is null.
HWND toolbar_of(int command) {
  for (HWND t : {main_toolbar, help_toolbar})
    if (t != nullptr && SendMessageA(t, TB_COMMANDTOINDEX, command, 0) >= 0) return t;
  return nullptr;
}

}  // namespace

HWND Create_Rebar(HWND main_window) {
  // Registers the rebar and toolbar window classes, which must exist before either window can be
  // created.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_COOL_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  rebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, nullptr,
                          WS_VISIBLE | WS_BORDER | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | RBS_VARHEIGHT |
                              RBS_BANDBORDERS | RBS_DBLCLKTOGGLE | CCS_NODIVIDER,
                          0, 0, 1280, 128, main_window, reinterpret_cast<HMENU>(IDC_REBAR), instance(), nullptr);
  if (rebar == nullptr) return nullptr;
  REBARINFO info = {};
  info.cbSize = sizeof info;
  SendMessageA(rebar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
  return rebar;
}

// An early return leaves what was made so far in the file's variables, where Destroy_Toolbars
// finds it.
HWND Create_Toolbars(HWND bar) {
  rebar = bar;
  if (rebar == nullptr) return nullptr;
  band_background = LoadBitmapA(instance(), MAKEINTRESOURCEA(IDB_BAND_BACKGROUND));

  // Band 1: the main toolbar.
  main_toolbar = make_toolbar(IDC_MAIN_TOOLBAR, 0, SIZE{38, 21});
  if (main_toolbar == nullptr) return nullptr;
  // Room for 13 images, one per row of MAIN_BUTTONS, growing by 16 when more are added.
  main_images = ImageList_Create(38, 21, ILC_MASK | ILC_COLOR4, 13, 16);
  if (main_images == nullptr) return nullptr;
  SendMessageA(main_toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(main_images));
  const int main_width = add_buttons(main_toolbar, main_images, MAIN_BUTTONS, RGB(255, 255, 156));
  const DWORD button_size = static_cast<DWORD>(SendMessageA(main_toolbar, TB_GETBUTTONSIZE, 0, 0));
  REBARBANDINFOA band = textured_band(RBBIM_CHILD);
  band.hwndChild = main_toolbar;
  band.cx = static_cast<UINT>(main_width + 15);
  band.cxMinChild = 1;
  // TB_GETBUTTONSIZE packs the width in the low word and the height in the high word; the height
  // keeps the band from cutting off its buttons.
  band.cyMinChild = HIWORD(button_size);
  insert_band(band);

  // Band 2: the render animation.
  const HWND animation = Create_Render_Animation(rebar);
  band = band_info();
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
  band.fStyle = RBBS_FIXEDSIZE | RBBS_CHILDEDGE | RBBS_NOVERT;
  band.hwndChild = animation;
  // Equal width and minimum width go with RBBS_FIXEDSIZE: the user cannot resize this band.
  band.cx = band.cxMinChild = 123;
  band.cyMinChild = 42;
  band.wID = 1;
  insert_band(band);

  // Band 3: a spacer.
  band = textured_band(RBBIM_TEXT);
  band.lpText = const_cast<char*>(" ");
  band.cx = 32;
  band.cxMinChild = 1;
  band.cyMinChild = 8;
  insert_band(band);

  // Band 4, on a new row: the preset INI file's sections, 20 characters wide.
  const LONG units = GetDialogBaseUnits();
  const int box_width = 20 * LOWORD(units), box_height = 17 * HIWORD(units);
  section_box = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0,
                                box_width, box_height, rebar, reinterpret_cast<HMENU>(IDC_SECTION_BOX), instance(), nullptr);
  if (section_box != nullptr) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(rebar, WM_GETFONT, 0, 0));
    // A rebar that was never given a font answers null. The stock font used instead must not be
    // deleted.
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(section_box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT client;
    GetClientRect(section_box, &client);
    band = band_info();
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
    band.fStyle = RBBS_BREAK | RBBS_CHILDEDGE | RBBS_NOVERT;
    band.hwndChild = section_box;
    band.cx = static_cast<UINT>(box_width);
    band.cxMinChild = static_cast<UINT>(box_width / 2);
    // The client height is that of the closed box, without its list, which is all the band has to
    // hold.
    band.cyMinChild = static_cast<UINT>(client.bottom);
    band.wID = 2;
    insert_band(band);
  }

  // Band 5: the help buttons, labels beside their images.
  help_toolbar = make_toolbar(IDC_HELP_TOOLBAR, TBSTYLE_LIST, SIZE{14, 14});
  if (help_toolbar == nullptr) return nullptr;
  help_images = ImageList_Create(14, 14, ILC_MASK | ILC_COLOR4, 5, 8);
  // Unlike the main toolbar, this one is still built when its image list cannot be made.
  if (help_images != nullptr) SendMessageA(help_toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(help_images));
  // Buttons as wide as their image and label.
  const int help_width = add_buttons(help_toolbar, help_images, HELP_BUTTONS, RGB(0, 0, 156), BTNS_AUTOSIZE);
  band = band_info();
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
  band.fStyle = RBBS_CHILDEDGE | RBBS_NOVERT;
  band.hwndChild = help_toolbar;
  band.cx = static_cast<UINT>(help_width + 15);
  band.cxMinChild = 1;
  band.cyMinChild = HIWORD(SendMessageA(help_toolbar, TB_GETBUTTONSIZE, 0, 0));
  band.wID = 3;
  insert_band(band);
  return main_toolbar;
}

// Frees the images and forgets the windows without destroying them, so the toolbars must be done
// drawing by then. Afterwards the functions that test these handles do nothing, and a second call
// frees nothing.
void Destroy_Toolbars() {
  if (main_images != nullptr) ImageList_Destroy(main_images);
  if (help_images != nullptr) ImageList_Destroy(help_images);
  if (band_background != nullptr) DeleteObject(band_background);
  main_images = help_images = nullptr;
  band_background = nullptr;
  rebar = main_toolbar = help_toolbar = section_box = nullptr;
  toolbar_height = 0;
}

HWND Main_Toolbar() { return main_toolbar; }

// A toolbar switched off gives 0 without touching the cached height. A client height of 60 gives
// 61.
int Toolbar_Height() {
  if (rebar == nullptr || !Settings.UseToolbar) return 0;
  if (toolbar_height == 0) {
    RECT client;
    GetClientRect(rebar, &client);
    toolbar_height = client.bottom + 1;
  }
  return toolbar_height;
}

// Hiding comes before the new layout and showing after it. The cached height is cleared in
// between, so that the layout measures the rebar afresh.
void Show_Toolbar(bool shown) {
  if (rebar == nullptr) return;
  if (!shown) ShowWindow(rebar, SW_HIDE);
  InvalidateRect(Main_Window, nullptr, TRUE);
  toolbar_height = 0;
  // The main window lays its children out afresh, as after a change of its size.
  RECT client;
  GetClientRect(Main_Window, &client);
  SendMessageA(Main_Window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right + 1, client.bottom + 1));
  if (shown) {
    // Shown after the message area has moved down out of its way, so nothing paints over it.
    ShowWindow(rebar, SW_SHOW);
    RedrawWindow(rebar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

// The rebar works out its own height from its rows of bands, so what matters here is the new
// width.
void Resize_Rebar() {
  if (rebar == nullptr) return;
  RECT client;
  GetClientRect(GetParent(rebar), &client);
  MoveWindow(rebar, 0, 0, client.right, client.bottom, TRUE);
}

LRESULT Toolbar_Notify(const NMHDR* header) {
  if (header == nullptr) return 0;
  if (header->hwndFrom == rebar && header->code == RBN_HEIGHTCHANGE) {
    if (Settings.UseToolbar) {
      // Cleared before the layout, or Toolbar_Height would go on giving the height from before the
      // bands moved.
      toolbar_height = 0;
      Layout_Message_Area(true);
    }
    return 0;
  }
  if (header->code == TTN_GETDISPINFOA) {
    // The answer is written into the notification itself, hence the cast that removes const.
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(const_cast<NMHDR*>(header));
    // The hint of the button's command, from the string table.
    info->hinst = Settings.UseTooltips ? instance() : nullptr;
    // With hinst set, lpszText may be a string resource number, and idFrom is the button's
    // command. So a command needs a string of the same number to have a hint; an empty text shows
    // none.
    info->lpszText = Settings.UseTooltips ? MAKEINTRESOURCEA(header->idFrom) : const_cast<char*>("");
    return 0;
  }
  // The same answer in wide characters; which of the two requests arrives depends on the
  // notification format in use.
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
    info->hinst = Settings.UseTooltips ? instance() : nullptr;
    info->lpszText = Settings.UseTooltips ? MAKEINTRESOURCEW(header->idFrom) : const_cast<wchar_t*>(L"");
    return 0;
  }
  return 0;
}

void Enable_Toolbar_Button(int command, bool enabled) {
  if (const HWND t = toolbar_of(command)) SendMessageA(t, TB_ENABLEBUTTON, command, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

void Show_Toolbar_Button(int command, bool shown) {
  // TB_HIDEBUTTON takes TRUE to hide, so `shown` is turned round.
  if (const HWND t = toolbar_of(command)) SendMessageA(t, TB_HIDEBUTTON, command, MAKELPARAM(shown ? FALSE : TRUE, 0));
}

void Check_Toolbar_Button(int command, bool pressed) {
  if (const HWND t = toolbar_of(command)) SendMessageA(t, TB_CHECKBUTTON, command, MAKELPARAM(pressed ? TRUE : FALSE, 0));
}

bool Toolbar_Button_Checked(int command) {
  const HWND t = toolbar_of(command);
  // A command found on neither toolbar counts as not pressed.
  return t != nullptr && SendMessageA(t, TB_ISBUTTONCHECKED, command, 0) != 0;
}

bool From_Toolbar(LPARAM source) {
  const HWND from = reinterpret_cast<HWND>(source);
  // A menu or accelerator command comes with a null source. Without the first test it would match
  // a toolbar handle that is still null.
  return from != nullptr && (from == main_toolbar || from == help_toolbar);
}

void Fill_Section_Box() {
  if (section_box == nullptr) return;
  List_Ini_Sections(Settings.SecondaryINIFile, section_box);
  // The list has to be filled first, as only a text already in it can be selected.
  Select_Combo_Text(section_box, Settings.SecondaryINISection);
}

void Section_Box_Changed() {
  if (section_box == nullptr) return;
  const LRESULT chosen = SendMessageA(section_box, CB_GETCURSEL, 0, 0);
  // Nothing is selected, so the setting keeps its value.
  if (chosen == CB_ERR) return;
  char text[64] = "";
  // CB_GETLBTEXT is not told the buffer's size, so the length is checked first. With the
  // terminator, 63 characters just fit; a name of 64 or more leaves the setting unchanged.
  if (SendMessageA(section_box, CB_GETLBTEXTLEN, chosen, 0) >= static_cast<LRESULT>(sizeof text)) return;
  SendMessageA(section_box, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
  Settings.SecondaryINISection = text;
}
