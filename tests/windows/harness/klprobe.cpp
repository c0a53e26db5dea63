// klprobe: drives the Windows program from outside, as a test under Wine does.  Verbs may be
// chained with "--"; each one waits at most its time limit and the probe exits 1 as soon as
// one fails (0 when all succeed, 2 for a usage error).
//
//   find CLASS MS                      a top-level window of this class appears
//   gone CLASS MS                      no window of this class is left
//   title CLASS                        prints the window's title
//   wait-title CLASS REGEX MS          the title matches (prints it)
//   hold-title CLASS REGEX MS          the title matches throughout MS
//   command CLASS N                    posts WM_COMMAND N
//   post CLASS MESSAGE WPARAM LPARAM   posts a message
//   send CLASS MESSAGE WPARAM LPARAM   sends it and prints the answer
//   close CLASS                        posts WM_CLOSE
//   quit CLASS                         posts WM_QUIT to the thread of the window
//   box CAPTION MS ANSWER              a message box with this caption appears; prints its
//                                      text and answers OK, YES, NO or CANCEL
//   no-box CAPTION MS                  no such box appears within MS
//   status                             prints the main window's status line
//   status-holds MS                    the status line stays the same for MS
//   status-moves MS                    the status line changes within MS
//   clipboard                          prints the clipboard's text
//   messages                           prints the message window's lines
//   wait-messages TEXT COUNT MS        the message window holds TEXT at least COUNT times
//                                      (prints the milliseconds it took)
//   state N                            prints command N's state: "N bar=F popup=F tool=F text=BAR|POPUP",
//                                      F being "-" (absent) or e/g (enabled, grayed) with c (checked)
//                                      and, on the toolbar, h (hidden)
//   wait-state N REGEX MS              the state line matches (prints it)
//   flips N MS                         posts command N; its check marks turn over in both menu sets
//   quiet N MS                         posts command N; no dialog appears and its state stays
//   gains N TEXT MS                    posts command N; the message window gains TEXT
//   box-says CAPTION TEXT MS ANSWER    a box with the caption appears, its text holds TEXT, and
//                                      ANSWER closes it
//   dialog CAPTION MS                  a dialog (or box) with this caption appears
//   no-dialog MS                       no dialog or box of any caption appears within MS
//   closed CAPTION MS                  the dialog or box with this caption is gone
//   enabled CAPTION ID                 prints 1 or 0: control ID of that dialog is enabled
//   item CAPTION ID                    prints the text of control ID of that dialog
//   set-item CAPTION ID TEXT           sets its text
//   notify CAPTION ID CODE             sends the dialog the control's notification CODE
//   press CAPTION ID                   clicks button ID (posted)
//   checked CAPTION ID                 prints 1 or 0: the check box's state
//   set-check CAPTION ID 0|1           checks or unchecks it
//   list CAPTION ID                    prints the rows of a list or combo box, one a line
//   selected CAPTION ID                prints the index of its selected row (-1: none)
//   item-height CAPTION ID             prints the row height of that list box
//   font-height FACE POINTS WEIGHT     prints the line height (character height and external
//                                      leading) of that fixed-pitch font on this screen
//   select CAPTION ID INDEX            selects a row
//   status-part N                      prints status-bar part N
//   status-parts                       prints the right edges of the status bar's parts
//   child-visible CLASS                prints 1 or 0: a child of that class of the main window
//                                      is visible
//   child-rect CLASS                   prints the screen rectangle of that child as WxH+X+Y
//   sleep MS
//   visible CLASS                      prints 1 when the window is visible, else 0
//   wait-visible CLASS 0|1 MS          the window becomes hidden (0) or visible (1)
//   rect CLASS                         prints the client area's screen position and size: X Y W H
//   outer CLASS                        prints the window's outer size: W H
//   xid CLASS                          prints the window's X11 window id (Wine)
//   mouse CLASS down|move|up X Y [shift]
//                                      posts a left-button mouse message at client (X, Y)
//   key CLASS VK                       posts a key press (virtual-key code)
//   scroll CLASS v|h CODE [POS]        sends a scroll request: top, bottom, lineup, linedown,
//                                      pageup, pagedown or thumb POS
//   copydata CLASS KIND TEXT [BYTES]   sends WM_COPYDATA of kind KIND with TEXT and its
//                                      terminator (or its first BYTES bytes); prints the answer
//   copy-pane                          has the main window copy its message pane (command
//                                      2035) and prints the clipboard
//   print TEXT                         prints the text and a newline (separates outputs)
//   type PATH TEXT                     posts the characters of TEXT to a descendant window
//                                      (PATH "CLASS/CLASS": a window of the second class
//                                      inside the main window's first of the first)
//   text PATH                          prints that window's text
//
// A CLASS of the form PARENT/CHILD names a child window of a top-level window.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr DWORD POLL_MS = 20;

HWND find_top(const std::string& window_class) {
  const size_t slash = window_class.find('/');
  if (slash == std::string::npos) return FindWindowA(window_class.c_str(), nullptr);
  const HWND parent = FindWindowA(window_class.substr(0, slash).c_str(), nullptr);
  return parent ? FindWindowExA(parent, nullptr, window_class.substr(slash + 1).c_str(), nullptr) : nullptr;
}

LPARAM point_of(const std::string& x, const std::string& y) {
  return MAKELPARAM(std::atoi(x.c_str()), std::atoi(y.c_str()));
}

bool send_sync(HWND w, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR* answer = nullptr) {
  DWORD_PTR got = 0;
  const bool sent = SendMessageTimeoutA(w, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &got) != 0;
  if (answer != nullptr) *answer = got;
  return sent;
}

bool print_clipboard() {
  if (!OpenClipboard(nullptr)) return false;
  const HANDLE data = GetClipboardData(CF_TEXT);
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (text != nullptr) std::fwrite(text, 1, std::strlen(text), stdout);
  if (data) GlobalUnlock(data);
  CloseClipboard();
  return text != nullptr;
}

std::string window_title(HWND window) {
  char text[1024] = "";
  DWORD_PTR length = 0;
  // A hung program must not hang the probe.
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                           &length))
    return {};
  return std::string(text, strnlen(text, sizeof text));
}

HWND find_child(const std::string& window_class);

std::string message_text() {
  // A child of the main window, or of the editor's tab window.
  const HWND messages = find_child("KlnMessageWinClass");
  if (messages == nullptr) return {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(messages, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::vector<char> text(length + 1);
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(messages, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           5000, &got))
    return {};
  return std::string(text.data(), strnlen(text.data(), text.size()));
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
  return n;
}

// Waits until the check holds or the time runs out; returns the milliseconds taken, or -1.
template <typename Check>
long wait_for(DWORD limit_ms, Check check) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (check()) return static_cast<long>(GetTickCount() - start);
    if (GetTickCount() - start >= limit_ms) return -1;
    Sleep(POLL_MS);
  }
}

std::string status_text() {
  const HWND main = find_top("KlnMainWinClass");
  const HWND bar = main ? FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr) : nullptr;
  return bar ? window_title(bar) : "(no status bar)";
}

HWND find_box(const std::string& caption) { return FindWindowA("#32770", caption.c_str()); }

HWND main_window() { return find_top("KlnMainWinClass"); }

// A window of this class among the main window's descendants.
struct ChildSearch {
  const std::string* name;
  HWND found;
};

BOOL CALLBACK match_child(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  char name[256] = "";
  GetClassNameA(w, name, sizeof name);
  if (_stricmp(name, s->name->c_str()) != 0) return TRUE;
  s->found = w;
  return FALSE;
}

HWND find_child(const std::string& window_class) {
  ChildSearch search{&window_class, nullptr};
  EnumChildWindows(main_window(), match_child, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Editor DLL: a window among the descendants of one of the main window's descendants
// ("TabEditWindow/Edit"), the first in window order.
HWND find_descendant(const std::string& path) {
  const size_t slash = path.find('/');
  const HWND first = find_child(path.substr(0, slash));
  if (first == nullptr || slash == std::string::npos) return first;
  const std::string rest = path.substr(slash + 1);
  ChildSearch search{&rest, nullptr};
  EnumChildWindows(first, match_child, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LRESULT send(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(w, message, wparam, lparam, SMTO_ABORTIFHUNG, 5000, &answer)) return -1;
  return static_cast<LRESULT>(answer);
}

// The texts of a command's menu items arrive in a copy-data message to this window.
std::string reply_text;
LRESULT CALLBACK reply_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    reply_text.assign(static_cast<const char*>(data->lpData), strnlen(static_cast<const char*>(data->lpData), data->cbData));
    return TRUE;
  }
  return DefWindowProcA(w, message, wparam, lparam);
}

HWND reply_window() {
  static HWND window = nullptr;
  if (window != nullptr) return window;
  WNDCLASSA c = {};
  c.lpfnWndProc = reply_proc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = "KlprobeReply";
  RegisterClassA(&c);
  window = CreateWindowExA(0, "KlprobeReply", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
  return window;
}

std::string escape_tabs(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("|") : std::string(1, c);
  return out;
}

std::string menu_flags(LRESULT bits) {
  if (!(bits & 1)) return "-";
  return std::string((bits & 2) ? "e" : "g") + ((bits & 4) ? "c" : "");
}

std::string command_state(int command) {
  const HWND main = main_window();
  if (main == nullptr) return "(no main window)";
  reply_text.clear();
  const LRESULT bits = send(main, RegisterWindowMessageA("KelnaCommandState"), command,
                            reinterpret_cast<LPARAM>(reply_window()));
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  std::string tool = "-";
  if (const HWND rebar = find_child(REBARCLASSNAMEA)) {
    for (HWND t = FindWindowExA(rebar, nullptr, TOOLBARCLASSNAMEA, nullptr); t != nullptr;
         t = FindWindowExA(rebar, t, TOOLBARCLASSNAMEA, nullptr)) {
      const LRESULT state = send(t, TB_GETSTATE, command, 0);
      if (state == -1) continue;
      tool = std::string((state & TBSTATE_ENABLED) ? "e" : "g") + ((state & TBSTATE_CHECKED) ? "c" : "") +
             ((state & TBSTATE_HIDDEN) ? "h" : "");
      break;
    }
  }
  return std::to_string(command) + " bar=" + menu_flags(bits) + " popup=" + menu_flags(bits >> 4) + " tool=" + tool +
         " text=" + escape_tabs(reply_text);
}

// A block in the other process for the answers of messages that Wine passes on as they are.
struct RemoteBuffer {
  HANDLE process = nullptr;
  void* address = nullptr;
  explicit RemoteBuffer(HWND w, size_t size) {
    DWORD id = 0;
    GetWindowThreadProcessId(w, &id);
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (process != nullptr) address = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address != nullptr) VirtualFreeEx(process, address, 0, MEM_RELEASE);
    if (process != nullptr) CloseHandle(process);
  }
  bool read(void* out, size_t size) const { return ReadProcessMemory(process, address, out, size, nullptr) != 0; }
};

HWND dialog_control(const std::string& caption, const std::string& id, HWND* dialog_out = nullptr) {
  HWND dialog = nullptr, control = nullptr;
  wait_for(2000, [&] {
    dialog = find_box(caption);
    control = dialog != nullptr ? GetDlgItem(dialog, std::atoi(id.c_str())) : nullptr;
    return control != nullptr;
  });
  if (dialog_out != nullptr) *dialog_out = dialog;
  return control;
}

bool is_combo(HWND w) {
  char name[64] = "";
  GetClassNameA(w, name, sizeof name);
  return _stricmp(name, "ComboBox") == 0;
}

bool fail(const char* format, const std::string& what) {
  std::fprintf(stderr, format, what.c_str());
  std::fputc('\n', stderr);
  return false;
}

UINT parse_message(const std::string& text) { return static_cast<UINT>(std::strtoul(text.c_str(), nullptr, 0)); }

bool run_verb(const std::vector<std::string>& a) {
  const std::string& verb = a[0];
  auto need = [&](size_t n) {
    if (a.size() != n + 1) {
      std::fprintf(stderr, "klprobe: %s takes %u arguments\n", verb.c_str(), static_cast<unsigned>(n));
      std::exit(2);
    }
  };
  auto ms = [](const std::string& t) { return static_cast<DWORD>(std::strtoul(t.c_str(), nullptr, 10)); };
  if (verb == "find") {
    need(2);
    return wait_for(ms(a[2]), [&] { return find_top(a[1]) != nullptr; }) >= 0 || fail("no window of class %s", a[1]);
  }
  if (verb == "gone") {
    need(2);
    return wait_for(ms(a[2]), [&] { return find_top(a[1]) == nullptr; }) >= 0 || fail("a window of class %s stays", a[1]);
  }
  if (verb == "title") {
    need(1);
    const HWND w = find_top(a[1]);
    if (w == nullptr) return fail("no window of class %s", a[1]);
    std::printf("%s\n", window_title(w).c_str());
    return true;
  }
  if (verb == "wait-title" || verb == "hold-title") {
    need(3);
    const std::regex pattern(a[2]);
    std::string last;
    auto matches = [&] {
      const HWND w = find_top(a[1]);
      last = w ? window_title(w) : "(no window)";
      return w != nullptr && std::regex_search(last, pattern);
    };
    if (verb == "wait-title") {
      if (wait_for(ms(a[3]), matches) < 0) return fail("the title stays '%s'", last);
      std::printf("%s\n", last.c_str());
      return true;
    }
    // The title keeps matching for the whole time.
    const bool broke = wait_for(ms(a[3]), [&] { return !matches(); }) >= 0;
    return !broke || fail("the title became '%s'", last);
  }
  if (verb == "type" || verb == "text") {
    need(verb == "type" ? 2 : 1);
    const HWND w = find_descendant(a[1]);
    if (w == nullptr) return fail("no window %s", a[1]);
    if (verb == "text") {
      std::printf("%s\n", window_title(w).c_str());
      return true;
    }
    for (const char c : std::string(a[2])) PostMessageA(w, WM_CHAR, static_cast<unsigned char>(c), 1);
    return true;
  }
  if (verb == "command" || verb == "post" || verb == "send" || verb == "close" || verb == "quit") {
    const HWND w = a.size() > 1 ? find_top(a[1]) : nullptr;
    if (a.size() < 2 || w == nullptr) return fail("no window of class %s", a.size() > 1 ? a[1] : "");
    if (verb == "command") {
      need(2);
      return PostMessageA(w, WM_COMMAND, parse_message(a[2]), 0) != 0;
    }
    if (verb == "close") {
      need(1);
      return PostMessageA(w, WM_CLOSE, 0, 0) != 0;
    }
    if (verb == "quit") {
      need(1);
      return PostThreadMessageA(GetWindowThreadProcessId(w, nullptr), WM_QUIT, 0, 0) != 0;
    }
    need(4);
    const UINT message = parse_message(a[2]);
    const WPARAM wparam = parse_message(a[3]);
    const LPARAM lparam = static_cast<LPARAM>(std::strtol(a[4].c_str(), nullptr, 0));
    if (verb == "post") return PostMessageA(w, message, wparam, lparam) != 0;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(w, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &answer)) return fail("%s", "no answer");
    std::printf("%ld\n", static_cast<long>(answer));
    return true;
  }
  if (verb == "box") {
    need(3);
    HWND box = nullptr;
    if (wait_for(ms(a[2]), [&] { return (box = find_box(a[1])) != nullptr; }) < 0) return fail("no box '%s'", a[1]);
    char text[4096] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    std::printf("%s\n", text);
    static constexpr struct {
      const char* name;
      int id;
    } answers[] = {{"OK", IDOK}, {"YES", IDYES}, {"NO", IDNO}, {"CANCEL", IDCANCEL}};
    for (const auto& answer : answers)
      if (a[3] == answer.name) return PostMessageA(box, WM_COMMAND, answer.id, 0) != 0;
    return fail("unknown answer %s", a[3]);
  }
  if (verb == "no-box") {
    need(2);
    return wait_for(ms(a[2]), [&] { return find_box(a[1]) != nullptr; }) < 0 || fail("a box '%s' appeared", a[1]);
  }
  if (verb == "status") {
    need(0);
    std::printf("%s\n", status_text().c_str());
    return true;
  }
  if (verb == "status-holds" || verb == "status-moves") {
    need(1);
    const std::string first = status_text();
    std::string now = first;
    const bool changed = wait_for(ms(a[1]), [&] { return (now = status_text()) != first; }) >= 0;
    if (verb == "status-holds") return !changed || fail("the status line moved on to '%s'", now);
    return changed || fail("the status line stays '%s'", first);
  }
  if (verb == "clipboard") {
    need(0);
    return print_clipboard() || fail("%s", "no text on the clipboard");
  }
  if (verb == "copy-pane") {
    need(0);
    const HWND main = find_top("KlnMainWinClass");
    if (main == nullptr) return fail("%s", "no main window");
    // Sent, so that the copy is done when the clipboard is read.
    if (!send_sync(main, WM_COMMAND, 2035, 0)) return fail("%s", "no answer to Copy Pane");
    return print_clipboard() || fail("%s", "no text on the clipboard");
  }
  if (verb == "visible" || verb == "wait-visible" || verb == "rect" || verb == "outer" || verb == "xid" ||
      verb == "mouse" || verb == "key" || verb == "scroll" || verb == "copydata") {
    const HWND w = a.size() > 1 ? find_top(a[1]) : nullptr;
    if (w == nullptr) return fail("no window of class %s", a.size() > 1 ? a[1] : "");
    if (verb == "visible") {
      need(1);
      std::printf("%d\n", IsWindowVisible(w) ? 1 : 0);
      return true;
    }
    if (verb == "wait-visible") {
      need(3);
      const bool want = a[2] == "1";
      return wait_for(ms(a[3]), [&] { return (IsWindowVisible(w) != 0) == want; }) >= 0 ||
             fail("the window of class %s keeps its visibility", a[1]);
    }
    if (verb == "rect") {
      need(1);
      RECT c;
      POINT origin = {0, 0};
      GetClientRect(w, &c);
      ClientToScreen(w, &origin);
      std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, c.right, c.bottom);
      return true;
    }
    if (verb == "outer") {
      need(1);
      RECT r;
      GetWindowRect(w, &r);
      std::printf("%ld %ld\n", r.right - r.left, r.bottom - r.top);
      return true;
    }
    if (verb == "xid") {
      need(1);
      const HANDLE id = GetPropA(w, "__wine_x11_whole_window");
      if (id == nullptr) return fail("%s", "the window has no X11 window");
      std::printf("0x%lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(id)));
      return true;
    }
    if (verb == "mouse") {
      if (a.size() != 5 && a.size() != 6) return fail("%s", "mouse takes CLASS down|move|up X Y [shift]");
      const WPARAM shift = a.size() == 6 && a[5] == "shift" ? MK_SHIFT : 0;
      const LPARAM at = point_of(a[3], a[4]);
      if (a[2] == "down") return PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | shift, at) != 0;
      if (a[2] == "move") return PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON | shift, at) != 0;
      if (a[2] == "up") return PostMessageA(w, WM_LBUTTONUP, shift, at) != 0;
      return fail("unknown mouse action %s", a[2]);
    }
    if (verb == "key") {
      need(2);
      return PostMessageA(w, WM_KEYDOWN, parse_message(a[2]), 1) != 0;
    }
    if (verb == "scroll") {
      if (a.size() != 4 && a.size() != 5) return fail("%s", "scroll takes CLASS v|h CODE [POS]");
      static constexpr struct {
        const char* name;
        int code;
      } codes[] = {{"top", SB_TOP},         {"bottom", SB_BOTTOM},     {"lineup", SB_LINEUP}, {"linedown", SB_LINEDOWN},
                   {"pageup", SB_PAGEUP},   {"pagedown", SB_PAGEDOWN}, {"thumb", SB_THUMBPOSITION}};
      for (const auto& c : codes) {
        if (a[3] != c.name) continue;
        const int position = a.size() == 5 ? std::atoi(a[4].c_str()) : 0;
        return send_sync(w, a[2] == "h" ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(c.code, position), 0) ||
               fail("%s", "no answer to the scroll request");
      }
      return fail("unknown scroll code %s", a[3]);
    }
    // copydata
    if (a.size() != 4 && a.size() != 5) return fail("%s", "copydata takes CLASS KIND TEXT [BYTES]");
    std::vector<char> bytes(a[3].begin(), a[3].end());
    bytes.push_back('\0');
    if (a.size() == 5) bytes.resize(std::min<size_t>(bytes.size(), std::strtoul(a[4].c_str(), nullptr, 0)));
    COPYDATASTRUCT data = {};
    data.dwData = static_cast<ULONG_PTR>(std::strtoul(a[2].c_str(), nullptr, 0));
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.empty() ? nullptr : bytes.data();
    DWORD_PTR answer = 0;
    if (!send_sync(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), &answer)) return fail("%s", "no answer");
    std::printf("%ld\n", static_cast<long>(answer));
    return true;
  }
  if (verb == "messages") {
    need(0);
    const std::string text = message_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  if (verb == "wait-messages") {
    need(3);
    const int count = std::atoi(a[2].c_str());
    const long took = wait_for(ms(a[3]), [&] { return count_of(message_text(), a[1]) >= count; });
    if (took < 0) return fail("the messages do not hold '%s' often enough", a[1]);
    std::printf("%ld ms\n", took);
    return true;
  }
  if (verb == "state" || verb == "wait-state") {
    need(verb == "state" ? 1 : 3);
    const int command = std::atoi(a[1].c_str());
    if (verb == "state") {
      std::printf("%s\n", command_state(command).c_str());
      return true;
    }
    const std::regex pattern(a[2]);
    std::string last;
    if (wait_for(ms(a[3]), [&] { return std::regex_search(last = command_state(command), pattern); }) < 0)
      return fail("the state stays '%s'", last);
    std::printf("%s\n", last.c_str());
    return true;
  }
  if (verb == "no-dialog") {
    need(1);
    std::string caption;
    const bool appeared = wait_for(ms(a[1]), [&] {
      const HWND w = FindWindowA("#32770", nullptr);
      if (w != nullptr) caption = window_title(w);
      return w != nullptr;
    }) >= 0;
    return !appeared || fail("the dialog '%s' appeared", caption);
  }
  if (verb == "closed") {
    need(2);
    return wait_for(ms(a[2]), [&] { return find_box(a[1]) == nullptr; }) >= 0 || fail("the dialog '%s' stays", a[1]);
  }
  if (verb == "flips" || verb == "quiet" || verb == "gains") {
    need(verb == "gains" ? 3 : 2);
    const int command = std::atoi(a[1].c_str());
    const HWND main = main_window();
    if (main == nullptr) return fail("%s", "no main window");
    const std::string before = command_state(command);
    const int had = verb == "gains" ? count_of(message_text(), a[2]) : 0;
    PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
    if (verb == "gains") {
      if (wait_for(ms(a[3]), [&] { return count_of(message_text(), a[2]) > had; }) < 0)
        return fail("the messages do not gain '%s'", a[2]);
      return true;
    }
    if (verb == "quiet") {
      std::string caption;
      if (wait_for(ms(a[2]), [&] {
            const HWND w = FindWindowA("#32770", nullptr);
            if (w != nullptr) caption = window_title(w);
            return w != nullptr;
          }) >= 0)
        return fail("command %s showed a dialog", a[1] + " '" + caption + "'");
      const std::string after = command_state(command);
      return after == before || fail("the state changed: %s", before + " -> " + after);
    }
    // Every menu set that has the item turns its mark over; the rest stays.
    std::string expected = before;
    for (const char* name : {" bar=", " popup="}) {
      const size_t at = expected.find(name) + std::strlen(name);
      const size_t end = expected.find(' ', at);
      std::string flags = expected.substr(at, end - at);
      if (flags == "-") continue;
      if (flags.back() == 'c') flags.pop_back();
      else flags += 'c';
      expected.replace(at, end - at, flags);
    }
    std::string now;
    if (wait_for(ms(a[2]), [&] { return (now = command_state(command)) == expected; }) < 0)
      return fail("the marks did not turn over: %s", before + " -> " + now);
    return true;
  }
  if (verb == "box-says") {
    need(4);
    HWND box = nullptr;
    if (wait_for(ms(a[3]), [&] { return (box = find_box(a[1])) != nullptr; }) < 0) return fail("no box '%s'", a[1]);
    char text[4096] = "";
    wait_for(2000, [&] { return GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0; });
    if (std::strstr(text, a[2].c_str()) == nullptr) return fail("the box says '%s'", text);
    const int answer = a[4] == "YES" ? IDYES : a[4] == "NO" ? IDNO : a[4] == "CANCEL" ? IDCANCEL : IDOK;
    PostMessageA(box, WM_COMMAND, answer, 0);
    return wait_for(5000, [&] { return find_box(a[1]) == nullptr; }) >= 0 || fail("the box '%s' stays", a[1]);
  }
  if (verb == "dialog") {
    need(2);
    // A dialog is shown once its controls exist and it has been set up.
    return wait_for(ms(a[2]), [&] {
             const HWND w = find_box(a[1]);
             return w != nullptr && IsWindowVisible(w);
           }) >= 0 ||
           fail("no dialog '%s'", a[1]);
  }
  if (verb == "item" || verb == "set-item" || verb == "notify" || verb == "press" || verb == "checked" ||
      verb == "set-check" || verb == "list" || verb == "selected" || verb == "select" || verb == "enabled" ||
      verb == "item-height") {
    HWND dialog = nullptr;
    const HWND control = a.size() > 2 ? dialog_control(a[1], a[2], &dialog) : nullptr;
    if (control == nullptr) return fail("no control %s", a.size() > 2 ? a[1] + " " + a[2] : verb);
    const int id = std::atoi(a[2].c_str());
    if (verb == "item") {
      need(2);
      char text[4096] = "";
      send(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
      std::printf("%s\n", text);
      return true;
    }
    if (verb == "set-item") {
      need(3);
      return send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[3].c_str())) != -1 || fail("%s", "no answer");
    }
    if (verb == "notify") {
      need(3);
      const WPARAM code = static_cast<WPARAM>(std::strtoul(a[3].c_str(), nullptr, 0));
      return send(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control)) != -1 || fail("%s", "no answer");
    }
    if (verb == "press") {
      need(2);
      return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control)) != 0;
    }
    if (verb == "enabled") {
      need(2);
      std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
      return true;
    }
    if (verb == "checked") {
      need(2);
      std::printf("%d\n", send(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      return true;
    }
    if (verb == "set-check") {
      need(3);
      send(control, BM_SETCHECK, a[3] == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
      return true;
    }
    if (verb == "item-height") {
      need(2);
      std::printf("%ld\n", static_cast<long>(send(control, LB_GETITEMHEIGHT, 0, 0)));
      return true;
    }
    const bool combo = is_combo(control);
    if (verb == "list") {
      need(2);
      const LRESULT count = send(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; i++) {
        // Wine hands row texts to another process in the wide form only.
        wchar_t wide[4096] = L"";
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide),
                            SMTO_ABORTIFHUNG, 5000, &ignored);
        char text[4096] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        std::printf("%s\n", escape_tabs(text).c_str());
      }
      return true;
    }
    if (verb == "selected") {
      need(2);
      std::printf("%ld\n", static_cast<long>(send(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0)));
      return true;
    }
    need(3);
    send(control, combo ? CB_SETCURSEL : LB_SETCURSEL, std::atoi(a[3].c_str()), 0);
    return true;
  }
  if (verb == "status-part" || verb == "status-parts") {
    need(verb == "status-part" ? 1 : 0);
    const HWND bar = find_child(STATUSCLASSNAMEA);
    if (bar == nullptr) return fail("%s", "no status bar");
    RemoteBuffer buffer(bar, 1024);
    if (buffer.address == nullptr) return fail("%s", "no memory in the program");
    if (verb == "status-part") {
      const int part = std::atoi(a[1].c_str());
      const LRESULT length = LOWORD(send(bar, SB_GETTEXTLENGTHA, part, 0));
      char text[1024] = "";
      if (length > 0 && length < 1024) {
        send(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(buffer.address));
        buffer.read(text, static_cast<size_t>(length));
        text[length] = '\0';
      }
      std::printf("%s\n", escape_tabs(text).c_str());
      return true;
    }
    int edges[16] = {};
    const LRESULT parts = send(bar, SB_GETPARTS, 16, reinterpret_cast<LPARAM>(buffer.address));
    if (parts <= 0 || parts > 16 || !buffer.read(edges, sizeof(int) * static_cast<size_t>(parts))) return fail("%s", "no parts");
    for (LRESULT i = 0; i < parts; i++) std::printf("%s%d", i ? " " : "", edges[i]);
    RECT client;
    GetClientRect(bar, &client);
    std::printf(" (width %ld)\n", static_cast<long>(client.right));
    return true;
  }
  if (verb == "child-visible" || verb == "child-rect") {
    need(1);
    const HWND child = find_child(a[1]);
    if (child == nullptr) return fail("no child window of class %s", a[1]);
    if (verb == "child-visible") {
      std::printf("%d\n", IsWindowVisible(child) ? 1 : 0);
      return true;
    }
    RECT r;
    GetWindowRect(child, &r);
    std::printf("%ldx%ld+%ld+%ld\n", static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top),
                static_cast<long>(r.left), static_cast<long>(r.top));
    return true;
  }
  if (verb == "font-height") {
    need(3);
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    const HFONT font = CreateFontA(-MulDiv(std::atoi(a[2].c_str()), dpi, 72), 0, 0, 0, std::atoi(a[3].c_str()), FALSE,
                                   FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   PROOF_QUALITY, FIXED_PITCH | FF_MODERN, a[1].c_str());
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    const bool measured = GetTextMetricsA(dc, &metrics) != 0;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    if (!measured) return fail("%s", "no metrics");
    std::printf("%ld\n", static_cast<long>(metrics.tmHeight + metrics.tmExternalLeading));
    return true;
  }
  if (verb == "print") {
    need(1);
    std::printf("%s\n", a[1].c_str());
    return true;
  }
  if (verb == "sleep") {
    need(1);
    Sleep(ms(a[1]));
    return true;
  }
  std::fprintf(stderr, "klprobe: unknown verb %s\n", verb.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> verb;
  for (int i = 1; i <= argc; i++) {
    if (i == argc || std::strcmp(argv[i], "--") == 0) {
      if (!verb.empty() && !run_verb(verb)) return 1;
      verb.clear();
    } else {
      verb.push_back(argv[i]);
    }
  }
  std::fflush(stdout);
  return 0;
}
