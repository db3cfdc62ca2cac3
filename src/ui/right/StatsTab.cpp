/*
 * Draws the frame-rate header, the counts and the alert cards anew on each call, and measures two
 * frame rates along the way. StatsTab::draw first restarts both samplers if the tab has just come
 * into view, then feeds them the current time, and only then draws from their results. A sampler
 * needs start before frame or sample, because start sets the beginning of its first window.
 * FrameRateSampler counts its own calls, while ViewRateSampler compares running totals handed in
 * from outside. Sampling comes before the check for a model, so the windows keep running while the
 * tab shows its empty state.
 */
#include "ui/right/StatsTab.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::right {
namespace {

using namespace ui::kit;

// The look of one alert: color tints the card's fill and border, text inks its words and icon, and
// icon is a name that kit.icon resolves.
struct Severity {
  ImU32 color, text;
  const char* icon;
};

// A type other than "error" or "info", the empty string included, gets the yellow warning look, so
// an unexpected type still yields a card.
Severity severity(const std::string& type) {
  if (type == "error") return {palette::kRed400, palette::kRed400Text, "circle-alert"};
  if (type == "info") return {palette::kBlue400, palette::kBlue400Text, "info"};
  return {palette::kYellow400, palette::kYellow400, "triangle-alert"};
}

// A rate as shown: whole frames from ten a second, tenths below (a frame of 2.7 s is 0.4).
std::string rateText(std::optional<double> rate) {
  if (!rate) return "-";
  // The limit is 9.95 and not 10 because tenths are rounded: 9.95 would become 100 tenths and read
  // "10.0". With this limit 9.94 shows as "9.9" and 9.95 as "10".
  if (*rate >= 9.95) return std::to_string(std::lround(*rate));
  const long tenths = std::lround(*rate * 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The 3D view's rate (the dot follows it) and its frame time; the interface's own rate beside.
void frameRateHeader(Kit& kit, const ViewRateSampler& view, const FrameRateSampler& ui) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float height = kit.px(8 + 16 + 8);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 max(pos.x + width, pos.y + height);
  dl->AddRectFilled(pos, max, color::kSurfaceElevated);
  dl->AddRectFilled(ImVec2(pos.x, max.y - kit.px(1)), max, color::kBorder);
  const float top = pos.y + kit.px(8), line = kit.px(16);
  const std::optional<double> rate = view.rate();
  // The dot goes by the unrounded rate: none is muted, 55 and up green, 30 up to 55 yellow, below
  // that red. A rate of 54.9 therefore reads "55" beside a yellow dot.
  const ImU32 dot = !rate         ? color::kTextMuted
                    : *rate >= 55 ? palette::kGreen400
                    : *rate >= 30 ? palette::kYellow400
                                  : palette::kRed400;
  float x = pos.x + kit.px(8);
  dl->AddCircleFilled(ImVec2(x + kit.px(4), top + line / 2), kit.px(4), dot, 16);
  x += kit.px(8 + 8);
  ImFont* medium = kit.font(Weight::Medium, 12);
  ImFont* normal = kit.font(Weight::Normal, 12);
  const std::string text = rateText(rate);
  textOnLine(dl, medium, x, top, line, color::kTextPrimary, text);
  // The trailing space is measured with the number, so the label starts one space after it
  // whatever the number's width.
  x += measure(medium, text + " ").x;
  const std::string label =
      "FPS  UI " + (ui.rate() ? std::to_string(*ui.rate()) : std::string("-"));
  textOnLine(dl, normal, x, top, line, color::kTextMuted, label);
  ImFont* mono = kit.fonts().mono(Weight::Normal, 12);
  const std::string ms = view.frameTimeMs() ? formatFixed2(*view.frameTimeMs()) + "ms" : "-";
  // Right-aligned by subtracting the text's measured width from the right padding edge.
  textOnLine(dl, mono, max.x - kit.px(8) - measure(mono, ms).x, top, line, color::kTextMuted, ms);
  // Draw-list calls do not move the cursor; the Dummy claims the header's area so that the first
  // section starts below it.
  ImGui::Dummy(ImVec2(width, height));
}

// Wrapped text at (x, y) within `width`; returns its height.
float wrapped(ImDrawList* dl, ImFont* font, ImVec2 at, float width, ImU32 color,
              const std::string& text, bool draw = true) {
  // Measures with the same font, size and wrap width that AddText gets below, so the lines break
  // at the same places and the height fits the drawn text.
  const ImVec2 size =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, width, text.data(), text.data() + text.size());
  if (draw)
    dl->AddText(font, font->FontSize, at, color, text.data(), text.data() + text.size(), width);
  return size.y;
}

}  // namespace

void FrameRateSampler::start(double nowMs) {
  *this = {};
  windowStart_ = nowMs;
}

void FrameRateSampler::frame(double nowMs) {
  // The frame that closes a window is counted in it, so counter_ is at least 1 when it divides
  // below. For example, 61 frames over 1016 ms give a rate of 60 and a frame time of about 16.7
  // ms.
  ++counter_;
  const double elapsed = nowMs - windowStart_;
  // Until a full second has passed the previous figures stand. The same test keeps elapsed well
  // above zero for the division.
  if (elapsed < 1000) return;
  rate_ = static_cast<int>(std::lround(counter_ * 1000.0 / elapsed));
  frameTime_ = elapsed / counter_;
  counter_ = 0;
  windowStart_ = nowMs;
}

void ViewRateSampler::start(double nowMs, const ViewFrameTimes& times) {
  *this = {};
  windowStart_ = nowMs;
  // The totals at the start become the baseline, so frames completed before the tab was shown do
  // not enter the first window's average.
  completed_ = times.completed;
  drawingMs_ = times.drawingMs;
  // Gives the header a figure at once instead of "-" for the first second, provided a frame has
  // completed and took measurable time.
  if (times.completed > 0 && times.lastMs > 0) frameTime_ = times.lastMs;
}

void ViewRateSampler::sample(double nowMs, const ViewFrameTimes& times) {
  if (nowMs - windowStart_ < 1000) return;
  if (times.completed > completed_) {
    // The average drawing time of the frames completed in this window, not the window's length
    // divided by their number. With 30 more frames and 600 more ms of drawing the result is 20 ms,
    // which rate() turns into 50, even if the view was idle for the rest of the second.
    frameTime_ = (times.drawingMs - drawingMs_) / static_cast<double>(times.completed - completed_);
  } else if (times.openSinceMs) {
    // Nothing completed in the window: the frame on its way has taken this long so far.
    const double open = nowMs - *times.openSinceMs;
    // An open frame can only raise the figure here. With 20 ms shown and a frame open for 1500 ms
    // the time becomes 1500 and the rate about 0.7; a frame open for 5 ms changes nothing.
    if (!frameTime_ || open > *frameTime_) frameTime_ = open;
  }
  // The baselines move on at each window's end, also when nothing completed. If the totals have
  // dropped, the comparison above skips the unsigned subtraction and the smaller totals become the
  // new baseline.
  completed_ = times.completed;
  drawingMs_ = times.drawingMs;
  windowStart_ = nowMs;
}

std::optional<double> ViewRateSampler::rate() const {
  // A frame time of zero counts as unknown, which avoids dividing by it.
  if (!frameTime_ || *frameTime_ <= 0) return std::nullopt;
  return 1000.0 / *frameTime_;
}

// Runs one layout routine twice, first to learn the height and then to draw, so the box and its
// text cannot disagree about line breaks.
void alertCard(const PerformanceAlert& alert) {
  Kit& kit = Kit::current();
  const Severity look = severity(alert.type);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = kit.availableWidth();
  const float pad = kit.px(8), iconSize = kit.px(16);
  const float textX = pos.x + pad + iconSize + kit.px(8);
  // Kept at 1 px or more because ImGui takes a wrap width of zero as no wrapping, which would let
  // the text run out of a very narrow card.
  const float textW = std::max(1.0f, pos.x + width - pad - textX);
  ImFont* title = kit.font(Weight::Medium, 12);
  ImFont* small = kit.font(Weight::Normal, 10);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Measure first: the card's box goes under its text.
  auto layout = [&](bool draw) {
    float y = pos.y + pad;
    y += wrapped(dl, title, ImVec2(textX, y), textW, look.text, alert.message, draw);
    // Details and suggestion are optional; an absent one adds neither text nor the gap before it.
    if (alert.details) {
      y += kit.px(2);
      y += wrapped(dl, small, ImVec2(textX, y), textW, withAlpha(look.text, 0.8f), *alert.details,
                   draw);
    }
    if (alert.suggestion) {
      y += kit.px(4);
      y += wrapped(dl, small, ImVec2(textX, y), textW, withAlpha(look.text, 0.6f),
                   *alert.suggestion, draw);
    }
    // The card's height: the distance y has moved from the top, plus the bottom padding.
    return y + pad - pos.y;
  };
  const float height = layout(false);
  const ImVec2 max(pos.x + width, pos.y + height);
  const float r = kit.px(radius::k4);
  fillRect(dl, pos, max, withAlpha(look.color, 0.10f), r);
  strokeRect(dl, pos, max, withAlpha(look.color, 0.20f), r, kit.px(1));
  drawIcon(dl, kit.fonts().icons(16), ImVec2(pos.x + pad, pos.y + pad + kit.px(2)), iconSize,
           look.text, kit.icon(look.icon));
  // Draws the text last, since later draw-list commands lie over earlier ones and the box must
  // stay beneath.
  layout(true);
  ImGui::Dummy(ImVec2(width, height));
}

void StatsTab::draw(const ModelInfo* info, const StatsFigures& figures) {
  Kit& kit = Kit::current();
  ImGui::PushID("statsTab");
  // The tab's own state lives while it is drawn frame after frame.
  bool& shown = kit.localFlag(ImGui::GetID("shown"), false);
  // Both samplers start together, so time spent away from the tab never counts as one very long
  // window.
  if (!shown) {
    sampler_.start(kit.nowMs());
    viewSampler_.start(kit.nowMs(), figures.viewFrames);
  }
  // The flag is a reference into the kit's state, so this write is what stops the next frame from
  // restarting the samplers.
  shown = true;
  sampler_.frame(kit.nowMs());
  viewSampler_.sample(kit.nowMs(), figures.viewFrames);
  if (!info) {
    emptyState("activity", "No model loaded");
    // The early exit has to pop the id pushed at the top, or ImGui's id stack would be unbalanced
    // for what follows.
    ImGui::PopID();
    return;
  }
  frameRateHeader(kit, viewSampler_, sampler_);

  if (beginStatSection("Geometry")) {
    statRow("Meshes", info->meshCount, "box");
    statRow("Vertices", info->totalVertices, "layers");
    statRow("Triangles", info->totalTriangles, "layers");
    if (info->boneCount && *info->boneCount != 0) statRow("Bones", *info->boneCount, "bone");
  }
  // Called whether or not the section was open, as with the other sections: endSection pairs with
  // the call to beginStatSection, not with its result.
  endSection();
  if (beginStatSection("Materials")) {
    // An unknown count shows as 0 here, whereas the bone row above is left out when its count is
    // unknown or zero.
    statRow("Materials", info->materialCount.value_or(0), "palette");
    statRow("Textures", info->textureCount.value_or(0), "image");
    // How many textures each storage format holds, in the order they first appear.
    std::vector<std::pair<std::string_view, std::int64_t>> formats;
    // A linear search keeps the order of first appearance: formats A, B, A give A 2, then B 1. The
    // keys are views into the strings of info, which outlive this block.
    for (const std::string& f : info->textureFormats) {
      auto it =
          std::find_if(formats.begin(), formats.end(), [&](const auto& e) { return e.first == f; });
      if (it == formats.end())
        formats.emplace_back(f, 1);
      else
        ++it->second;
    }
    for (const auto& [format, count] : formats) statRow(format, count, "image");
  }
  endSection();
  if (beginStatSection("Performance")) {
    statRow("Draw Calls", std::int64_t{figures.drawCalls}, "cpu");
    // Bytes are divided by 1024 twice, so 52428800 bytes come out as 50.
    const std::string mb = formatFixed2(static_cast<double>(figures.gpuBytes) / 1024.0 / 1024.0);
    statRow("GPU Memory", std::string_view(mb), "hard-drive", "MB");
    statRow("Active Meshes", info->meshCount, "activity");
  }
  endSection();
  if (info->animationCount > 0) {
    if (beginStatSection("Animations")) {
      statRow("Clips", info->animationCount, "activity");
      statRow("Skeletons", figures.skeletons, "bone");
    }
    endSection();
  }
  if (!figures.alerts.empty()) {
    if (beginStatSection("Health Checks")) {
      const float inset = kit.px(8);
      ImGui::Indent(inset);
      // Indent moves the left edge only; the right inset narrows the width that alertCard asks the
      // kit for. Both are undone before the section ends.
      kit.pushRightInset(inset);
      for (std::size_t i = 0; i < figures.alerts.size(); ++i) {
        if (i > 0) gap(8);
        ImGui::PushID(static_cast<int>(i));
        alertCard(figures.alerts[i]);
        ImGui::PopID();
      }
      kit.popRightInset();
      ImGui::Unindent(inset);
    }
    endSection();
  }
  if (beginStatSection("File Info", false)) {
    statRow("Name", std::string_view(info->name));
    // The size row is left out when the size is unknown or zero.
    if (info->fileSize && *info->fileSize != 0) {
      const std::string mb = formatFixed2(static_cast<double>(*info->fileSize) / 1024.0 / 1024.0);
      statRow("Size", std::string_view(mb), {}, "MB");
    }
  }
  endSection();
  ImGui::PopID();
}

}  // namespace ombrix::ui::right
