// hover_answer ON_X ON_Y OFF_X OFF_Y [COUNT] [HALF_W HALF_H] [LABEL]: how long the window under
// the pointer takes to show a hover. COUNT times it moves the pointer onto (ON_X, ON_Y) (screen
// pixels: a control whose look changes under the pointer) and times until a pixel of the box of
// HALF_W x HALF_H around it changes; then it moves the pointer off to (OFF_X, OFF_Y) and waits
// for the box to settle again before the next move. The box must hold nothing else that moves
// (a 3D view, a running clock). It prints each answer and then the count, median, 95th
// percentile, worst and the share within 50 ms on one line that starts with LABEL.
// The pointer is moved with XWarpPointer: the window gets the motion events a real pointer
// sends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Box {
  int x, y, w, h;
};

// The box's pixels; empty when it cannot be read (outside the screen).
std::vector<char> grab(Display* display, Window root, const Box& box) {
  XImage* image = XGetImage(display, root, box.x, box.y, static_cast<unsigned>(box.w),
                            static_cast<unsigned>(box.h), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> bytes(image->data,
                          image->data + static_cast<std::size_t>(image->bytes_per_line) *
                                            static_cast<std::size_t>(image->height));
  XDestroyImage(image);
  return bytes;
}

void warp(Display* display, Window root, int x, int y) {
  XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
  XFlush(display);
}

// Waits until the box shows the same pixels for `quietMs`, at most `limitMs`; its pixels then.
std::vector<char> settled(Display* display, Window root, const Box& box, double quietMs,
                          double limitMs) {
  const auto start = Clock::now();
  std::vector<char> last = grab(display, root, box);
  auto since = Clock::now();
  while (ms(Clock::now() - start) < limitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<char> now = grab(display, root, box);
    if (now != last) {
      last = std::move(now);
      since = Clock::now();
    } else if (ms(Clock::now() - since) >= quietMs) {
      break;
    }
  }
  return last;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::min<double>(
      static_cast<double>(v.size() - 1), std::ceil(p * static_cast<double>(v.size())) - 1));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: hover_answer ON_X ON_Y OFF_X OFF_Y [COUNT] [HALF_W HALF_H] [LABEL]\n");
    return 2;
  }
  const int onX = std::atoi(argv[1]), onY = std::atoi(argv[2]);
  const int offX = std::atoi(argv[3]), offY = std::atoi(argv[4]);
  const int count = argc > 5 ? std::max(1, std::atoi(argv[5])) : 40;
  const int halfW = argc > 6 ? std::max(1, std::atoi(argv[6])) : 12;
  const int halfH = argc > 7 ? std::max(1, std::atoi(argv[7])) : 8;
  const std::string label = argc > 8 ? argv[8] : "hover";
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "hover_answer: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Box box{std::max(0, onX - halfW), std::max(0, onY - halfH), 2 * halfW, 2 * halfH};
  if (grab(display, root, box).empty()) {
    std::fprintf(stderr, "hover_answer: the box is not on the screen\n");
    return 1;
  }
  constexpr double kLimitMs = 5000;
  std::vector<double> answers;
  int unanswered = 0;
  for (int i = 0; i < count; ++i) {
    warp(display, root, offX, offY);
    // The hover's fade out (150 ms) and anything else the move off started.
    const std::vector<char> before = settled(display, root, box, 300, 5000);
    // A little jitter, so that the moves do not fall in step with the window's frames.
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i * 7919) % 17000));
    const auto start = Clock::now();
    warp(display, root, onX, onY);
    double answer = -1;
    while (ms(Clock::now() - start) < kLimitMs) {
      if (grab(display, root, box) != before) {
        answer = ms(Clock::now() - start);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (answer < 0) {
      ++unanswered;
      std::printf("%s answer %d: none within %.0f ms\n", label.c_str(), i + 1, kLimitMs);
      answers.push_back(kLimitMs);
    } else {
      std::printf("%s answer %d: %.1f ms\n", label.c_str(), i + 1, answer);
      answers.push_back(answer);
    }
    std::fflush(stdout);
  }
  warp(display, root, offX, offY);
  const auto within =
      std::count_if(answers.begin(), answers.end(), [](double a) { return a <= 50; });
  std::printf(
      "%s: %zu answers, median %.1f ms, p95 %.1f ms, worst %.1f ms, within 50 ms %.0f %%, "
      "unanswered %d\n",
      label.c_str(), answers.size(), percentile(answers, 0.5), percentile(answers, 0.95),
      *std::max_element(answers.begin(), answers.end()),
      100.0 * static_cast<double>(within) / static_cast<double>(answers.size()), unanswered);
  XCloseDisplay(display);
  return 0;
}
