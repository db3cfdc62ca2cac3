#include "app/MainWindow.h"

#include "app/FrameCommands.h"
#include "app/SceneFileMenus.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "host/Image.h"
#include "platform/Downloads.h"
#include "platform/Log.h"
#include "resources/Resolver.h"
#include "ui/kit/Widgets.h"
#include "ui/right/EnvTab.h"
#include "ui/right/ViewTab.h"

namespace ombrix::app {
namespace {

using ui::frame::Menu;
using ui::frame::MenuEntry;

// How long the interface keeps drawing after the last input: hover colours ease over 150 ms,
// a tooltip waits 400 ms and fades in over 200 ms.
constexpr double kSettleMs = 800;
// Frames drawn after an input event whatever the clock says: ImGui reads a button's state once
// per frame, so a press and a release that arrive together take two frames to reach it, and a
// third draws what the release did (a slow frame may outlast kSettleMs on its own).
constexpr int kInputFrames = 3;

std::vector<Menu> menus(OmbrixViewerStore& store, ViewerCore& core,
                        std::function<bool(bool right)> folded) {
  auto eye = [&store](bool UiLayout::*flag) {
    return [&store, flag] { return std::string((*store.state().ui).*flag ? "eye" : "eye-off"); };
  };
  // A side panel folded away for a narrow window is not shown, whatever the record says.
  auto sideEye = [&store, folded](bool right) {
    return [&store, folded, right] {
      const UiLayout& ui = *store.state().ui;
      const bool shown =
          (right ? ui.rightPanelVisible : ui.leftPanelVisible) && !(folded && folded(right));
      return std::string(shown ? "eye" : "eye-off");
    };
  };
  const std::string noClip = "The model has no animation clips";
  MenuEntry separator{.kind = MenuEntry::Kind::Separator};
  return {
      {"File",
       {{.command = "file.open", .icon = "folder-open", .shortcutOf = "file.openModel"},
        {.command = "file.reload", .icon = "refresh-cw"},
        separator,
        {.kind = MenuEntry::Kind::RecentFiles, .icon = "file"},
        separator,
        {.command = "file.screenshot", .icon = "camera"},
        {.command = "file.export", .icon = "download"}}},
      {"View",
       {{.command = "view.leftPanel", .dynamicIcon = sideEye(false)},
        {.command = "view.bottomPanel", .dynamicIcon = eye(&UiLayout::bottomPanelVisible)},
        {.command = "view.rightPanel", .dynamicIcon = sideEye(true)},
        separator,
        {.kind = MenuEntry::Kind::Submenu,
         .icon = "video",
         .label = "Camera",
         .children = {{.command = "camera.front"},
                      {.command = "camera.back"},
                      {.command = "camera.left"},
                      {.command = "camera.right"},
                      {.command = "camera.top"},
                      {.command = "camera.bottom"},
                      {.command = "camera.iso"},
                      {.command = "camera.isoBack"},
                      separator,
                      {.command = "camera.orthographic"}},
         .dynamicChildren = [&store, &core] { return fileCameraMenuEntries(store, core); }},
        {.kind = MenuEntry::Kind::Submenu,
         .icon = "palette",
         .label = "Variants",
         .dynamicChildren = [&store] { return variantMenuEntries(store); },
         .emptyText = "No variants"},
        {.command = "view.fullscreen", .icon = "maximize-2"}}},
      {"Animation",
       {{.command = "animation.playPause"},
        {.command = "animation.nextFrame", .reason = noClip},
        {.command = "animation.previousFrame", .reason = noClip},
        separator,
        {.command = "animation.loopMode", .reason = noClip},
        {.command = "animation.reverse", .reason = noClip}}},
      {"Tools",
       {{.command = "tools.measure", .icon = "ruler"},
        {.command = "tools.turntable", .icon = "video"},
        separator,
        {.command = "tools.preferences", .icon = "settings"}}},
      {"Help",
       {{.command = "help.shortcuts", .icon = "info"}, separator, {.command = "help.about"}}},
  };
}

}  // namespace

MainWindow::MainWindow(const host::MainWindowParts& parts, OmbrixViewerStore& store,
                       std::vector<std::filesystem::path> startFiles)
    : window_(parts.window),
      control_(*parts.control),
      store_(store),
      displayScale_(parts.scale),
      uiScale_(store.state().preferences->uiScale),
      scale_(parts.scale * uiScale_ / 100.0),
      viewport_(store, commands_, events_, saver_),
      chooser_(dialog_, parts.tasks, store),
      startFiles_(std::move(startFiles)),
      drag_(parts.window) {
  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The kit sets the pointer shapes itself.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // A click that raises the window also acts, as elsewhere on the desktop.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  ImGui_ImplSDL2_InitForOpenGL(window_, SDL_GL_GetCurrentContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  cursors_ = std::make_unique<ui::kit::SdlCursors>();
  loadInterface(false);
  if (const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer_ = r;

  if (auto added = addFrameCommands(
          commands_, store_,
          {.openModel = [this] { openModelDialog(); },
           .openFiles = [this] { openFilesDialog(); },
           .reload = [this] { events_.emit("reloadModel"); },
           .canReload = [this] { return viewport_.hasFileSet(); },
           .screenshot = [this] { events_.emit("takeScreenshot"); },
           .exportView = [this] { exportView(); },
           .preferences = [this] { preferences_.open(); },
           .shortcuts = [this] { showShortcuts_ = true; },
           .about = [this] { showAbout_ = true; },
           .hasClip = [this] { return timelineModel_.selectedClip() != nullptr; },
           .nextFrame = [this] { timelineModel_.step(1); },
           .previousFrame = [this] { timelineModel_.step(-1); },
           .loopMode = [this] { timelineModel_.cycleLoopMode(); },
           .reverse = [this] { timelineModel_.reverse(); },
           .unfoldPanel = [this](bool right) { return root_ && root_->unfold(right); }});
      !added)
    log::error("The menus' commands cannot be bound: " + added.error());

  tools_ = std::make_unique<ToolsService>(store_, viewport_, saver_, commands_);
  toolsTab_ = std::make_unique<ui::right::ToolsTab>(store_, tools_->events());
  toolsTab_->status = [this] { return tools_->status(); };
  toolsTab_->makeThumbnail = [this] { return tools_->makeThumbnail(); };
  toolsTab_->thumbnailTexture = [this](const CameraBookmark& b) {
    return tools_->thumbnailTexture(b);
  };
  // Measuring takes a click first; otherwise it selects what is drawn there.
  viewport_.clickHook = [this](double x, double y) {
    if (tools_->viewportClick(x, y)) return true;
    inspector_->click(x, y, (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) != 0);
    return true;
  };

  ui::frame::AppRootParts rootParts;
  inspector_ = std::make_unique<InspectorView>(store_, viewport_.core());
  inspector_->fill(rootParts.panels);
  rootParts.panels.tools = [this] { toolsTab_->draw(); };
  rootParts.logo = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(logo_));
  rootParts.viewport = [this](const ui::frame::Rect& r, bool) {
    const auto& kit = *kit_;
    const ImVec2 min = kit.px(ImVec2(r.x, r.y)), max = kit.px(ImVec2(r.x + r.w, r.y + r.h));
    const int w = std::max(1, static_cast<int>(std::lround(max.x - min.x)));
    const int h = std::max(1, static_cast<int>(std::lround(max.y - min.y)));
    inspector_->sync();
    const engine::gl::FrameTexture frame = viewport_.render(w, h);
    if (frame.id) {
      const ViewerCore& core = viewport_.core();
      const ImVec2 end(min.x + static_cast<float>(frame.width),
                       min.y + static_cast<float>(frame.height));
      if (frameCopy_.add(ImGui::GetWindowDrawList(),
                         {core.frameReadFramebuffer(), frame.id, frame.width, frame.height,
                          core.frameOpaque()},
                         min))
        root_->coverOpaque(min, end);
      tools_->drawOverlay(ImGui::GetWindowDrawList(), min, end);
    }
    viewport_.drawInterface(min, max,
                            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(largeLogo_)));
  };
  rootParts.panels.view = [this] {
    // The tab's actions replace the record it reads: it reads from its own hold on it.
    const Ref<Visualization> visualization = store_.state().visualization;
    ui::right::viewTab(*visualization, store_.visualizationActions());
  };
  rootParts.panels.stats = [this] {
    const ViewerCore& core = viewport_.core();
    const Ref<ModelInfo> info = store_.state().modelInfo;
    ui::right::StatsFigures figures;
    if (const engine::Model* model = core.model()) {
      if (factsGeneration_ != core.meshesGeneration()) {
        facts_ = gatherModelFacts(*model);
        factsGeneration_ = core.meshesGeneration();
      }
      figures.skeletons = static_cast<std::int64_t>(model->skins.size());
    }
    figures.drawCalls = core.lastDrawCalls();
    const ViewerCore::FrameTimes times = core.frameTimes();
    figures.viewFrames = {times.completed, times.drawingMs, times.lastMs, times.openSinceMs};
    figures.gpuBytes = core.modelGpuBytes();
    if (info) figures.alerts = healthChecks(*info, facts_, figures.drawCalls);
    statsTab_.draw(info ? &*info : nullptr, figures);
    // The frame rate counts presented frames: while it shows, the window keeps presenting.
    motionUntil_ = clock_.nowMs() + kSettleMs;
  };
  rootParts.bottomHeight = [this] { return timeline_.height(); };
  rootParts.bottom = [this](const ui::frame::Rect& r) {
    timeline_.draw(ImRect(r.x, r.y, r.x + r.w, r.y + r.h),
                   ImGui::GetIO().DisplaySize.x / static_cast<float>(scale_));
  };
  rootParts.panels.env = [tab = std::make_shared<ui::right::EnvTab>(store_)] { tab->draw(); };
  root_ = std::make_unique<ui::frame::AppRoot>(
      store_, control_, commands_,
      menus(store_, viewport_.core(),
            [this](bool right) {
              return root_ && (right ? root_->layout().rightFolded : root_->layout().leftFolded);
            }),
      std::move(rootParts));
  root_->menuBar().openRecent = [this](const std::string& path) { viewport_.loadFileSet({path}); };
  viewport_.setPickers(
      {.openOne = [this] { openWelcomeDialog(); }, .openMany = [this] { openFilesDialog(); }});
  control_.setDragRegion([this](double x, double y) {
    // The host measures at the display's scale; the interface is drawn at the chosen one.
    const double toInterface = displayScale_ / scale_;
    x *= toInterface;
    y *= toInterface;
    int width = 0;
    SDL_GetWindowSize(window_, &width, nullptr);
    root_->titleBar().followWidth(static_cast<float>(width / scale_));
    // Asked on presses (and, by some SDL versions, on pointer moves for the pointer shape):
    // only a held primary button counts as a click of a sequence.
    const bool pressing = (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    if (!pressing) return root_->titleBar().inDragRegion(x, y);
    return root_->titleBar().pressInDragRegion(x, y, clock_.nowMs());
  });
  fullscreen_ = store_.subscribe([](const StoreState& s) { return s.ui->fullscreen; },
                                 [this](bool on) { control_.setFullscreen(on); });
  viewport_.core().setBlurSigma(engine::gl::FrameTarget::kBlurSigma * scale_);
  // The frame's samples follow the preference (the first before the 3D view starts).
  viewport_.core().setSamples(store_.state().preferences->antiAliasSamples);
  samples_ = store_.subscribe([](const StoreState& s) { return s.preferences->antiAliasSamples; },
                              [this](int samples) { viewport_.core().setSamples(samples); });
  motionUntil_ = clock_.nowMs() + kSettleMs;
}

void MainWindow::loadInterface(bool rebuilt) {
  ImGuiIO& io = ImGui::GetIO();
  kit_.reset();  // it reads the fonts
  if (rebuilt) io.Fonts->Clear();
  ui::kit::applyTheme(ImGui::GetStyle(), static_cast<float>(scale_));
  const auto& resources = resources::embeddedResources();
  fonts_ = std::make_unique<ui::kit::FontSet>(ui::kit::FontSet::load(
      *io.Fonts, resources,
      {.scale = scale_,
       .largeIcons = {"wrench", "eye", "sun", "chart-column", "layers", "box", "palette", "upload",
                      "moon", "sun-dim", "cloud", "folder-open", "triangle-alert"},
       // The welcome screen's title, subtitle, cards and captions.
       .extraFaces = {{ui::kit::Weight::Bold, 32, ui::kit::Spacing::Tight},
                      {ui::kit::Weight::Normal, 32, ui::kit::Spacing::Tight},
                      {ui::kit::Weight::Bold, 40, ui::kit::Spacing::Tight},
                      {ui::kit::Weight::Normal, 40, ui::kit::Spacing::Tight},
                      {ui::kit::Weight::Normal, 15},
                      {ui::kit::Weight::Normal, 13},
                      {ui::kit::Weight::Semibold, 13},
                      {ui::kit::Weight::Semibold, 11, ui::kit::Spacing::Widest}}}));
  kit_ = std::make_unique<ui::kit::Kit>(*fonts_, clock_, cursors_.get());
  if (rebuilt) {
    // The first texture is made with the renderer's other objects on the first frame.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }

  // The logos keep their texture names (the title bar and the welcome screen hold them) and
  // take the new size: the title bar's 18 px logo and the welcome screen's 72 px one.
  if (auto png = resources::resolve(resources, "/logo.png")) {
    if (auto image = host::decodePng(png->bytes)) {
      for (auto [logical, texture] : {std::pair{18, &logo_}, std::pair{72, &largeLogo_}}) {
        const int size = static_cast<int>(std::lround(logical * scale_));
        const host::Image small = host::resized(*image, size, size);
        if (!*texture) glGenTextures(1, texture);
        glBindTexture(GL_TEXTURE_2D, *texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, small.width, small.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, small.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      }
    }
  }
}

MainWindow::~MainWindow() {
  control_.setDragRegion({});
  ImGui::SetCurrentContext(imgui_);
  root_.reset();
  inspector_.reset();
  toolsTab_.reset();
  tools_.reset();
  if (logo_) glDeleteTextures(1, &logo_);
  if (largeLogo_) glDeleteTextures(1, &largeLogo_);
  kit_.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(imgui_);
}

bool MainWindow::wantsFrame() const {
  const double now = clock_.nowMs();
  const auto interfaceDue = viewport_.interfaceFrameMs();
  // What moves on its own (a clip's time display, the interface's own animations) redraws
  // the interface at most every kBusyFrameMs while a 3D frame is being drawn: the shares of
  // that frame take the time between. Input is answered at once.
  const bool paced = !viewport_.hasStep() || now - drawnAtMs_ >= kBusyFrameMs;
  const bool ownMotion = viewport_.moving() || (interfaceDue && now >= *interfaceDue);
  return viewport_.needsFrame() || (ownMotion && paced) || tools_->busy() || inputUnanswered() ||
         (motionUntil_ && now < *motionUntil_) || !startFiles_.empty() ||
         chooser_.waitingForDesktop() || chooser_.browserListing();
}

bool MainWindow::inputUnanswered() const {
  return inputFrames_ > 0 || store_.state() != drawnState_ || drawnAtMs_ < settlesAtMs_;
}

void MainWindow::handleEvent(const SDL_Event& event) {
  if (event.type == SDL_SYSWMEVENT) {
    // Every native event comes this way; only a drag entering or leaving changes the picture.
    if (const auto over = drag_.dragOver(event)) {
      viewport_.setDragOver(*over);
      motionUntil_ = clock_.nowMs() + kSettleMs;
    }
    return;
  }
  ImGui::SetCurrentContext(imgui_);
  ImGui_ImplSDL2_ProcessEvent(&event);
  motionUntil_ = clock_.nowMs() + kSettleMs;
  inputFrames_ = kInputFrames;
  const auto& vp = root_->layout().viewport;
  const double ox = vp.x * scale_, oy = vp.y * scale_;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (root_->viewportHovered() && !root_->menuBar().isOpen())
        viewport_.pointerDown(event.button.button, event.button.x - ox, event.button.y - oy,
                              (SDL_GetModState() & KMOD_CTRL) != 0);
      break;
    case SDL_MOUSEBUTTONUP:
      viewport_.pointerUp(event.button.button);
      break;
    case SDL_MOUSEMOTION:
      viewport_.pointerMove(event.motion.x - ox, event.motion.y - oy);
      break;
    case SDL_MOUSEWHEEL:
      if (root_->viewportHovered() && !root_->menuBar().isOpen())
        viewport_.wheel(event.wheel.preciseY);
      break;
    case SDL_KEYDOWN:
      key(event.key, true);
      break;
    case SDL_KEYUP:
      key(event.key, false);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) viewport_.focusLost();
      break;
    // A drop arrives as one event per file between its begin and its end.
    case SDL_DROPBEGIN:
      dropped_.clear();
      break;
    case SDL_DROPFILE:
      if (event.drop.file) {
        dropped_.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_DROPCOMPLETE:
      viewport_.drop(dropped_);
      dropped_.clear();
      break;
    default:
      break;
  }
}

void MainWindow::key(const SDL_KeyboardEvent& key, bool down) {
  const ui::KeyPress press = keyPress(key.keysym);
  // Ctrl+O is taken whatever has the focus, text fields and open menus included.
  const ui::Command* open = commands_.find("file.openModel");
  if (down && open && open->shortcut.matches(press)) {
    if (!key.repeat) commands_.run("file.openModel");
    return;
  }
  // The built-in file browser is modal: it takes the keys.
  if (chooser_.browserOpen()) {
    using ui::Key;
    using ui::frame::BrowserKey;
    const std::pair<Key, BrowserKey> keys[] = {{Key::Up, BrowserKey::Up},
                                               {Key::Down, BrowserKey::Down},
                                               {Key::Enter, BrowserKey::Enter},
                                               {Key::Backspace, BrowserKey::Backspace},
                                               {Key::Escape, BrowserKey::Escape}};
    for (const auto& [k, browserKey] : keys)
      if (down && press.key == k)
        chooser_.browser().keyPressed(browserKey, (press.modifiers & ui::kShift) != 0);
    return;
  }
  // An open menu, a text field or a focused control has the other keys.
  const ImGuiIO& io = ImGui::GetIO();
  if (root_->menuBar().isOpen() || io.WantTextInput) return;
  // Escape stops a running load before anything else it may do (the measuring tool's Escape).
  if (down && press.key == ui::Key::Escape && press.modifiers == 0 && store_.state().isLoading) {
    viewport_.cancelLoad();
    return;
  }
  using ui::Key;
  const bool focusedControl = kit_->focusedId() != 0;
  // A focused drop-down's search takes the letters.
  const bool typed = press.key >= Key::A && press.key <= Key::Digit9 &&
                     !(press.modifiers & (ui::kCtrl | ui::kAlt));
  if (focusedControl && kit_->focusTakesLetters() &&
      (typed || press.key == Key::Period || press.key == Key::Comma))
    return;
  const bool controlKey = press.key == Key::Space || press.key == Key::Enter ||
                          press.key == Key::Left || press.key == Key::Right ||
                          press.key == Key::Up || press.key == Key::Down;
  if (focusedControl && controlKey) return;
  viewport_.cameraKey(key, down);
  if (down && !key.repeat) commands_.dispatch(press);
}

void MainWindow::openModelDialog() {
  chooser_.open({.title = "Open Model", .multiple = false, .filters = {{"glTF Binary", {".glb"}}}},
                [this](std::vector<std::filesystem::path> files) {
                  if (!files.empty()) events_.emit("openFile", files.front());
                });
}

void MainWindow::openWelcomeDialog() {
  chooser_.open({.title = "Open Model",
                 .multiple = false,
                 .filters = {{"3D models", {".glb", ".gltf", ".obj", ".stl", ".babylon"}}}},
                [this](std::vector<std::filesystem::path> files) {
                  if (!files.empty()) events_.emit("openFile", files.front());
                });
}

void MainWindow::openFilesDialog() {
  chooser_.open({.title = "Open Files",
                 .multiple = true,
                 .filters = {{"Models, images and time corrections",
                              {".glb", ".gltf", ".obj", ".stl", ".png", ".jpg", ".jpeg", ".json",
                               ".hdr", ".exr"}}}},
                [this](std::vector<std::filesystem::path> files) {
                  if (!files.empty()) events_.emit("openFiles", files);
                });
}

void MainWindow::exportView() {
  // The view as it is when Export is chosen, at its size; the dialog only says where it goes.
  auto png = viewport_.core().takeScreenshot();
  if (!png) {
    log::error("Export failed: there is no view to export yet");
    return;
  }
  std::string name = "view";
  if (const auto& info = store_.state().modelInfo)
    name = std::filesystem::path(info->name).stem().string();
  chooser_.save(
      {.title = "Export", .suggestedName = name + ".png", .filters = {{"PNG image", {".png"}}}},
      [png = std::move(*png)](std::optional<std::filesystem::path> place) {
        if (!place) return;
        if (auto written = writeFileReplacing(*place, png); written)
          log::info("Exported: " + place->string());
        else
          log::error("Export failed: " + written.error());
      });
}

void MainWindow::drawDialogs() {
  using namespace ui::kit;
  Kit& kit = *kit_;
  if (beginDialog("##shortcuts", "Keyboard Shortcuts", "keyboard", ImVec2(420, 480),
                  showShortcuts_)) {
    ImFont* label = kit.font(Weight::Normal, 12);
    ImFont* capFont = kit.font(Weight::Medium, 11, Spacing::Normal, Face::Mono);
    const float rowH = kit.px(28), capGap = kit.px(4);
    // Grouped by the id's first part, the groups in the order they first come in the table.
    std::vector<std::pair<std::string, std::vector<const ui::Command*>>> groups;
    for (const ui::Command& c : commands_.commands()) {
      if (c.shortcut.empty()) continue;
      const std::string prefix = c.id.substr(0, c.id.find('.'));
      auto it = std::find_if(groups.begin(), groups.end(),
                             [&](const auto& g) { return g.first == prefix; });
      if (it == groups.end()) it = groups.insert(groups.end(), {prefix, {}});
      it->second.push_back(&c);
    }
    for (const auto& [prefix, members] : groups) {
      if (&prefix != &groups.front().first) gap(12);
      std::string caption = prefix;
      if (!caption.empty())
        caption[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[0])));
      sectionTitle(caption);
      for (const ui::Command* command : members) {
        const ui::Command& c = *command;
        // The keys of the shortcut ("Ctrl", "Shift", "E"; the "+" key stays whole).
        const std::string text = ui::shortcutText(c.shortcut);
        std::vector<std::string> keys;
        for (std::size_t from = 0; from <= text.size();) {
          std::size_t plus = text.find('+', from);
          if (plus == from && from + 1 == text.size()) plus = std::string::npos;
          keys.push_back(text.substr(from, plus == std::string::npos ? plus : plus - from));
          if (plus == std::string::npos) break;
          from = plus + 1;
        }
        // One row: the command at the left, its keys against the right edge.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        float capsW = 0;
        for (const std::string& k : keys)
          capsW += std::max(kit.px(20), measure(capFont, k).x + kit.px(12)) + capGap;
        capsW -= capGap;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRect(at, ImVec2(at.x + width - capsW - kit.px(8), at.y + rowH), true);
        textOnLine(dl, label, at.x, at.y + kit.px(6), kit.px(16), color::kTextSecondary, c.label);
        dl->PopClipRect();
        ImGui::SetCursorScreenPos(ImVec2(at.x + width - capsW, at.y + kit.px(4)));
        for (std::size_t i = 0; i < keys.size(); ++i) {
          if (i > 0) ImGui::SameLine(0, capGap);
          keyCap(keys[i]);
        }
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + rowH));
        ImGui::Dummy(ImVec2(width, 0));
      }
    }
    endDialog();
  }
  preferences_.draw([this] { root_->takeStoredWidths(); });
  if (beginDialog("##about", "About Ombrix Viewer", "info", ImVec2(380, 300), showAbout_)) {
    ImGui::PushFont(kit.font(Weight::Semibold, 16));
    ImGui::TextUnformatted("Ombrix Viewer 0.1.0");
    ImGui::PopFont();
    gap(8);
    ImGui::PushFont(kit.font(Weight::Normal, 12));
    ImGui::PushStyleColor(ImGuiCol_Text, color::kTextSecondary);
    ImGui::PushTextWrapPos(0);
    ImGui::Text("Rendering backend: %s", viewport_.core().backendName());
    ImGui::Text("GPU: %s", renderer_.empty() ? "unknown" : renderer_.c_str());
    gap(12);
    ImGui::PushStyleColor(ImGuiCol_Text, color::kTextMuted);
    ImGui::TextUnformatted("Inter: SIL Open Font License 1.1");
    ImGui::TextUnformatted("JetBrains Mono: SIL Open Font License 1.1");
    ImGui::TextUnformatted("Lucide icons: ISC License");
    ImGui::PopStyleColor(2);
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    endDialog();
  }
}

void MainWindow::followPointer() {
  // The backend reads the pointer from the screen-wide position, which SDL refreshes on X11
  // only when XInput2 reports raw motion; synthetic pointers (XTEST, remote desktops) send
  // none, so a click could land where the pointer was long before. The window's own motion
  // events are always current while the pointer is over it or a button holds it.
  int x = 0, y = 0;
  const Uint32 buttons = SDL_GetMouseState(&x, &y);
  if (SDL_GetMouseFocus() == window_ || buttons != 0)
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void MainWindow::frame(int drawableWidth, int drawableHeight) {
  ImGui::SetCurrentContext(imgui_);
  drawnState_ = store_.state();
  drawnAtMs_ = clock_.nowMs();
  if (inputFrames_ > 0) --inputFrames_;
  // A new interface scale: everything drawn in logical pixels follows, fonts rasterised anew.
  if (const int percent = store_.state().preferences->uiScale; percent != uiScale_) {
    uiScale_ = percent;
    scale_ = displayScale_ * percent / 100.0;
    loadInterface(true);
    viewport_.core().setBlurSigma(engine::gl::FrameTarget::kBlurSigma * scale_);
  }
  if (tools_->frame()) motionUntil_ = clock_.nowMs() + kSettleMs;
  ImGui_ImplOpenGL3_NewFrame();
  // The backend holds the font atlas as a texture now; the atlas's own 8-bit and 32-bit copies
  // of its pixels (42 MB at 100 %) are never read again. A rebuild makes them anew.
  ImGui::GetIO().Fonts->ClearTexData();
  ImGui_ImplSDL2_NewFrame();
  followPointer();
  kit_->beginFrame();
  ImGui::NewFrame();
  const ImGuiIO& io = ImGui::GetIO();
  root_->draw(ImVec2(io.DisplaySize.x / static_cast<float>(scale_),
                     io.DisplaySize.y / static_cast<float>(scale_)));
  drawDialogs();
  chooser_.draw();
  kit_->endFrame();
  settlesAtMs_ = kit_->motion().settlesAtMs();
  ImGui::Render();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // Files named on the command line open once the viewer can take them.
  if (!startFiles_.empty() && viewport_.ready()) {
    viewport_.loadFileSet(startFiles_);
    startFiles_.clear();
  }
}

}  // namespace ombrix::app
