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

std::string message_text() {
  const HWND main = find_top("KlnMainWinClass");
  const HWND messages = main ? FindWindowExA(main, nullptr, "KlnMessageWinClass", nullptr) : nullptr;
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
