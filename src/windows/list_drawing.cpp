/*
 * Measures and paints the rows of owner-drawn list boxes. Measuring and drawing select the same
 * font through ListFont, so that row height and text agree. The drawing functions paint the
 * background, fetch the row's text from the list box and lay it out as plain text, a divider or
 * three columns.
 */
#include "windows/list_drawing.h"

#include <string>
#include <vector>

#include "windows/message_window.h"

namespace {

std::string item_text(const DRAWITEMSTRUCT* item) {
  // The length leaves out the terminator, hence the extra byte in the buffer. A row that does not
  // exist gives empty text.
  const LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
  if (length == LB_ERR) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1);
  SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

// The lists are drawn in the list-box font of the message display (Courier New, 8 points);
// without it, in the list's own.
class ListFont {
 public:
  ListFont(HDC dc, HWND list) : dc_(dc) {
    HFONT font = Listbox_Font();
    if (font == nullptr) font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
    // The previous font is kept and put back by the destructor. The fonts belong to others and are
    // not deleted here. With no font at all old_ is null and the DC stays as it was.
    old_ = font != nullptr ? SelectObject(dc, font) : nullptr;
  }
  ~ListFont() {
    if (old_ != nullptr) SelectObject(dc_, old_);
  }
  ListFont(const ListFont&) = delete;
  ListFont& operator=(const ListFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

TEXTMETRICA font_metrics(HDC dc) {
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  return metrics;
}

void fill(HDC dc, const RECT& r, int colour) {
  // System colour brushes are shared and must not be deleted.
  const HBRUSH brush = GetSysColorBrush(colour);
  FillRect(dc, &r, brush);
}

// Joins the points in order and needs at least one. LineTo leaves out its end pixel.
void line(HDC dc, int colour, std::initializer_list<POINT> points) {
  const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  const HGDIOBJ old = SelectObject(dc, pen);
  const POINT* first = points.begin();
  MoveToEx(dc, first->x, first->y, nullptr);
  for (const POINT* p = first + 1; p != points.end(); p++) LineTo(dc, p->x, p->y);
  // A pen cannot be deleted while it is selected in a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void Measure_List_Item(HWND dialog, MEASUREITEMSTRUCT* item) {
  const HWND list = GetDlgItem(dialog, static_cast<int>(item->CtlID));
  HDC dc = GetDC(list);
  TEXTMETRICA metrics;
  {
    // Lives in an inner block so that the font is put back before the DC is released.
    const ListFont font(dc, list);
    metrics = font_metrics(dc);
  }
  ReleaseDC(list, dc);
  item->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
}

void Draw_List_Item(const DRAWITEMSTRUCT* item, bool highlight_selection) {
  // The system sends -1 for an empty list, where there is no row to draw.
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  const ListFont font(dc, item->hwndItem);
  const RECT& r = item->rcItem;
  const bool selected = highlight_selection && (item->itemState & ODS_SELECTED);
  fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  const TEXTMETRICA metrics = font_metrics(dc);
  const int character = metrics.tmAveCharWidth;
  const std::string text = item_text(item);
  if (text.compare(0, 16, "----------------") == 0) {
    // An etched divider across the row.
    const int height = r.bottom - r.top, t = height / 2 - 1;
    // A row 14 pixels high gives t = 6, so the dark line runs at 6 and the light one at 8 from the
    // top.
    const int left = r.left, right = r.right - character;
    line(dc, COLOR_BTNSHADOW, {{left, r.top + height - t}, {left, r.top + t}, {right, r.top + t}});
    line(dc, COLOR_BTNHIGHLIGHT, {{right, r.top + t}, {right, r.top + height - t}, {left, r.top + height - t}});
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // One average character of margin on either side. DT_NOPREFIX below keeps an ampersand visible.
  RECT inside = {r.left + character, r.top, r.right - character, r.bottom};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Draw_Rerun_Item(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  const ListFont font(dc, item->hwndItem);
  const RECT& r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int c = font_metrics(dc).tmAveCharWidth;
  const std::string text = item_text(item);
  // Three columns split at tabs, each clipped to its place.
  const int lefts[3] = {r.left + c, r.right - 45 * c, r.right - 25 * c};
  const int rights[3] = {r.right - 46 * c, r.right - 26 * c, r.right};
  size_t start = 0;
  for (int column = 0; column < 3 && start <= text.size(); column++) {
    size_t end = text.find('\t', start);
    // The third column takes the rest of the text, further tabs included.
    if (end == std::string::npos || column == 2) end = text.size();
    RECT cell = {lefts[column], r.top, rights[column], r.bottom};
    DrawTextA(dc, text.c_str() + start, static_cast<int>(end - start), &cell,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Steps over the tab. After the last piece start exceeds the size, which ends the loop for
    // rows with fewer columns.
    start = end + 1;
  }
}
