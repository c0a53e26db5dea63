// klxdrop: drops files on the window under a point of the X screen, as a file manager's
// drag and drop does (the XDND protocol, offering text/uri-list).  The Windows checks use it
// to drop files on KLENGINE.EXE under Wine, which turns the drop into WM_DROPFILES.
// Usage: klxdrop X Y FILE...   (absolute Linux paths; exit 0 when the drop was taken)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long OUR_VERSION = 5;

// atoms_of fills these by position, so the order here and the order of the names there must stay
// the same.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, leave, selection, copy, uri_list;
};

Atoms atoms_of(Display* d) {
  auto a = [d](const char* name) { return XInternAtom(d, name, False); };
  return {a("XdndAware"), a("XdndEnter"), a("XdndPosition"), a("XdndStatus"), a("XdndDrop"),
          a("XdndFinished"), a("XdndLeave"), a("XdndSelection"), a("XdndActionCopy"), a("text/uri-list")};
}

// The XDND version a window understands, 0 when it takes no drops.
long xdnd_version(Display* d, Window w, const Atoms& atoms) {
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  long version = 0;
  // Xlib hands over format 32 data as an array of C longs, also where a long has 64 bits, so the
  // value is read through Atom and not through a 32-bit type.
  if (XGetWindowProperty(d, w, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &rest, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    version = static_cast<long>(*reinterpret_cast<Atom*>(data));
  // Xlib can return a buffer even when the property is empty or of another type, so it is freed
  // whatever the checks above said.
  if (data != nullptr) XFree(data);
  return version;
}

// The outermost window under the point that takes drops.
Window drop_target(Display* d, Window root, int x, int y, const Atoms& atoms, long& version) {
  Window w = root;
  for (int depth = 0; depth < 32; depth++) {
    Window child = None;
    int cx, cy;
    // The point stays in root coordinates, as the root is the source window on each round. The
    // child is None once no mapped child lies under the point.
    if (!XTranslateCoordinates(d, root, w, x, y, &cx, &cy, &child) || child == None) return None;
    w = child;
    if ((version = xdnd_version(d, w, atoms)) > 0) return w;
  }
  return None;
}

void send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  const long l[5] = {l0, l1, l2, l3, l4};
  std::copy(l, l + 5, e.xclient.data.l);
  XSendEvent(d, target, False, NoEventMask, &e);
  // The flush matters most for the leave message, after which main returns without closing the
  // display.
  XFlush(d);
}

void answer_selection_request(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms,
                              const std::string& uris) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that the conversion was refused. It stays so for any other selection
  // or target.
  reply.xselection.property = None;
  if (request.selection == atoms.selection && request.target == atoms.uri_list) {
    // Older clients may leave the property as None; the convention is then to use the target's
    // name as the property.
    const Atom property = request.property != None ? request.property : request.target;
    // The data must be in place before the notify event goes out, since the requestor reads the
    // property when that event arrives.
    XChangeProperty(d, request.requestor, property, atoms.uri_list, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
    reply.xselection.property = property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

bool wait_for_event(Display* d, std::chrono::steady_clock::time_point deadline) {
  // XPending comes before select because Xlib may already have read events into its own queue,
  // where the socket no longer shows them.
  while (XPending(d) == 0) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const int fd = ConnectionNumber(d);
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    // Each wait lasts 0.1 s at most, which keeps the microseconds field below one second. With 20
    // s left it waits 100000 microseconds, with 30 ms left 30000. The loop then looks at the queue
    // and the deadline again.
    timeval tv = {0, static_cast<suseconds_t>(std::min<long long>(
                         100000, std::chrono::duration_cast<std::chrono::microseconds>(left).count()))};
    select(fd + 1, &read, nullptr, nullptr, &tv);
  }
  return true;
}

}  // namespace

// Exit codes: 0 when the target reports the end of the drop, 1 when there is no target, it refuses
// or time runs out, 2 for bad usage or no display.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: klxdrop X Y FILE...\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  std::string uris;
  for (int i = 3; i < argc; i++) uris += std::string("file://") + argv[i] + "\r\n";
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "klxdrop: no X display\n");
    return 2;
  }
  const Atoms atoms = atoms_of(d);
  const Window root = DefaultRootWindow(d);
  long version = 0;
  const Window target = drop_target(d, root, x, y, atoms, version);
  if (target == None) {
    std::fprintf(stderr, "klxdrop: no window that takes drops at %d,%d\n", x, y);
    return 1;
  }
  // This window is never mapped. It is there to own the selection and to be named as the source in
  // each message.
  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  // Ownership comes before the first message, because a target may ask for the data as soon as it
  // hears of the drag.
  XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
  version = std::min(version, OUR_VERSION);
  // The version sits in the top byte, so 5 gives 0x05000000. The clear lowest bit says that the
  // types offered fit in the last three values.
  send(d, target, atoms.enter, static_cast<long>(source), version << 24, static_cast<long>(atoms.uri_list), 0, 0);
  // The point is packed with x in the upper 16 bits: 300,200 gives 300 * 65536 + 200 = 19661000.
  send(d, target, atoms.position, static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(atoms.copy));
  // One deadline covers the whole exchange; events that arrive do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool dropped = false;
  while (wait_for_event(d, deadline)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionRequest) {
      // Requests are answered before and after the drop alike, as the target chooses when to fetch
      // the list.
      answer_selection_request(d, e.xselectionrequest, atoms, uris);
    } else if (e.type == ClientMessage && e.xclient.message_type == atoms.status && !dropped) {
      // The lowest bit of the second value says whether the target would accept the drop. Once the
      // drop is sent, later status messages are passed over, so it goes out only once.
      if (!(e.xclient.data.l[1] & 1)) {
        send(d, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
        std::fprintf(stderr, "klxdrop: the window refuses the drop\n");
        return 1;
      }
      send(d, target, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (e.type == ClientMessage && e.xclient.message_type == atoms.finished) {
      XCloseDisplay(d);
      return 0;
    }
  }
  std::fprintf(stderr, "klxdrop: the drop was not finished in time\n");
  return 1;
}
