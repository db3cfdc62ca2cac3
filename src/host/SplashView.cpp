#include "host/SplashView.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>
#include <string>

#include "host/Image.h"
#include "host/WindowTable.h"
#include "imgui/FontAtlas.h"
#include "imgui/RadialGradient.h"
#include "platform/Log.h"
#include "resources/Fonts.h"
#include "resources/Resolver.h"

namespace ombrix::host {
namespace {

constexpr double kCardWidth = 480, kCardHeight = 320;
constexpr ImU32 rgba(int r, int g, int b, double a) {
  return IM_COL32(r, g, b, static_cast<int>(a * 255 + 0.5));
}
constexpr ImU32 violet(double a) {
  return rgba(139, 92, 246, a);
}

ImU32 withAlpha(ImU32 color, double factor) {
  const auto a = static_cast<double>((color >> IM_COL32_A_SHIFT) & 0xFF) * factor;
  return (color & ~IM_COL32_A_MASK) |
         (static_cast<ImU32>(std::lround(std::clamp(a, 0.0, 255.0))) << IM_COL32_A_SHIFT);
}

// One period of a CSS keyframe animation 0% -> 50% -> 100% with the same value at both ends,
// eased in and out on each half: 0 at the ends, 1 in the middle.
double pingPong(double nowMs, double periodMs) {
  const double p = std::fmod(nowMs, periodMs) / periodMs;
  return p < 0.5 ? easeInOut(p * 2) : 1 - easeInOut((p - 0.5) * 2);
}

// A quad whose two ends carry their own colours (for lines faded by a mask).
void quad(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, ImU32 ca, ImU32 cb, ImU32 cc,
          ImU32 cd) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  dl->PrimReserve(6, 4);
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  dl->PrimWriteVtx(a, uv, ca);
  dl->PrimWriteVtx(b, uv, cb);
  dl->PrimWriteVtx(c, uv, cc);
  dl->PrimWriteVtx(d, uv, cd);
  for (int i : {0, 1, 2, 0, 2, 3}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void* textureId(unsigned id) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

unsigned upload(const Image& image, bool mipmaps) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

}  // namespace

SplashView::SplashView(SDL_Window* window, SDL_GLContext gl,
                       const resources::ResourceTable& resources, const Clock& clock, double scale,
                       std::function<void()> requestFinish)
    : clock_(clock), scale_(scale), sequence_(clock, kWindowBackend, std::move(requestFinish)) {
  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  loadFonts(resources);
  loadImages(resources);
  // The card is ready to show: its progress starts now.
  sequence_.start();
}

SplashView::~SplashView() {
  ImGui::SetCurrentContext(imgui_);
  for (Texture* t : {&logo_, &logoShadow_, &glow_})
    if (t->id) glDeleteTextures(1, &t->id);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(imgui_);
}

void SplashView::loadFonts(const resources::ResourceTable& resources) {
  ImGuiIO& io = ImGui::GetIO();
  imgui::FontAtlasLoader loader(*io.Fonts, resources, scale_);
  auto add = [&](std::string_view family, int weight, double emSize, double letterSpacing) {
    return loader.add({.key = resources::fontKey(family, weight),
                       .emSize = emSize,
                       .letterSpacing = letterSpacing,
                       .ranges = io.Fonts->GetGlyphRangesDefault()});
  };
  // "Segoe UI" and "Consolas" are not on this desktop: Inter and JetBrains Mono stand in.
  titleBold_ = add("Inter", 700, 28, -0.02 * 28);
  titleRegular_ = add("Inter", 400, 28, -0.02 * 28);
  status_ = add("Segoe UI", 400, 11, 0);
  percent_ = add("Consolas", 400, 11, 0);
  version_ = add("Consolas", 400, 10, 0);
  if (!titleBold_ || !titleRegular_ || !status_ || !percent_ || !version_) {
    ImFont* fallback = io.Fonts->Fonts.empty() ? io.Fonts->AddFontDefault() : io.Fonts->Fonts[0];
    for (ImFont** f : {&titleBold_, &titleRegular_, &status_, &percent_, &version_})
      if (!*f) *f = fallback;
  }
}

void SplashView::loadImages(const resources::ResourceTable& resources) {
  const auto s = scale_;
  // The glow behind the logo: a circle fading out at 70 % of its 160 px box's corner distance,
  // blurred by 20 px; the texture leaves room for the blur.
  const int glowSize = static_cast<int>(std::lround((160 + 6 * 20) * s));
  glow_ = {upload(blurredRadial(glowSize, 1.0, 0.7 * 80 * std::numbers::sqrt2 * s, 20 * s), false),
           glowSize, glowSize};

  auto png = resources::resolve(resources, "/logo.png");
  if (!png) {
    log::warning("Splash logo missing");
    return;
  }
  auto image = decodePng(png->bytes);
  if (!image) {
    log::warning("Splash logo unreadable: " + image.error());
    return;
  }
  logo_ = {upload(*image, true), image->width, image->height};
  // The drop shadow follows the logo's shape: its alpha at the drawn size, blurred (a 25 px
  // shadow blur is a Gaussian of half that deviation).
  const int drawn = static_cast<int>(std::lround(100 * s));
  const int margin = static_cast<int>(std::lround(3 * 12.5 * s));
  Image shadow = blurredAlpha(resized(*image, drawn, drawn), margin, 12.5 * s);
  logoShadow_ = {upload(shadow, false), shadow.width, shadow.height};
}

void SplashView::handleEvent(const SDL_Event& event) {
  ImGui::SetCurrentContext(imgui_);
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void SplashView::frame(int drawableWidth, int drawableHeight) {
  ImGui::SetCurrentContext(imgui_);
  sequence_.frame();
  const double now = clock_.nowMs();

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  drawCard(ImGui::GetBackgroundDrawList(), now);
  ImGui::Render();

  // The fade-out: every vertex loses opacity, and the whole card shrinks about its centre by
  // widening the view the backend projects (clip rectangles follow through the framebuffer scale).
  ImDrawData* data = ImGui::GetDrawData();
  const double opacity = sequence_.cardOpacity(now);
  if (opacity < 1)
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (ImDrawVert& v : data->CmdLists[l]->VtxBuffer) v.col = withAlpha(v.col, opacity);
  const auto cardScale = static_cast<float>(sequence_.cardScale(now));
  if (cardScale < 1) {
    const ImVec2 size = data->DisplaySize;
    data->DisplaySize = ImVec2(size.x / cardScale, size.y / cardScale);
    data->DisplayPos = ImVec2(-size.x / 2 * (1 - cardScale) / cardScale,
                              -size.y / 2 * (1 - cardScale) / cardScale);
    data->FramebufferScale = ImVec2((drawableWidth + 0.25f) / data->DisplaySize.x,
                                    (drawableHeight + 0.25f) / data->DisplaySize.y);
  }

  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

void SplashView::drawCard(ImDrawList* dl, double now) {
  const auto px = [&](double v) { return static_cast<float>(v * scale_); };
  const ImVec2 min(0, 0), max(px(kCardWidth), px(kCardHeight));
  const float radius = px(20);

  // Background: a 145-degree gradient from #0c0c10 to #08080b across the whole card.
  int v0 = dl->VtxBuffer.Size;
  dl->AddRectFilled(min, max, IM_COL32_WHITE, radius);
  {
    const double a = 145 * std::numbers::pi / 180;
    const double dx = std::sin(a), dy = -std::cos(a);
    const double half = (std::abs(max.x * dx) + std::abs(max.y * dy)) / 2;
    const ImVec2 c(max.x / 2, max.y / 2);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(
        dl, v0, dl->VtxBuffer.Size,
        ImVec2(c.x - static_cast<float>(dx * half), c.y - static_cast<float>(dy * half)),
        ImVec2(c.x + static_cast<float>(dx * half), c.y + static_cast<float>(dy * half)),
        rgba(0x0c, 0x0c, 0x10, 1), rgba(0x08, 0x08, 0x0b, 1));
  }

  // Glow: below the card's bottom edge and above its top edge.
  imgui::radialGradient(dl, ImVec2(px(240), px(320 * 1.2)), px(0.8 * 480 * 0.5),
                        px(0.6 * 320 * 0.5), violet(0.15));
  imgui::radialGradient(dl, ImVec2(px(240), px(320 * -0.1)), px(0.6 * 480 * 0.4),
                        px(0.4 * 320 * 0.4), violet(0.1));

  // Grid: 1 px lines every 40 px, faded towards the edges by an elliptical mask (opaque at the
  // centre, clear at 70 % of the way to the corners), the whole layer at 2 % opacity.
  {
    const auto mask = [](double x, double y) {
      const double ex = (x - 240) / (240 * std::numbers::sqrt2);
      const double ey = (y - 160) / (160 * std::numbers::sqrt2);
      return std::clamp(1 - std::hypot(ex, ey) / 0.7, 0.0, 1.0);
    };
    const auto col = [&](double x, double y) { return violet(0.8 * 0.02 * mask(x, y)); };
    constexpr double kStep = 8;
    for (double x = 0; x < kCardWidth; x += 40)
      for (double y = 0; y < kCardHeight; y += kStep)
        quad(dl, ImVec2(px(x), px(y)), ImVec2(px(x + 1), px(y)), ImVec2(px(x + 1), px(y + kStep)),
             ImVec2(px(x), px(y + kStep)), col(x, y), col(x, y), col(x, y + kStep),
             col(x, y + kStep));
    for (double y = 0; y < kCardHeight; y += 40)
      for (double x = 0; x < kCardWidth; x += kStep)
        quad(dl, ImVec2(px(x), px(y)), ImVec2(px(x + kStep), px(y)),
             ImVec2(px(x + kStep), px(y + 1)), ImVec2(px(x), px(y + 1)), col(x, y),
             col(x + kStep, y), col(x + kStep, y), col(x, y));
  }

  // Border and the inner ring just inside it.
  dl->AddRect(ImVec2(px(0.5), px(0.5)), ImVec2(max.x - px(0.5), max.y - px(0.5)), violet(0.2),
              radius - px(0.5), 0, px(1));
  dl->AddRect(ImVec2(px(1.5), px(1.5)), ImVec2(max.x - px(1.5), max.y - px(1.5)),
              rgba(255, 255, 255, 0.05), radius - px(1.5), 0, px(1));

  // The content column, centred: logo block, title row, progress block.
  const double titleHeight = titleBold_->FontSize / scale_;
  const double statusHeight = status_->FontSize / scale_;
  const double columnHeight = 100 + 16 + titleHeight + 16 + 8 + 2 + 8 + statusHeight;
  const double top = (kCardHeight - columnHeight) / 2;
  const int contentStart = dl->VtxBuffer.Size;

  drawLogoBlock(dl, now, px(240), px(top + 50));

  const double titleTop = top + 100 + 16;
  const char* ombrix = "Ombrix";
  const char* viewer = "Viewer";
  const float wOmbrix = titleBold_->CalcTextSizeA(titleBold_->FontSize, FLT_MAX, 0, ombrix).x;
  const float wViewer = titleRegular_->CalcTextSizeA(titleRegular_->FontSize, FLT_MAX, 0, viewer).x;
  const float titleLeft = (max.x - (wOmbrix + px(6) + wViewer)) / 2;
  dl->AddText(titleBold_, titleBold_->FontSize, ImVec2(titleLeft, px(titleTop)), IM_COL32_WHITE,
              ombrix);
  dl->AddText(titleRegular_, titleRegular_->FontSize,
              ImVec2(titleLeft + wOmbrix + px(6), px(titleTop)), violet(0.7), viewer);

  // Progress: a 200 px track, the fill eased towards the shown percentage.
  const double barTop = titleTop + titleHeight + 16 + 8;
  const float barLeft = px(240 - 100), barRight = px(240 + 100);
  dl->AddRectFilled(ImVec2(barLeft, px(barTop)), ImVec2(barRight, px(barTop + 2)),
                    rgba(255, 255, 255, 0.1), px(2));
  const double fill = sequence_.fillPercent(now);
  if (fill > 0) {
    const float fillRight = barLeft + px(200 * fill / 100);
    v0 = dl->VtxBuffer.Size;
    dl->AddRectFilled(ImVec2(barLeft, px(barTop)), ImVec2(fillRight, px(barTop + 2)),
                      IM_COL32_WHITE, px(2));
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, v0, dl->VtxBuffer.Size, ImVec2(barLeft, 0),
                                                  ImVec2(fillRight, 0), rgba(0x8b, 0x5c, 0xf6, 1),
                                                  rgba(0xa8, 0x55, 0xf7, 1));
  }
  const double statusTop = barTop + 2 + 8;
  const std::string status(sequence_.status());
  dl->AddText(status_, status_->FontSize, ImVec2(barLeft, px(statusTop)), rgba(255, 255, 255, 0.4),
              status.c_str());
  const std::string percent = std::to_string(sequence_.shownPercent()) + "%";
  const float wPercent = percent_->CalcTextSizeA(percent_->FontSize, FLT_MAX, 0, percent.c_str()).x;
  // The monospace face sits on the status text's baseline.
  const float baselineShift = status_->Ascent - percent_->Ascent;
  dl->AddText(percent_, percent_->FontSize,
              ImVec2(barRight - wPercent, px(statusTop) + baselineShift), violet(0.6),
              percent.c_str());

  // The content enters 20 px low and transparent.
  const auto contentAlpha = sequence_.contentOpacity(now);
  const auto offset = px(sequence_.contentOffsetY(now));
  for (int i = contentStart; i < dl->VtxBuffer.Size; ++i) {
    dl->VtxBuffer[i].pos.y += offset;
    dl->VtxBuffer[i].col = withAlpha(dl->VtxBuffer[i].col, contentAlpha);
  }

  // Version label, outside the column: its bottom edge 16 px above the card's.
  const char* version = "v0.1.0";
  static_assert(kIdentity.version == "0.1.0");
  const ImVec2 vSize = version_->CalcTextSizeA(version_->FontSize, FLT_MAX, 0, version);
  dl->AddText(version_, version_->FontSize, ImVec2((max.x - vSize.x) / 2, max.y - px(16) - vSize.y),
              rgba(255, 255, 255, 0.2), version);
}

void SplashView::drawLogoBlock(ImDrawList* dl, double now, float cx, float cy) {
  const auto px = [&](double v) { return static_cast<float>(v * scale_); };
  const double elapsed = now - sequence_.startMs();

  // Glow: pulsing every 2 s between opacity 0.5 at scale 1 and 0.8 at scale 1.1.
  const double pulse = pingPong(elapsed, 2000);
  const float glowHalf = static_cast<float>(glow_.width / 2.0 * (1 + 0.1 * pulse));
  dl->AddImage(textureId(glow_.id), ImVec2(cx - glowHalf, cy - glowHalf),
               ImVec2(cx + glowHalf, cy + glowHalf), ImVec2(0, 0), ImVec2(1, 1),
               violet(0.4 * (0.5 + 0.3 * pulse)));

  // Ring: its top quarter and right quarter drawn, turning clockwise once every 3 s.
  const double turn = 2 * std::numbers::pi * std::fmod(elapsed, 3000) / 3000;
  const float ringRadius = px(65 - 0.5);
  const double q = std::numbers::pi / 4;
  const double top = -std::numbers::pi / 2 + turn;
  dl->PathArcTo(ImVec2(cx, cy), ringRadius, static_cast<float>(top - q),
                static_cast<float>(top + q), 32);
  dl->PathStroke(violet(0.5), 0, px(1));
  dl->PathArcTo(ImVec2(cx, cy), ringRadius, static_cast<float>(top + q),
                static_cast<float>(top + 3 * q), 32);
  dl->PathStroke(violet(0.2), 0, px(1));

  // Logo, floating 5 px up and back every 3 s, with its violet drop shadow 8 px below.
  if (!logo_.id) return;
  const float lift = px(5 * pingPong(elapsed, 3000));
  const float y = cy - lift;
  const float sw = static_cast<float>(logoShadow_.width) / 2;
  const float sh = static_cast<float>(logoShadow_.height) / 2;
  dl->AddImage(textureId(logoShadow_.id), ImVec2(cx - sw, y + px(8) - sh),
               ImVec2(cx + sw, y + px(8) + sh), ImVec2(0, 0), ImVec2(1, 1), violet(0.4));
  const float half = px(50);
  dl->AddImage(textureId(logo_.id), ImVec2(cx - half, y - half), ImVec2(cx + half, y + half));
}

}  // namespace ombrix::host
