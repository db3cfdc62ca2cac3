// Drops files on an X11 window the way a file manager does, through the XDND protocol, so that
// the smoke test can open a model by drag and drop.
//   xdnd-drop [--hold MS | --vanish] WINDOW_ID X Y FILE...   (X, Y: root coordinates)
// --hold keeps the files over the window for MS milliseconds before they are released, as a
// person does who looks where they will land. --vanish ends the drag source as soon as it has
// handed over the files, as a file manager that quits mid-drop: the window's last answer then
// goes to a window that no longer exists.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

Display* dpy = nullptr;

Atom atom(const char* name) {
  return XInternAtom(dpy, name, False);
}

void send(Window target, Window source, Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

std::string fileUri(const char* path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c; ++c) {
    if (std::isalnum(*c) || std::strchr("/-_.~", *c)) {
      uri += static_cast<char>(*c);
    } else {
      uri += '%';
      uri += kHex[*c >> 4];
      uri += kHex[*c & 15];
    }
  }
  return uri;
}

}  // namespace

int main(int argc, char** argv) {
  long holdMs = 0;
  bool vanish = false;
  if (argc > 2 && std::strcmp(argv[1], "--hold") == 0) {
    holdMs = std::atol(argv[2]);
    argv += 2;
    argc -= 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--vanish") == 0) {
    vanish = true;
    argv += 1;
    argc -= 1;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd-drop [--hold MS | --vanish] WINDOW_ID X Y FILE...\n");
    return 2;
  }
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xdnd-drop: no display\n");
    return 1;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  std::string uris;
  for (int i = 4; i < argc; ++i) uris += fileUri(argv[i]) + "\r\n";

  const Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list");
  XSetSelectionOwner(dpy, selection, source, CurrentTime);

  send(target, source, atom("XdndEnter"), 5L << 24, static_cast<long>(uriList), 0, 0);
  send(target, source, atom("XdndPosition"), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(atom("XdndActionCopy")));

  bool dropped = false, finished = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10) +
                        std::chrono::milliseconds(holdMs);
  std::optional<std::chrono::steady_clock::time_point> dropAt;
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") && !dropAt) {
        if (!(e.xclient.data.l[1] & 1)) {
          std::fprintf(stderr, "xdnd-drop: the window refuses the drop\n");
          return 1;
        }
        dropAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
      } else if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()),
                        static_cast<int>(uris.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = r.property;
        reply.xselection.time = r.time;
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(dpy);
        if (vanish) {
          finished = true;  // gone before the window says it is done
          break;
        }
      } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
        finished = true;
      }
    }
    if (dropAt && !dropped && std::chrono::steady_clock::now() >= *dropAt) {
      send(target, source, atom("XdndDrop"), 0, CurrentTime, 0, 0);
      dropped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XDestroyWindow(dpy, source);
  XCloseDisplay(dpy);
  if (!finished) {
    std::fprintf(stderr, "xdnd-drop: the window did not finish the drop\n");
    return 1;
  }
  return 0;
}
