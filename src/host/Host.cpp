#include "host/Host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <dbus/dbus.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/AppContext.h"
#include "host/Commands.h"
#include "host/ContextThread.h"
#include "host/Image.h"
#include "host/MainView.h"
#include "host/SplashView.h"
#include "host/StopSignals.h"
#include "host/WindowTable.h"
#include "platform/Clock.h"
#include "platform/ListenerList.h"
#include "platform/Log.h"
#include "platform/TaskQueue.h"
#include "resources/Resolver.h"

namespace ombrix::host {
namespace {

// What must be written before the process ends without unwinding, set while a host runs.
std::mutex gEndMutex;
std::function<void()> gSave;

// Ends the process from wherever it is, the settings written first. A second caller (the
// display lost while a stop signal is overdue) waits for the first one's save.
[[noreturn]] void endAtOnce() {
  {
    std::lock_guard lock(gEndMutex);
    if (auto save = std::exchange(gSave, nullptr)) save();
  }
  std::fflush(nullptr);
  _exit(0);
}

// Xlib calls this when the connection to the display is gone (the server ended, or another
// client killed ours); it must not return into Xlib, whose next call would find it again. The
// windows went with the connection, so the program ends as if they had been closed.
int lostDisplay(Display*) {
  log::error("The connection to the display was lost: the program ends");
  endAtOnce();
}

// X resources that requests named and the server no longer knows (BadWindow, BadDrawable): one
// of ours among them means its window was destroyed by another client.
std::mutex gGoneMutex;
std::vector<unsigned long> gGoneResources;

// Xlib's default handler ends the process on any protocol error. Most are survivable and not
// ours to prevent: another client's window that vanished while we still talk to it (a file
// manager closed in the middle of a drag and drop is enough). Such an error is logged and the
// request dropped; a lost connection still ends the program through the I/O error handler.
int survivableXError(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  log::warning("X11 request " + std::to_string(error->request_code) + " failed: " + text);
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::lock_guard lock(gGoneMutex);
    if (gGoneResources.size() < 64) gGoneResources.push_back(error->resourceid);
  }
  return 0;
}

// How long a stop signal waits for the loop to end by itself before the process ends at once.
constexpr std::chrono::milliseconds kStopGrace{4000};

constexpr int kCannotRun = 101;

struct DisplaySetup {
  bool transparent = false;
  double scale = 1;
};

// On X11 a transparent window needs a 32-bit visual, and SDL must then create its GL surfaces
// through EGL. The desktop's scale comes from its font resolution setting (Xft.dpi), as other
// toolkits read it.
DisplaySetup prepareDisplay() {
  DisplaySetup setup;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver && std::strcmp(driver, "x11") != 0) return setup;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return setup;

  XVisualInfo info;
  if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", info.visualid);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    setup.transparent = true;
  } else {
    log::warning("No 32-bit visual on this display: the windows are opaque");
  }

  XrmInitialize();
  if (const char* resources = XResourceManagerString(display)) {
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value;
    if (db && XrmGetResource(db, "Xft.dpi", "String", &type, &value) && value.addr) {
      const double dpi = std::atof(value.addr);
      if (dpi > 0) setup.scale = std::max(1.0, std::round(dpi / 96 * 4) / 4);
    }
    if (db) XrmDestroyDatabase(db);
  }
  XCloseDisplay(display);
  return setup;
}

class Host;

class HostWindow final : public WindowControl {
 public:
  HostWindow(Host& host, const WindowRow& row, SDL_Window* window, SDL_GLContext gl, double scale)
      : host_(host), row_(row), window_(window), gl_(gl), scale_(scale) {
    SDL_SetWindowHitTest(window_, &HostWindow::hitTest, this);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
      xWindow_ = info.info.x11.window;
  }
  ~HostWindow() override {
    SDL_GL_MakeCurrent(window_, gl_);
    view.reset();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
  }

  std::string_view label() const { return row_.label; }
  Uint32 id() const { return SDL_GetWindowID(window_); }
  // The X window behind it (0 on other video drivers).
  unsigned long xWindow() const { return xWindow_; }
  SDL_Window* sdl() const { return window_; }
  SDL_GLContext gl() const { return gl_; }
  Uint32 flags() const { return SDL_GetWindowFlags(window_); }

  void show() override { SDL_ShowWindow(window_); }
  void hide() override { SDL_HideWindow(window_); }
  void focus() override {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }
  void close() override;
  void minimize() override { SDL_MinimizeWindow(window_); }
  void maximize() override { SDL_MaximizeWindow(window_); }
  void restore() override { SDL_RestoreWindow(window_); }
  void setFullscreen(bool on) override {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  bool isVisible() const override {
    return (flags() & SDL_WINDOW_SHOWN) && !(flags() & SDL_WINDOW_HIDDEN);
  }
  bool isMinimized() const override { return flags() & SDL_WINDOW_MINIMIZED; }
  bool isMaximized() const override { return flags() & SDL_WINDOW_MAXIMIZED; }
  bool isFocused() const override { return flags() & SDL_WINDOW_INPUT_FOCUS; }
  bool isFullscreen() const override { return flags() & SDL_WINDOW_FULLSCREEN; }
  void setDragRegion(DragRegion region) override { dragRegion_ = std::move(region); }
  Subscription onResized(ResizeListener listener) override {
    return resizeListeners_.add(std::move(listener));
  }

  void resized(int width, int height) {
    resizeListeners_.notify(static_cast<int>(std::lround(width / scale_)),
                            static_cast<int>(std::lround(height / scale_)));
  }

  std::unique_ptr<WindowView> view;

 private:
  // Presses on a resizable window's edges resize it; presses in the drag region start the
  // window system's move loop.
  static SDL_HitTestResult hitTest(SDL_Window*, const SDL_Point* p, void* data) {
    auto* self = static_cast<HostWindow*>(data);
    int w = 0, h = 0;
    SDL_GetWindowSize(self->window_, &w, &h);
    if (self->row_.resizable && !self->isMaximized() && !self->isFullscreen()) {
      const int edge = static_cast<int>(std::lround(6 * self->scale_));
      const bool left = p->x < edge, right = p->x >= w - edge;
      const bool top = p->y < edge, bottom = p->y >= h - edge;
      if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
      if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
      if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
      if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
      if (top) return SDL_HITTEST_RESIZE_TOP;
      if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
      if (left) return SDL_HITTEST_RESIZE_LEFT;
      if (right) return SDL_HITTEST_RESIZE_RIGHT;
    }
    if (self->dragRegion_ && self->dragRegion_(p->x / self->scale_, p->y / self->scale_))
      return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
  }

  Host& host_;
  const WindowRow& row_;
  SDL_Window* window_;
  SDL_GLContext gl_;
  double scale_;
  unsigned long xWindow_ = 0;
  DragRegion dragRegion_;
  ListenerList<int, int> resizeListeners_;
};

class Host final : public WindowRegistry {
 public:
  Host() = default;
  ~Host() override {
    // Tasks still running may post: let them see the ended loop, then wait for them.
    endLoop();
    dispatcher_.reset();
    windows_.clear();
    // The answers to the windows' last requests come while our error handler still takes them:
    // SDL puts Xlib's own back as it quits, and that one ends the process on any error (a
    // window that another client destroyed cannot be destroyed again).
    if (xDisplay_) XSync(xDisplay_, False);
    if (icon_) SDL_FreeSurface(icon_);
    if (sdlStarted_) SDL_Quit();
    if (xHandlers_) XSetIOErrorHandler(nullptr);
    // Signals keep ending the program with its settings saved until here.
    stopSignals_.reset();
    {
      std::lock_guard lock(gEndMutex);
      gSave = nullptr;
    }
    // SDL's session-bus connection is closed by now; this frees what libdbus keeps for the
    // process, so that leak checks see only our own allocations.
    dbus_shutdown();
  }

  int run(std::function<void()> save);
  void setMainViewFactory(MainViewFactory f) { makeMainView_ = std::move(f); }

  WindowControl* find(std::string_view label) override {
    for (auto& w : windows_)
      if (w->label() == label) return w.get();
    return nullptr;
  }
  bool isOpen(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    return std::find(openLabels_.begin(), openLabels_.end(), label) != openLabels_.end();
  }
  void requestClose(HostWindow* window) {
    if (std::find(closing_.begin(), closing_.end(), window) == closing_.end())
      closing_.push_back(window);
  }
  void quit(int code) {
    exitCode_ = code;
    quit_ = true;
  }

 private:
  bool createWindow(const WindowRow& row, const AppContext& context);
  void handle(const SDL_Event& event);
  // A window destroyed by another client: the main window's loss ends the program, the splash's
  // is a close.
  void windowLost(HostWindow& window);
  HostWindow* destroyedBy(const SDL_Event& event);
  void checkGoneWindows();
  void runPosted();
  void closeRequested();
  // Work posted after this is refused, and work still waiting is dropped.
  void endLoop() {
    tasks_.close();
    watchingDisplay_ = false;
    if (displayWatch_.joinable()) displayWatch_.join();
  }
  void watchDisplay();
  HostWindow* byId(Uint32 id) {
    for (auto& w : windows_)
      if (w->id() == id) return w.get();
    return nullptr;
  }

  SteadyClock clock_;
  DisplaySetup display_;
  bool sdlStarted_ = false;
  SDL_Surface* icon_ = nullptr;
  Image iconImage_;
  Uint32 wakeEvent_ = 0;
  std::vector<std::unique_ptr<HostWindow>> windows_;
  std::vector<HostWindow*> closing_;
  bool handedOver_ = false;
  bool xHandlers_ = false;
  Display* xDisplay_ = nullptr;  // SDL's connection, once a window exists
  bool quit_ = false;
  int exitCode_ = 0;
  MainViewFactory makeMainView_;

  mutable std::mutex mutex_;  // guards the open labels, which other threads read
  std::vector<std::string> openLabels_;
  // Work for the loop's thread from other threads; a post wakes the loop, while the work itself
  // waits in the queue, so a full event queue loses nothing.
  TaskQueue tasks_{[this] {
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
  }};

  std::unique_ptr<CommandDispatcher> dispatcher_;
  std::unique_ptr<StopSignals> stopSignals_;
  // The display's connection watched from a thread of its own (`watchDisplay`).
  std::atomic<bool> watchingDisplay_{false};
  std::thread displayWatch_;
};

void HostWindow::close() {
  host_.requestClose(this);
}

// A server that went away is noticed even while the loop is inside a driver call that never
// reaches Xlib again (its I/O error handler would end the program there): the connection's
// hang-up is then taken as a stop signal, which ends the loop or, after the grace, the process.
void Host::watchDisplay() {
  if (!xHandlers_ || windows_.empty()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(windows_.front()->sdl(), &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  const int fd = ConnectionNumber(info.info.x11.display);
  watchingDisplay_ = true;
  displayWatch_ = std::thread([this, fd] {
    while (watchingDisplay_) {
      pollfd connection{fd, 0, 0};
      if (poll(&connection, 1, 200) > 0 && (connection.revents & (POLLHUP | POLLERR))) {
        log::error("The display's connection is gone: the program ends");
        std::raise(SIGTERM);
        return;
      }
    }
  });
}

int Host::run(std::function<void()> save) {
  {
    std::lock_guard lock(gEndMutex);
    gSave = std::move(save);
  }
  // A stop signal asks the loop to end, the usual way out with everything saved; a loop that
  // does not answer (a driver call that never returns) is ended after the grace.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  stopSignals_ = std::make_unique<StopSignals>(
      [poster = tasks_.poster(), this] {
        poster->post([this] {
          log::info("Stop signal: the program ends");
          quit(0);
        });
      },
      [] {
        log::error("The program did not end after a stop signal: it ends now");
        endAtOnce();
      },
      kStopGrace);

  // 1. The host itself, with default settings.
  display_ = prepareDisplay();
  // A compositor must keep compositing our windows, or their transparency is lost.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Windows close one by one through our own handling; SDL_QUIT then means a signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, std::string(kIdentity.productName).c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    log::error(std::string("The application cannot run: ") + SDL_GetError());
    return kCannotRun;
  }
  sdlStarted_ = true;
  // Without a display SDL settles on a driver that draws nowhere; only a test asks for that.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
    log::error("The application cannot run: no display found");
    return kCannotRun;
  }
  if (driver == "x11") {
    XSetErrorHandler(survivableXError);
    XSetIOErrorHandler(lostDisplay);
    xHandlers_ = true;
    // The native events tell when another client destroys one of our windows.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  wakeEvent_ = SDL_RegisterEvents(1);

  // 2. The command dispatcher.
  dispatcher_ = std::make_unique<CommandDispatcher>([this] { return finishSplash(*this, tasks_); });

  // 3. The application context, on its own thread.
  std::optional<Result<AppContext>> built;
  if (!runOnContextThread("ombrix-context", [&] {
        built.emplace(buildAppContext(resources::embeddedResources()));
      })) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return kCannotRun;
  }
  if (!built->ok()) {
    std::fprintf(stderr, "The application context failed during creation: %s\n",
                 built->error().c_str());
    return kCannotRun;
  }
  const AppContext& context = built->value();

  if (auto png = resources::resolve(*context.resources, "/logo.png")) {
    if (auto logo = decodePng(png->bytes)) {
      iconImage_ = resized(*logo, 64, 64);
      icon_ = SDL_CreateRGBSurfaceWithFormatFrom(iconImage_.rgba.data(), 64, 64, 32, 64 * 4,
                                                 SDL_PIXELFORMAT_RGBA32);
    }
  }

  // 4. The windows, in table order.
  for (const WindowRow& row : context.windows)
    if (!createWindow(row, context)) return kCannotRun;
  watchDisplay();

  // 5. The event loop, until the last window has closed.
  using namespace std::chrono;
  SDL_DisplayMode mode{};
  FramePacer pacer(clock_, SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0);
  while (!windows_.empty() && !quit_) {
    pacer.frameStarted();
    bool drawing = false, working = false;
    for (auto& w : windows_) {
      const bool shown = w->isVisible() && !w->isMinimized();
      drawing |= shown && w->view->wantsFrame();
      working |= shown && w->view->hasWork();
    }
    SDL_Event event;
    if (!drawing && !working && SDL_WaitEventTimeout(&event, 100)) handle(event);
    while (SDL_PollEvent(&event)) handle(event);
    runPosted();
    checkGoneWindows();
    closeRequested();
    if (quit_) break;

    for (auto& w : windows_) {
      if (!w->isVisible() || w->isMinimized() || !w->view->wantsFrame()) continue;
      SDL_GL_MakeCurrent(w->sdl(), w->gl());
      int width = 0, height = 0;
      SDL_GL_GetDrawableSize(w->sdl(), &width, &height);
      w->view->frame(width, height);
      SDL_GL_SwapWindow(w->sdl());
    }
    // Then one share of the work that draws nothing yet; the events that came meanwhile are
    // handled before the next share, and a frame they ask for is drawn first.
    bool worked = false;
    for (auto& w : windows_) {
      if (!w->isVisible() || w->isMinimized() || !w->view->hasWork()) continue;
      SDL_GL_MakeCurrent(w->sdl(), w->gl());
      w->view->work();
      worked = true;
    }
    // The swap waits for the display's refresh where there is one; where it returns at once
    // (no vsync, a virtual display) the loop keeps the display's rhythm itself, unless work
    // fills the time.
    if (const double wait = pacer.msToWait(); drawing && !worked && wait > 0)
      std::this_thread::sleep_for(duration<double, std::milli>(wait));
  }
  endLoop();
  return exitCode_;
}

bool Host::createWindow(const WindowRow& row, const AppContext& context) {
  // A visible window is mapped once its interface has drawn its first frame, so that it never
  // shows the desktop's garbage or an empty rectangle.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (!row.decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (row.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (row.alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (row.skipTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  const double scale = display_.scale;
  const int position = row.center ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;

  static_assert(kWindowBackend == GraphicsBackend::OpenGL, "the windows get OpenGL contexts");
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  for (;;) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, row.transparent && display_.transparent ? 8 : 0);
    const std::string title(row.title);
    window = SDL_CreateWindow(title.c_str(), position, position,
                              static_cast<int>(std::lround(row.width * scale)),
                              static_cast<int>(std::lround(row.height * scale)), flags);
    if (window) gl = SDL_GL_CreateContext(window);
    if (window && gl) break;
    const std::string error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    // Some servers offer a 32-bit visual that their GL cannot draw into. Before the first GL
    // context exists the library can still be loaded again the ordinary way: opaque windows.
    if (display_.transparent && windows_.empty()) {
      log::warning("Transparent windows are not available (" + error + "): the windows are opaque");
      display_.transparent = false;
      SDL_GL_UnloadLibrary();
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
      SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
      continue;
    }
    log::error("The application cannot run: " + error);
    return false;
  }
  if (row.minWidth && row.minHeight)
    SDL_SetWindowMinimumSize(window, static_cast<int>(std::lround(*row.minWidth * scale)),
                             static_cast<int>(std::lround(*row.minHeight * scale)));
  if (icon_) SDL_SetWindowIcon(window, icon_);
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);

  auto hostWindow = std::make_unique<HostWindow>(*this, row, window, gl, scale);
  if (xHandlers_ && !xDisplay_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      xDisplay_ = info.info.x11.display;
  }
  if (row.label == "splash") {
    hostWindow->view =
        std::make_unique<SplashView>(window, gl, *context.resources, clock_, scale, [this] {
          dispatcher_->invoke(kFinishSplash, [](Result<void> result) {
            if (!result) log::error("Error finishing splash: " + result.error());
          });
        });
  } else {
    if (makeMainView_)
      hostWindow->view = makeMainView_({window, hostWindow.get(), tasks_.poster(), scale});
    if (!hostWindow->view) hostWindow->view = std::make_unique<MainView>();
  }
  if (row.visible) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    hostWindow->view->frame(width, height);
    SDL_GL_SwapWindow(window);
    SDL_ShowWindow(window);
  }
  {
    std::lock_guard lock(mutex_);
    openLabels_.emplace_back(row.label);
  }
  windows_.push_back(std::move(hostWindow));
  return true;
}

void Host::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    quit(0);
    return;
  }
  if (event.type == wakeEvent_) return;
  if (event.type == SDL_WINDOWEVENT) {
    HostWindow* window = byId(event.window.windowID);
    if (!window) return;
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
      requestClose(window);
      return;
    }
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      window->resized(event.window.data1, event.window.data2);
    window->view->handleEvent(event);
    return;
  }
  // Input goes to the window it happened in.
  Uint32 id = 0;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      id = event.key.windowID;
      break;
    case SDL_TEXTINPUT:
      id = event.text.windowID;
      break;
    case SDL_MOUSEMOTION:
      id = event.motion.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      id = event.button.windowID;
      break;
    case SDL_MOUSEWHEEL:
      id = event.wheel.windowID;
      break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
      id = event.drop.windowID;
      break;
    case SDL_SYSWMEVENT:
      if (HostWindow* gone = destroyedBy(event)) {
        windowLost(*gone);
        return;
      }
      // Native messages name no SDL window: each view looks for its own (drags over it).
      for (auto& w : windows_) w->view->handleEvent(event);
      return;
    default:
      return;
  }
  if (HostWindow* window = byId(id)) window->view->handleEvent(event);
}

HostWindow* Host::destroyedBy(const SDL_Event& event) {
  if (!event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return nullptr;
  for (auto& w : windows_)
    if (w->xWindow() && w->xWindow() == x.xdestroywindow.window) return w.get();
  return nullptr;
}

void Host::checkGoneWindows() {
  std::vector<unsigned long> gone;
  {
    std::lock_guard lock(gGoneMutex);
    gone.swap(gGoneResources);
  }
  for (unsigned long id : gone)
    for (auto& w : windows_)
      if (w->xWindow() && w->xWindow() == id) windowLost(*w);
}

void Host::windowLost(HostWindow& window) {
  if (std::find(closing_.begin(), closing_.end(), &window) != closing_.end()) return;
  if (window.label() == "main") {
    if (!quit_) log::warning("The main window was destroyed by another program: the program ends");
    quit(0);
    return;
  }
  log::warning("The window \"" + std::string(window.label()) +
               "\" was destroyed by another program");
  requestClose(&window);
}

void Host::runPosted() {
  if (tasks_.drain() > 0 && find("main") && find("main")->isVisible()) handedOver_ = true;
}

void Host::closeRequested() {
  auto closing = std::move(closing_);
  closing_.clear();
  for (HostWindow* window : closing) {
    // The user closed the splash before it handed over: the main window must not stay hidden
    // behind a running process.
    if (window->label() == "splash" && !handedOver_) {
      if (auto* main = find("main"); main && !main->isVisible()) {
        main->show();
        main->focus();
      }
      handedOver_ = true;
    }
    {
      std::lock_guard lock(mutex_);
      std::erase(openLabels_, std::string(window->label()));
    }
    std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
  }
}

}  // namespace

int run(MainViewFactory makeMainView, std::function<void()> save) {
  Host host;
  host.setMainViewFactory(std::move(makeMainView));
  return host.run(std::move(save));
}

}  // namespace ombrix::host
