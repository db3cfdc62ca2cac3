/*
 * Runs the measuring tool, screenshots, turntable videos and bookmark thumbnails. Requests come in
 * as events, as commands or as direct calls, and their results are left in messages_, which
 * status() joins with the live state of the measuring tool and the recorder. Once per turn of the
 * loop frame() drops what belonged to a replaced model, advances a recording, collects its outcome
 * and reports whether the status changed. Thumbnails travel as text and become GL textures when
 * they are first drawn, so drawing them, frame() and the destructor need the GL context to be
 * current.
 */
#include "app/ToolsService.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <set>

#include "engine/ImageDecoder.h"
#include "engine/gl/PngEncoder.h"
#include "engine/internal/Base64.h"
#include "platform/Log.h"
#include "ui/kit/Widgets.h"

namespace ombrix::app {
namespace {

constexpr std::string_view kPngPrefix = "data:image/png;base64,";

// The longest the recorder holds a turn of the loop (beyond one band of a frame).
constexpr double kMaxRecorderShareMs = 1000;

// A steady clock, because only differences are used and a change of the system's time must not
// alter the recorder's share.
double steadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string fileNameOf(const std::filesystem::path& path) {
  return path.filename().string();
}

}  // namespace

// Base64: three bytes become four digits of six bits each. The bytes 1, 2, 3 make v 0x010203,
// which splits into 0, 16, 8 and 3 and is written "AQID".
std::string pngDataAddress(std::span<const std::uint8_t> png) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out(kPngPrefix);
  // Rounds up to whole groups of four digits: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve(out.size() + (png.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < png.size(); i += 3) {
    const std::uint32_t v = (png[i] << 16) | (png[i + 1] << 8) | png[i + 2];
    for (int s : {18, 12, 6, 0}) out += kDigits[(v >> s) & 63];
  }
  // One byte left over gives two digits and "==", two give three digits and "=", so the length
  // stays a multiple of four. The single byte 1 is written "AQ==".
  if (const std::size_t rest = png.size() - i; rest > 0) {
    const std::uint32_t v = (png[i] << 16) | (rest > 1 ? png[i + 1] << 8 : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += rest > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> pngFromDataAddress(std::string_view address) {
  // The prefix must match exactly; an address of another image type is turned down before anything
  // is decoded.
  if (!address.starts_with(kPngPrefix)) return std::nullopt;
  return engine::internal::decodeDataUri(address);
}

ToolsService::ToolsService(OmbrixViewerStore& store, ViewportView& viewport, DownloadsSaver& saver,
                           ui::CommandTable& commands)
    : store_(store), viewport_(viewport), saver_(saver) {
  // Casting through a pointer yields null for a payload of another type, so such an event is
  // ignored instead of throwing.
  onMeasure_ = events_.subscribe("setMeasuring", [this](const std::any& on) {
    if (const bool* b = std::any_cast<bool>(&on)) setMeasuring(*b);
  });
  onShot_ = events_.subscribe("takeScreenshot", [this](const std::any& payload) {
    if (const auto* o = std::any_cast<ScreenshotOptions>(&payload)) takeScreenshot(*o);
  });
  onStart_ = events_.subscribe("startRecording", [this](const std::any& payload) {
    if (const auto* o = std::any_cast<TurntableOptions>(&payload)) startRecording(*o);
  });
  onStop_ = events_.subscribe("stopRecording", [this](const std::any&) { stopRecording(); });
  if (auto added = addCommands(commands); !added)
    log::error("The tools' commands cannot be bound: " + added.error());
}

ToolsService::~ToolsService() {
  recorder_.cancel();
  // The map holds bare texture names, which GL does not free by itself when the map goes.
  for (auto& [id, t] : thumbs_)
    if (t.texture) glDeleteTextures(1, &t.texture);
}

Result<void> ToolsService::addCommands(ui::CommandTable& table) {
  using ui::Key;
  using ui::Shortcut;
  // Asks the store at each call, so the commands follow the model as it comes and goes.
  const auto loaded = [this] { return static_cast<bool>(store_.state().modelInfo); };
  // Keeps the bare pointer, so the name must outlive the command, as the string literals below do.
  auto preset = [this](const char* name) { return [this, name] { store_.applyPreset(name); }; };
  // The keypad's views answer with Shift and Alt too; Ctrl turns them to the opposite side.
  const auto pad = [](Key k) { return Shortcut{k, 0, ui::kCtrl}; };
  const auto padCtrl = [](Key k) { return Shortcut{k, ui::kCtrl, 0}; };
  std::vector<ui::Command> commands = {
      {"camera.front", "Front", pad(Key::Numpad1), loaded, preset("front")},
      {"camera.back", "Back", padCtrl(Key::Numpad1), loaded, preset("back")},
      {"camera.left", "Left", padCtrl(Key::Numpad3), loaded, preset("left")},
      {"camera.right", "Right", pad(Key::Numpad3), loaded, preset("right")},
      {"camera.top", "Top", pad(Key::Numpad7), loaded, preset("top")},
      {"camera.bottom", "Bottom", padCtrl(Key::Numpad7), loaded, preset("bottom")},
      {"camera.iso", "Iso", {}, loaded, preset("iso")},
      {"camera.isoBack", "Iso Back", {}, loaded, preset("iso-back")},
      {"camera.orthographic", "Orthographic", Shortcut{Key::Numpad5, 0, ui::kCtrl}, loaded,
       [this] { store_.toggleOrthographic(); }},
      {"tools.measure", "Measure Distance", Shortcut{Key::M, 0, ui::kCtrl}, loaded,
       [this] { setMeasuring(!measure_.active()); }},
      {"tools.stopMeasuring", "Stop Measuring", Shortcut::exactly(Key::Escape),
       [this] { return measure_.active(); }, [this] { setMeasuring(false); }},
      {"tools.turntable",
       "Record Turntable",
       {},
       loaded,
       [this] {
         // One command both starts and stops; started from here, a recording uses the default
         // options.
         if (recorder_.recording())
           stopRecording();
         else
           startRecording({});
       }},
  };
  // The first command refused ends the loop: later ones are not tried, and nothing here takes back
  // those added before it.
  for (auto& command : commands)
    if (auto added = table.add(std::move(command)); !added) return added;
  return {};
}

ToolsStatus ToolsService::status() const {
  ToolsStatus s = messages_;
  s.measuring = measure_.active();
  s.recording = recorder_.recording();
  s.framesDone = recorder_.framesDone();
  s.framesTotal = recorder_.framesTotal();
  return s;
}

// The model's name without folder and extension, so "parts/wheel.glb" gives "wheel". With no
// model, or a name that leaves nothing, it is "screenshot", for videos as well.
std::string ToolsService::baseName() const {
  if (const auto& info = store_.state().modelInfo)
    if (std::string stem = std::filesystem::path(info->name).stem().string(); !stem.empty())
      return stem;
  return "screenshot";
}

// Switching on without a model leaves the tool off. The frame is requested either way, so that the
// view is drawn again.
void ToolsService::setMeasuring(bool on) {
  measure_.setActive(on && store_.state().modelInfo);
  viewport_.core().requestFrame();
}

// The result tells the caller whether the click was taken; with the tool off it is left to the
// caller.
bool ToolsService::viewportClick(double x, double y) {
  if (!measure_.active()) return false;
  measure_.click(viewport_.core(), x, y);
  // A click beside the model places nothing, but it is still the measuring tool's.
  return true;
}

// Draws over the 3D view in the rectangle from min to max. The points are projected anew at each
// call with the current camera, so the marks stay on the model while the view moves.
void ToolsService::drawOverlay(ImDrawList* dl, ImVec2 min, ImVec2 max) const {
  using namespace ui::kit;
  if (!measure_.active() || measure_.points().empty()) return;
  Kit& kit = Kit::current();
  const engine::gl::FrameView view = viewport_.core().frameView();
  const glm::mat4 vp = view.projection * view.view;
  auto project = [&](const glm::vec3& p) -> std::optional<ImVec2> {
    const glm::vec4 c = vp * glm::vec4(p, 1);
    if (c.w <= 1e-6f) return std::nullopt;  // behind the eye
    // Maps -1..1 to the rectangle, with y flipped because clip space points up and the screen
    // down. In a view 800 wide, x / w = 0.5 lands 600 pixels from the left.
    return ImVec2(min.x + (c.x / c.w + 1) / 2 * (max.x - min.x),
                  min.y + (1 - c.y / c.w) / 2 * (max.y - min.y));
  };
  dl->PushClipRect(min, max, true);
  // A point behind the eye keeps an empty slot: the line and the label need both ends, while a
  // single visible end still gets its dot.
  std::vector<std::optional<ImVec2>> at;
  for (const glm::vec3& p : measure_.points()) at.push_back(project(p));
  if (at.size() == 2 && at[0] && at[1]) {
    dl->AddLine(*at[0], *at[1], color::kAccentHover, kit.px(2));
  }
  for (const auto& a : at) {
    if (!a) continue;
    dl->AddCircleFilled(*a, kit.px(6), color::kWhite, 20);
    dl->AddCircleFilled(*a, kit.px(4), color::kAccent, 20);
  }
  if (const auto d = measure_.distance(viewport_.core().fitFactor()); d && at[0] && at[1]) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f units", *d);
    ImFont* font = kit.fonts().mono(Weight::Medium, 12);
    const ImVec2 size = measure(font, text);
    // The label is centred 18 logical pixels above the line's middle. At scale 1 a text 60 wide
    // gets a box 76 wide, with 8 of padding on each side.
    const ImVec2 mid((at[0]->x + at[1]->x) / 2, (at[0]->y + at[1]->y) / 2 - kit.px(18));
    const ImVec2 pad = kit.px(ImVec2(8, 4));
    const ImVec2 a(mid.x - size.x / 2 - pad.x, mid.y - size.y / 2 - pad.y);
    const ImVec2 b(mid.x + size.x / 2 + pad.x, mid.y + size.y / 2 + pad.y);
    drawShadow(dl, a, b, kit.px(6), shadow::kMedium, kit.scale());
    fillRect(dl, a, b, color::kSurfaceElevated, kit.px(6));
    strokeRect(dl, a, b, color::kAccentBorder, kit.px(6), kit.px(1));
    textOnLine(dl, font, a.x + pad.x, a.y, b.y - a.y, color::kTextPrimary, text);
  }
  dl->PopClipRect();
}

void ToolsService::takeScreenshot(const ScreenshotOptions& o) {
  // Failure is assumed from the start, so each early return only has to set its message; the flag
  // is cleared once the file is saved.
  messages_.screenshotFailed = true;
  // The size is checked as it was given, before the casts to int below. Both limits are themselves
  // allowed.
  if (o.width < ViewerCore::kMinStill || o.width > ViewerCore::kMaxStill ||
      o.height < ViewerCore::kMinStill || o.height > ViewerCore::kMaxStill) {
    messages_.screenshotMessage = "Width and height must be between 16 and 8192 pixels";
    return;
  }
  auto still = viewport_.core().renderStill({.width = static_cast<int>(o.width),
                                             .height = static_cast<int>(o.height),
                                             .supersample = static_cast<int>(o.supersample),
                                             .antiAlias = o.antiAlias,
                                             .transparent = o.transparent});
  // Comes before the check of the result, so the view is asked to draw again even when the still
  // failed.
  viewport_.core().requestFrame();
  if (!still) {
    messages_.screenshotMessage = still.error();
    return;
  }
  auto png = engine::gl::encodePng(still->rgba, still->width, still->height);
  if (!png) {
    messages_.screenshotMessage = "The picture cannot be encoded: " + png.error();
    return;
  }
  auto saved = saver_.save(baseName() + ".png", *png);
  if (!saved) {
    messages_.screenshotMessage = saved.error();
    log::error("Screenshot not saved: " + saved.error());
    return;
  }
  log::info("Screenshot saved: " + saved->string());
  messages_.screenshotFailed = false;
  // The name is taken from the path the saver returned, not from the one asked for.
  messages_.screenshotMessage = "Saved " + fileNameOf(*saved);
}

// A start during a recording changes nothing, not even the message. The options are checked before
// a file is reserved, so wrong ones claim no name in the download folder.
void ToolsService::startRecording(const TurntableOptions& o) {
  if (recorder_.recording()) return;
  messages_.videoFailed = true;
  if (auto ok = TurntableRecorder::check(o); !ok) {
    messages_.videoMessage = ok.error();
    return;
  }
  auto file = saver_.reserve(baseName() + ".webm");
  if (!file) {
    messages_.videoMessage = file.error();
    return;
  }
  if (auto started = recorder_.start(o, *file); !started) {
    messages_.videoMessage = started.error();
    return;
  }
  messages_.videoFailed = false;
  // Clears the last video's result, so it does not stand beside the new recording's progress.
  messages_.videoMessage.clear();
}

// With nothing recording it returns before touching the messages, so the last video's result stays
// readable.
void ToolsService::stopRecording() {
  if (!recorder_.recording()) return;
  recorder_.cancel();
  messages_.videoFailed = false;
  messages_.videoMessage = "Recording stopped; nothing was saved";
}

bool ToolsService::frame() {
  // Measured points belong to the meshes they were placed on, so a new generation clears them; the
  // tool itself stays on if there is a model. This comes before the recorder's step, so that a
  // video does not go on with another model.
  if (viewport_.core().meshesGeneration() != generation_) {
    generation_ = viewport_.core().meshesGeneration();
    measure_.clear();
    if (!store_.state().modelInfo) measure_.setActive(false);
    // A video shows one model turning: another one (or none) ends it.
    if (recorder_.recording()) {
      recorder_.cancel();
      messages_.videoFailed = true;
      messages_.videoMessage = "Recording stopped: the model changed; nothing was saved";
    }
  }
  // The recorder draws its frames into its own target; the 3D view is not redrawn for them. It
  // takes about as long as the rest of the loop's last turn (the interface's frame), at least its
  // own share: on a machine where the interface's frame is slow the video still advances at half
  // the loop's time, and the interface still gets the other half.
  if (recorder_.recording()) {
    // Time spent outside this function since the last turn, or 0 on a recording's first one. The
    // clamp raises a short time to the step budget and cuts a long one: after a pause of 2500 ms
    // the recorder still gets 1000.
    const double rest = turnEndMs_ < 0 ? 0 : steadyMs() - turnEndMs_;
    recorder_.step(viewport_.core(),
                   std::clamp(rest, TurntableRecorder::kStepBudgetMs, kMaxRecorderShareMs));
  }
  // Asked for on every turn and not only while recording, since the step above may have been the
  // last.
  if (auto outcome = recorder_.takeOutcome()) {
    messages_.videoFailed = !*outcome;
    if (*outcome) {
      // The average is drawing time over frames: 90 frames and 1800 ms give 20 ms. With no frames
      // it is given as 0 instead of dividing by zero.
      const TurntableRecorder::Timing& t = recorder_.lastTiming();
      char figures[128];
      std::snprintf(figures, sizeof figures, "%d frames in %.1f s, %.0f ms a frame to draw",
                    t.frames, t.totalMs / 1000, t.frames > 0 ? t.renderMs / t.frames : 0.0);
      log::info("Video saved: " + (*outcome)->string() + " (" + figures + ")");
      messages_.videoMessage = "Saved " + fileNameOf(**outcome);
    } else {
      log::error("Video not saved: " + outcome->error());
      messages_.videoMessage = outcome->error();
    }
  }
  // The -1 marks that nothing is recording, so the idle time before the next video does not count
  // towards its first share.
  turnEndMs_ = recorder_.recording() ? steadyMs() : -1;
  const ToolsStatus now = status();
  // Compared with the status at the end of the previous call, so changes made in between by an
  // event or a command are reported too.
  const bool changed = now != shown_;
  shown_ = now;
  // Textures of bookmarks that are gone.
  const auto& list = *store_.state().bookmarks;
  for (auto it = thumbs_.begin(); it != thumbs_.end();) {
    const bool kept = std::any_of(list.begin(), list.end(),
                                  [&](const CameraBookmark& b) { return b.id == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    // Deleted before the entry is erased, because the entry holds the texture's name. The erase
    // then returns the next entry, so only kept ones advance the iterator themselves.
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    it = thumbs_.erase(it);
  }
  return changed;
}

// Renders the current view as a small still and returns it as PNG text. If rendering or encoding
// fails the result is nullopt, with no message set.
std::optional<std::string> ToolsService::makeThumbnail() {
  auto still = viewport_.core().renderStill(
      {.width = kThumbWidth, .height = kThumbHeight, .supersample = 2, .antiAlias = true});
  viewport_.core().requestFrame();
  if (!still) return std::nullopt;
  auto png = engine::gl::encodePng(still->rgba, still->width, still->height);
  if (!png) return std::nullopt;
  return pngDataAddress(*png);
}

ImTextureID ToolsService::thumbnailTexture(const CameraBookmark& b) {
  if (!b.thumbnail) return ImTextureID{};
  Thumb& t = thumbs_[b.id];
  // Decodes only when the bookmark's picture text differs from the one kept. The text is stored
  // before decoding, so a picture that cannot be decoded is not tried again on each draw.
  if (t.source != *b.thumbnail) {
    if (t.texture) glDeleteTextures(1, &t.texture);
    t.texture = 0;
    t.source = *b.thumbnail;
    // The stored record is outside input: only a small PNG is taken.
    auto bytes = pngFromDataAddress(*b.thumbnail);
    engine::ImageLimits limits;
    // A picture of 1024 by 1024 pixels takes 4194304 bytes as RGBA, the same number as 4u << 20.
    limits.maxDimension = 1024;
    limits.maxBytes = 4u << 20;
    auto image = bytes ? engine::decodeImage(*bytes, limits) : Result<engine::Image>::failure("");
    if (image) {
      glGenTextures(1, &t.texture);
      glBindTexture(GL_TEXTURE_2D, t.texture);
      // The rows come without padding. Setting the alignment here keeps the upload independent of
      // what earlier GL code left.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image->width),
                   static_cast<GLsizei>(image->height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image->rgba.data());
      // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
      // line the texture would be incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
  }
  // After a failed decode the name is 0, so the caller gets the same empty handle as for a
  // bookmark without a thumbnail.
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.texture));
}

}  // namespace ombrix::app
