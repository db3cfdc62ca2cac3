// window_ping WINDOW [SECONDS] [INTERVAL_MS]: how long a window's event loop leaves input
// waiting. Every INTERVAL_MS it sends the window a _NET_WM_PING (the toolkit answers it from the
// same event pump that takes key presses and clicks) and times the answer; it prints one line
// per second (the worst answer in it) and at the end the worst, the median and how many answers
// took over 100 ms and over 1 s. WINDOW is an id (as xdotool prints it) or part of a title. Run it
// on a display without a window manager: the answers go to the root window, whose redirect only one
// client may select.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopped = 0;

std::optional<Window> findWindow(Display* display, Window under, const std::string& name) {
  char* title = nullptr;
  if (XFetchName(display, under, &title) && title) {
    const bool match = std::strstr(title, name.c_str()) != nullptr;
    XFree(title);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], name);
  if (children) XFree(children);
  return found;
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_ping WINDOW [SECONDS] [INTERVAL_MS]\n");
    return 2;
  }
  const std::string name = argv[1];
  const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
  const double interval = argc > 3 ? std::atof(argv[3]) : 20;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_ping: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  char* end = nullptr;
  const unsigned long id = std::strtoul(name.c_str(), &end, 0);
  const auto window =
      end && *end == 0 && id ? std::optional<Window>(id) : findWindow(display, root, name);
  if (!window) {
    std::fprintf(stderr, "window_ping: no window named like \"%s\"\n", name.c_str());
    return 1;
  }
  XSelectInput(display, root, SubstructureNotifyMask | SubstructureRedirectMask);
  XSync(display, False);
  // An interrupt ends the run early, with its summary.
  std::signal(SIGINT, [](int) { stopped = 1; });
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

  std::vector<double> answers;
  const Clock::time_point start = Clock::now();
  double worstThisSecond = 0;
  int second = 0;
  long serial = 1;
  double unanswered = 0;
  while (!stopped && ms(Clock::now() - start) < seconds * 1000) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = *window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = serial;
    e.xclient.data.l[2] = static_cast<long>(*window);
    XSendEvent(display, *window, False, NoEventMask, &e);
    XFlush(display);
    const Clock::time_point sent = Clock::now();
    // Wait for this ping's answer (older ones that come late are passed over).
    bool answered = false;
    while (!answered && !stopped && ms(Clock::now() - start) < seconds * 1000 + 60000) {
      while (XPending(display)) {
        XEvent r;
        XNextEvent(display, &r);
        if (r.type == ClientMessage && r.xclient.message_type == protocols &&
            static_cast<Atom>(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == serial)
          answered = true;
      }
      if (!answered) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double took = ms(Clock::now() - sent);
    if (!answered) {
      // The run ended while the window still owed an answer: that wait counts as it stands.
      std::printf("%4d s  unanswered after %8.1f ms\n", second, took);
      unanswered = took;
      break;
    }
    answers.push_back(took);
    worstThisSecond = std::max(worstThisSecond, took);
    const int now = static_cast<int>(ms(Clock::now() - start) / 1000);
    if (now != second) {
      std::printf("%4d s  worst answer %8.1f ms\n", second, worstThisSecond);
      std::fflush(stdout);
      second = now;
      worstThisSecond = 0;
    }
    ++serial;
    const double wait = interval - took;
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
  }
  if (answers.empty() && unanswered == 0) return 1;
  if (unanswered > 0) answers.push_back(unanswered);
  std::vector<double> sorted = answers;
  std::sort(sorted.begin(), sorted.end());
  const auto over = [&](double limit) {
    return std::count_if(answers.begin(), answers.end(), [&](double a) { return a > limit; });
  };
  std::printf("%zu pings: median %.1f ms, worst %.1f ms%s, %ld over 100 ms, %ld over 1 s\n",
              answers.size(), sorted[sorted.size() / 2], sorted.back(),
              unanswered > 0 ? " (the last still unanswered)" : "", over(100), over(1000));
  XCloseDisplay(display);
  return 0;
}
