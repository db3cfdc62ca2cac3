/*
 * Draws a still picture of the widget kit off screen and lists rectangles in it whose colour is
 * known beforehand. renderGallery() sets up ImGui, the fonts, a clock that stands still and the
 * textures, then runs the same page for four frames and reads the last one back. Each frame has
 * its own GalleryPage, which draws its columns at fixed positions and collects the probes as it
 * goes. The mouse is parked outside the page, so hover, focus, pressed and open states come from
 * Kit::previewNext(), called just before the widget it is for. Pixels and probes both count from
 * the top left, so a probe's rectangle addresses the returned picture directly.
 */
#include "Gallery.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "resources/ResourceTable.h"
#include "ui/kit/Widgets.h"

namespace ombrix::gallery {
namespace {

using namespace ui::kit;

// ImGui's default packing has red in the lowest byte, while a probe's colour is written 0xRRGGBB,
// so red and blue change places and alpha is dropped: 0xff563412 becomes 0x123456.
std::uint32_t hexOf(ImU32 c) {
  return (c & 0xff) << 16 | ((c >> 8) & 0xff) << 8 | ((c >> 16) & 0xff);
}

// The stand-in for the 3D view behind a translucent overlay, and its blurred copy (three box
// blurs, close to a Gaussian); the renderer makes the real one from the 3D frame.
struct TestView {
  // fieldsAndLooks() repeats this size as 220 and 90 when it draws the picture, one texel to a
  // pixel; change both together.
  int width = 220, height = 90;
  std::vector<std::uint8_t> sharp, blurred;
};

// Paints a vertical gradient with four discs into the sharp copy, then blurs a second copy of it
// in memory. Both are tightly packed RGBA rows, top row first.
TestView makeTestView() {
  TestView v;
  v.sharp.resize(static_cast<std::size_t>(v.width * v.height * 4));
  struct Disc {
    float x, y, r;
    ImU32 c;
  };
  // Later discs win where two overlap, since the loop below keeps the last hit: the yellow one
  // covers the edge of the cyan one.
  const Disc discs[] = {{50, 40, 28, color::kAccent},
                        {120, 60, 24, palette::kCyan400},
                        {180, 30, 20, palette::kPink400},
                        {150, 85, 18, palette::kYellow400}};
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      ImU32 c = mix(palette::kSlate900, palette::kSlate800, static_cast<float>(y) / v.height);
      for (const Disc& d : discs)
        if (std::hypot(x + 0.5f - d.x, y + 0.5f - d.y) < d.r) c = d.c;
      // Bytes are taken out of the packed colour in ImGui's order, red lowest, which gives the R,
      // G, B, A order that upload() declares.
      std::uint8_t* p = &v.sharp[static_cast<std::size_t>((y * v.width + x) * 4)];
      p[0] = c & 0xff, p[1] = (c >> 8) & 0xff, p[2] = (c >> 16) & 0xff, p[3] = 255;
    }
  v.blurred = v.sharp;
  std::vector<std::uint8_t> tmp(v.blurred.size());
  // A radius of 6 averages 13 samples, the pixel itself and six on either side.
  constexpr int kRadius = 6;
  for (int pass = 0; pass < 3; ++pass)
    for (int axis = 0; axis < 2; ++axis) {
      // One pass along one axis. It reads v.blurred and writes tmp, never the same buffer, because
      // a pixel already averaged would otherwise leak into its neighbours' sums.
      for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
          for (int ch = 0; ch < 4; ++ch) {
            int sum = 0;
            for (int k = -kRadius; k <= kRadius; ++k) {
              // Past the border the edge pixel is repeated, so there are always 13 samples: at x =
              // 0 column 0 counts seven times and columns 1 to 6 once each. The border therefore
              // does not darken, and alpha stays 13 * 255 / 13 = 255.
              const int sx = axis == 0 ? std::clamp(x + k, 0, v.width - 1) : x;
              const int sy = axis == 1 ? std::clamp(y + k, 0, v.height - 1) : y;
              sum += v.blurred[static_cast<std::size_t>((sy * v.width + sx) * 4 + ch)];
            }
            tmp[static_cast<std::size_t>((y * v.width + x) * 4 + ch)] =
                static_cast<std::uint8_t>(sum / (2 * kRadius + 1));
          }
      // The result becomes the input of the next step. After the sixth and last swap it is in
      // v.blurred, and tmp holds only the step before.
      std::swap(tmp, v.blurred);
    }
  return v;
}

// Makes a texture that the caller owns; renderGallery() deletes both of its own at the end.
// Expects a current OpenGL context and width * height * 4 bytes, and leaves the new texture bound.
GLuint upload(int width, int height, const std::vector<std::uint8_t>& rgba) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  // The texture has one level only. OpenGL's default minifying filter wants mipmaps and would
  // treat the texture as incomplete, so a filter without them has to be set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

// Goes through a pointer-sized integer because ImTextureID is a pointer here; the OpenGL backend
// casts it back to the texture's name when it draws.
ImTextureID textureId(GLuint id) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id));
}

// One frame's worth of the page. It borrows the kit and the two textures, which must outlive it,
// and its probes start empty, so drawing four frames does not list a probe four times.
class GalleryPage {
 public:
  GalleryPage(Kit& kit, GLuint view, GLuint blurred) : kit_(kit), view_(view), blurred_(blurred) {}
  void draw();
  std::vector<Probe> probes;

 private:
  // Records a rectangle that is filled with one colour. It is rounded inwards, so that only wholly
  // covered pixels count: 10.3 to 20.7 becomes 11 to 20, without the blended edges.
  void probeFill(const char* name, ImVec2 min, ImVec2 max, ImU32 c) {
    probes.push_back({name, static_cast<int>(std::ceil(min.x)), static_cast<int>(std::ceil(min.y)),
                      static_cast<int>(std::floor(max.x)), static_cast<int>(std::floor(max.y)),
                      hexOf(c), true});
  }
  // Records a rectangle in which text of this colour lies. It is rounded outwards, so that no part
  // of a glyph is cut off: 10.3 to 20.7 becomes 10 to 21. The false at the end tells it from a
  // fill.
  void probeText(const char* name, ImVec2 min, ImVec2 max, ImU32 c) {
    probes.push_back({name, static_cast<int>(min.x), static_cast<int>(min.y),
                      static_cast<int>(std::ceil(max.x)), static_cast<int>(std::ceil(max.y)),
                      hexOf(c), false});
  }
  // These two give the rectangle of the item submitted last, so they must be read before another
  // item, or the end of a group, replaces it.
  ImVec2 lastMin() const { return ImGui::GetItemRectMin(); }
  ImVec2 lastMax() const { return ImGui::GetItemRectMax(); }
  void caption(const char* text) { sectionTitle(text); }
  // Draws at a screen position through the draw list; the caller makes room for the line itself,
  // as buttons() does with gap(18).
  void small(const char* text, float x, float y) {
    textOnLine(ImGui::GetWindowDrawList(), kit_.font(Weight::Normal, 10), x, y, 14,
               color::kTextMuted, text);
  }
  // Opens a column whose content spans x to x + width, in a child window 8 px wider on both sides.
  // The indent and the right inset take those 8 px back, which leaves them inside the clip
  // rectangle for what is drawn just outside a widget. With x = 24 and width = 440 the child spans
  // 16 to 472 and the content 24 to 464. Pair it with endColumn().
  void beginColumn(const char* id, float x, float width) {
    ImGui::SetCursorScreenPos(ImVec2(x - 8, 56));
    ImGui::BeginChild(id, ImVec2(width + 16, kHeight - 56 - 8), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    ImGui::Indent(8);
    kit_.pushRightInset(8);
    ImGui::SetCursorPosY(8);
  }
  // Undoes the inset that beginColumn() pushed; without this it would also narrow the columns
  // drawn afterwards.
  void endColumn() {
    kit_.popRightInset();
    ImGui::EndChild();
  }
  void buttons();
  void panel();
  void settings();
  void fieldsAndLooks();

  Kit& kit_;
  GLuint view_, blurred_;
};

// The background goes into the outer window's draw list, which ImGui draws before those of its
// child windows, so the columns come out on top of it.
void GalleryPage::draw() {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), color::kBackground);
  // This patch lies in the strip above the columns, which start at y = 56. Nothing else may be
  // drawn in it, or the probe's colour no longer holds.
  probeFill("--color-background", ImVec2(1000, 20), ImVec2(1270, 44), color::kBackground);
  ImFont* title = kit_.font(Weight::Semibold, 18);
  textOnLine(dl, title, 24, 12, 28, color::kTextPrimary, "Widget kit");
  const ImVec2 titleSize = measure(title, "Widget kit");
  probeText("--color-text-primary (title)", ImVec2(24, 12), ImVec2(24 + titleSize.x, 40),
            color::kTextPrimary);
  textOnLine(dl, kit_.font(Weight::Normal, 12), 32 + titleSize.x, 18, 16, color::kTextMuted,
             "every widget in each of its states");
  buttons();
  panel();
  settings();
  fieldsAndLooks();
}

// Shows buttons by variant and state, then sizes, action buttons, tooltips and key caps. A widget
// is probed right after it is submitted, while lastMin() and lastMax() still refer to it.
void GalleryPage::buttons() {
  beginColumn("buttons", 24, 440);
  caption("Button: variant and state");
  const char* states[] = {"rest", "hover", "pressed", "focus", "disabled"};
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The step of 88 is the button width of 80 plus the 8 px that SameLine() leaves below, so each
  // caption stands over its button.
  for (int s = 0; s < 5; ++s) small(states[s], origin.x + s * 88.0f, origin.y);
  gap(18);
  const struct {
    ButtonVariant v;
    const char* name;
  } variants[] = {{ButtonVariant::Default, "Default"},
                  {ButtonVariant::Secondary, "Secondary"},
                  {ButtonVariant::Ghost, "Ghost"},
                  {ButtonVariant::Outline, "Outline"},
                  {ButtonVariant::Destructive, "Destructive"}};
  for (const auto& variant : variants) {
    for (int s = 0; s < 5; ++s) {
      if (s > 0) ImGui::SameLine(0, 8);
      Kit::Preview p;
      p.hovered = s == 1;
      p.held = s == 2;
      p.focused = s == 3;
      // Rest needs no preview, and disabled is an option of the button itself, so only columns 1
      // to 3 ask for one.
      if (s > 0 && s < 4) kit_.previewNext(p);
      char label[64];
      // ImGui shows only what precedes "##" but makes the id from the whole label, so five buttons
      // can all read "Default" and still be distinct widgets.
      std::snprintf(label, sizeof label, "%s##%d", variant.name, s);
      button(label,
             {.variant = variant.v, .size = ButtonSize::Sm, .disabled = s == 4, .width = 80});
      const ImVec2 min = lastMin(), max = lastMax();
      if (s == 0) {
        // A 4 by 8 px patch near the left edge: inside the border and the rounded corner, and left
        // of the label, so that it holds the fill alone.
        const ImVec2 a(min.x + 3, min.y + 12), b(min.x + 7, min.y + 20);
        if (variant.v == ButtonVariant::Default)
          probeFill("--color-accent (button)", a, b, color::kAccent);
        if (variant.v == ButtonVariant::Secondary)
          probeFill("--color-surface-elevated (button)", a, b, color::kSurfaceElevated);
        if (variant.v == ButtonVariant::Destructive)
          probeFill("--color-error (button)", a, b, color::kError);
        if (variant.v == ButtonVariant::Default)
          probeText("white on accent", ImVec2(min.x + 12, min.y), ImVec2(max.x - 12, max.y),
                    color::kWhite);
        if (variant.v == ButtonVariant::Outline)
          probeText("--color-text-secondary (outline button)", ImVec2(min.x + 12, min.y),
                    ImVec2(max.x - 12, max.y), color::kTextSecondary);
      }
      if (s == 1) {
        const ImVec2 a(min.x + 3, min.y + 12), b(min.x + 7, min.y + 20);
        if (variant.v == ButtonVariant::Default)
          probeFill("--color-accent-hover (button)", a, b, color::kAccentHover);
        if (variant.v == ButtonVariant::Ghost)
          probeFill("--color-surface-hover (ghost button)", a, b, color::kSurfaceHover);
      }
    }
    gap(12);
  }

  gap(4);
  caption("Button: sizes");
  button("Default##size");
  ImGui::SameLine(0, 8);
  button("Small##size", {.size = ButtonSize::Sm});
  ImGui::SameLine(0, 8);
  button("Large##size", {.size = ButtonSize::Lg});
  ImGui::SameLine(0, 8);
  button("##icon", {.variant = ButtonVariant::Secondary, .size = ButtonSize::Icon, .icon = "plus"});
  ImGui::SameLine(0, 8);
  button("##iconsm",
         {.variant = ButtonVariant::Ghost, .size = ButtonSize::IconSm, .icon = "settings"});
  ImGui::SameLine(0, 8);
  button("Open##withicon", {.variant = ButtonVariant::Outline, .icon = "folder-open"});
  gap(16);

  caption("ActionButton");
  // Two equal halves with 8 px between them. With 440 px available half is 216, and the inset of
  // 216 + 8 pushed below leaves 216 for the left group.
  const float half = (kit_.availableWidth() - 8) / 2;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  kit_.pushRightInset(half + 8);
  actionButton("Save bookmark##rest", "bookmark-plus", ActionVariant::Primary);
  gap(8);
  kit_.previewNext({.hovered = true});
  actionButton("Save bookmark##hover", "bookmark-plus", ActionVariant::Primary);
  gap(8);
  actionButton("Stop recording", "square", ActionVariant::Danger, true);
  // Must come before EndGroup(), after which the last item is the whole group and no longer this
  // button.
  probeFill("--color-red-500 fill (action)", ImVec2(lastMin().x + 3, lastMin().y + 12),
            ImVec2(lastMin().x + 8, lastMin().y + 24), palette::kRed500Text);
  kit_.popRightInset();
  ImGui::EndGroup();
  // Back to the top of the left group, one half and the gap further right. The group that follows
  // makes this x its left edge; without it the second button would return to the column's edge.
  ImGui::SetCursorScreenPos(ImVec2(top.x + half + 8, top.y));
  ImGui::BeginGroup();
  actionButton("Screenshot##rest", "camera");
  gap(8);
  kit_.previewNext({.hovered = true});
  actionButton("Screenshot##hover", "camera");
  gap(8);
  kit_.previewNext({.held = true});
  actionButton("Full screen##active", "maximize", ActionVariant::Default, true);
  probeFill("--color-accent (active action)", ImVec2(lastMin().x + 6, lastMin().y + 12),
            ImVec2(lastMin().x + 12, lastMin().y + 24), color::kAccent);
  ImGui::EndGroup();
  gap(16);

  caption("Tooltip (after 400 ms under the pointer)");
  const ImVec2 row = ImGui::GetCursorScreenPos();
  const struct {
    Side side;
    const char* text;
    float x, y;
  } tips[] = {{Side::Left, "Left", 70, 36},
              {Side::Top, "Top side", 170, 36},
              {Side::Bottom, "Bottom side", 270, 4},
              {Side::Right, "Right", 350, 36}};
  for (const auto& t : tips) {
    ImGui::SetCursorScreenPos(ImVec2(row.x + t.x, row.y + t.y));
    kit_.previewNext({.hovered = true});
    button(std::string("##tip").append(t.text).c_str(),
           {.variant = ButtonVariant::Outline, .size = ButtonSize::IconSm, .icon = "info"});
    tooltip(t.text, t.side);
  }
  // The buttons were placed by absolute positions, so the cursor is set below the row by hand; the
  // 80 px leave space for the tips above and below them.
  ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + 80));
  caption("Key caps");
  for (const char* key : {"Ctrl", "O", "Shift", "F11", "Space", "Esc", "?"}) {
    keyCap(key);
    ImGui::SameLine(0, 4);
  }
  // The loop ends on a SameLine(), so without this the next item would continue the row of key
  // caps.
  ImGui::NewLine();
  endColumn();
}

// Shows a side panel with header, tabs and sections. It opens its own child window instead of
// calling beginColumn(), because the header and tabs reach the panel's edges and want no 8 px
// margin.
void GalleryPage::panel() {
  const float x = 488, width = 280;
  // Taken before BeginChild(), so this is the outer window's list, and the surface and border lie
  // under the panel's content.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(x, 56), ImVec2(x + width, 792), color::kSurface);
  dl->AddRect(ImVec2(x - 1, 55), ImVec2(x + width + 1, 793), color::kBorder);
  ImGui::SetCursorScreenPos(ImVec2(x, 56));
  ImGui::BeginChild("panel", ImVec2(width, 736), false, ImGuiWindowFlags_NoBackground);
  const HeaderAction actions[] = {{"eye", "Show all"}};
  kit_.previewNext({.hovered = true});  // the close button
  panelHeader("Properties", "sliders-horizontal", actions, true);
  probeFill("--color-surface (panel header)", ImVec2(x + 120, 60), ImVec2(x + 180, 66),
            color::kSurface);
  const Tab tabs[] = {{"tree", "list-tree", "Tree"},
                      {"props", "settings-2", "Props"},
                      {"stats", "chart-column", "Stats"},
                      {"mat", "palette", "Mat"}};
  // The 2 counts tabs from 0 and so passes over "Tree" and "Props".
  kit_.previewNext({.hovered = true}, 2);  // "Stats" under the pointer
  tabStrip("inspector", tabs, "props");
  beginTabContent("inspector", "props");
  if (beginCollapsibleSection("Transform", "move-3d")) {
    gap(4);
    vectorRow("Position", 0, 1.5, -2.25);
    gap(6);
    vectorRow("Rotation", 0, 90, 0);
    gap(6);
    vectorRow("Scale", 1, 1, 1);
  }
  // endSection() is called whether the section is open or not, so it stays outside the if; the
  // body alone is conditional.
  endSection();
  kit_.previewNext({.hovered = true});
  // Shown closed: the 40 px body takes up room only if the section wrongly comes out open.
  if (beginCollapsibleSection("Material", "palette", false)) gap(40);
  endSection();
  kit_.previewNext({.focused = true});
  if (beginCollapsibleSection("Mesh", "box")) {
    valueRow("Vertices", std::int64_t{1234567});
    valueRow("Material", std::string_view("PBR"));
    valueRow("File size", 3.25, "MB");
    valueRow("Bounds", 0.5, "units");
  }
  endSection();
  if (beginStatSection("Geometry")) {
    statRow("Meshes", std::int64_t{12}, "layers");
    statRow("Vertices", std::int64_t{1234567}, "triangle", {}, true);
    kit_.previewNext({.hovered = true});
    statRow("Triangles", std::int64_t{411522}, "box");
    statRow("Draw time", 4.5, "gauge", "ms");
  }
  endSection();
  if (beginStatSection("Textures", false)) gap(40);
  endSection();
  gap(8);
  emptyState("film", "No animations", "Load a model with animation clips");
  endTabContent();
  ImGui::EndChild();
}

void GalleryPage::settings() {
  // On a panel's surface, as the view and environment panels show their groups.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // 784 to 1020 is the column of 792 to 1012 with the 8 px that beginColumn() adds on either side.
  dl->AddRectFilled(ImVec2(784, 56), ImVec2(1020, 740), color::kSurface);
  dl->AddRect(ImVec2(783, 55), ImVec2(1021, 741), color::kBorder);
  beginColumn("settings", 792, 220);
  beginGroupBox("overlays");
  sectionTitle("Overlays", CaptionForm::Padded);
  const struct {
    const char* label;
    bool on;
    Kit::Preview preview;
    bool disabled;
  } toggles[] = {{"Grid", true, {}, false},
                 {"World axes", false, {}, false},
                 {"Bounds (hover)", false, {.hovered = true}, false},
                 {"Skeleton (focus)", true, {.focused = true}, false},
                 {"Wireframe (disabled)", false, {}, true}};
  for (const auto& t : toggles) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float w = kit_.availableWidth();
    textOnLine(ImGui::GetWindowDrawList(), kit_.font(Weight::Normal, 12), pos.x, pos.y, 20,
               color::kTextSecondary, t.label);
    // The switch takes the last 40 px of the row, whatever width the group box leaves; the label
    // was drawn by hand at the left.
    ImGui::SetCursorScreenPos(ImVec2(pos.x + w - 40, pos.y));
    if (t.preview.hovered || t.preview.focused) kit_.previewNext(t.preview);
    toggleSwitch(t.label, t.on, t.disabled);
  }
  endGroupBox();
  gap(12);
  gradientDivider();
  gap(12);
  beginGroupBox("lighting");
  sectionTitle("Lighting", CaptionForm::Padded);
  labeledSlider("Exposure", "sun", 0, 0, 2);
  labeledSlider("Intensity", "lightbulb", 1, 0, 2);
  // Belongs to the Intensity slider and has to be read before the Speed slider is submitted. Its
  // value of 1 in 0 to 2 fills half the track, so the patch near the right end shows the unfilled
  // colour; at full value it would show the filled one.
  const ImVec2 valueAt = lastMin();
  probeFill("--color-surface-elevated (track)", ImVec2(lastMax().x - 30, valueAt.y + 5),
            ImVec2(lastMax().x - 12, valueAt.y + 11), color::kSurfaceElevated);
  kit_.previewNext({.focused = true});
  // Speed stands at the top of its range, and the formatter turns its value of 2 into "2.0x".
  labeledSlider("Speed", "gauge", 2, 0.1, 2, 0.1, [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fx", v);
    return std::string(buf);
  });
  endGroupBox();
  gap(16);
  caption("CheckboxField");
  checkboxField("Checked", true);
  gap(10);
  checkboxField("Unchecked", false);
  gap(10);
  kit_.previewNext({.hovered = true});
  checkboxField("Unchecked, hover", false);
  gap(10);
  kit_.previewNext({.focused = true});
  checkboxField("Checked, focus", true);
  gap(16);
  const SelectOption formats[] = {{"png", "PNG image"}, {"jpeg", "JPEG image"}};
  selectField("Format", "png", formats);
  endColumn();
}

// Shows fields, then things painted straight into the draw list. Painting does not move ImGui's
// cursor, so each painted block is followed by a Dummy() of its size; otherwise the next caption
// would land on top of it.
void GalleryPage::fieldsAndLooks() {
  beginColumn("looks", 1036, 220);
  numberField("Width", 1920);
  gap(12);
  kit_.previewNext({.focused = true});
  numberField("Height (focus)", 1080);
  gap(12);
  const SelectOption formats[] = {{"png", "PNG image"}, {"jpeg", "JPEG image"}, {"webp", "WebP"}};
  kit_.previewNext({.open = true});
  selectField("Format (open)", "jpeg", formats);
  gap(112);  // room for the open list

  caption("Backdrop blur");
  // Fetched after beginColumn(), so this is the column's own draw list, clipped and scrolled with
  // it.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 v0 = ImGui::GetCursorScreenPos();
  const ImVec2 v1(v0.x + 220, v0.y + 90);
  dl->AddImage(textureId(view_), v0, v1);
  const ImVec2 p0(v0.x + 30, v0.y + 28), p1(v0.x + 190, v0.y + 62);
  // The texture coordinates are the box's place within the view, so that the blurred picture lines
  // up with the sharp one around it. The box starts 30, 28 px into a view of 220 by 90, which
  // gives 0.136, 0.311.
  drawBackdrop(dl, p0, p1, 8, textureId(blurred_), ImVec2((p0.x - v0.x) / 220, (p0.y - v0.y) / 90),
               ImVec2((p1.x - v0.x) / 220, (p1.y - v0.y) / 90), withAlpha(color::kSurface, 0.7f));
  strokeRect(dl, p0, p1, color::kBorder, 8, 1);
  textOnLine(dl, kit_.font(Weight::Medium, 12), p0.x + 12, p0.y, p1.y - p0.y, color::kTextPrimary,
             "Blurred backdrop");
  ImGui::Dummy(ImVec2(220, 90));
  gap(16);

  caption("Shadows");
  const ImVec2 s0 = ImGui::GetCursorScreenPos();
  const Shadow* shadows[] = {&shadow::kSmall, &shadow::kMedium, &shadow::kLarge, &shadow::kPopup};
  const char* names[] = {"sm", "md", "lg", "pop-up"};
  for (int i = 0; i < 4; ++i) {
    // Boxes of 40 px with 14 px between them: the fourth starts at 4 + 3 * 54 = 166 and ends at
    // 206, within the column's 220.
    const ImVec2 a(s0.x + 4 + i * 54.0f, s0.y + 2), b(a.x + 40, a.y + 30);
    drawShadow(dl, a, b, 8, *shadows[i], 1);
    fillRect(dl, a, b, color::kSurfaceElevated, 8);
    textOnLine(dl, kit_.font(Weight::Normal, 10), a.x, b.y + 10, 14, color::kTextMuted, names[i]);
  }
  ImGui::Dummy(ImVec2(220, 64));
  gap(8);

  caption("Motion");
  const ImVec2 m0 = ImGui::GetCursorScreenPos();
  const double t = kit_.nowMs();
  // Remembers where the icon's vertices begin, since rotateVertices() turns those added from here
  // on. It must run before anything else is drawn, or that would spin too.
  const int first = dl->VtxBuffer.Size;
  drawIcon(dl, kit_.fonts().icons(16), m0, 16, color::kAccent, kit_.icon("loader-circle"));
  rotateVertices(dl, first, ImVec2(m0.x + 8, m0.y + 8), anim::spin(t));
  dl->AddCircleFilled(ImVec2(m0.x + 40, m0.y + 8), 5, withAlpha(color::kSuccess, anim::pulse(t)));
  // A pop-in frozen at 75, whatever the clock says. The box is scaled about its centre, 64 + 60 /
  // 2 = 94, and faded before the text is added, so the text keeps its size and opacity.
  const auto pop = anim::popIn(75);
  const int popFirst = dl->VtxBuffer.Size;
  fillRect(dl, ImVec2(m0.x + 64, m0.y), ImVec2(m0.x + 124, m0.y + 16), color::kSurfaceElevated, 4);
  scaleVertices(dl, popFirst, ImVec2(m0.x + 94, m0.y + 8), pop.scale);
  fadeVertices(dl, popFirst, pop.opacity);
  textOnLine(dl, kit_.font(Weight::Normal, 10), m0.x + 132, m0.y + 1, 14, color::kTextMuted,
             "spin, pulse, pop in");
  ImGui::Dummy(ImVec2(220, 20));
  gap(12);

  caption("Tokens and palette");
  // The order matters: the first twenty are the color:: tokens, and the probes below start at
  // index 20 with the palette. Insert a token among them and that index has to move.
  const ImU32 swatches[] = {
      color::kBackground,    color::kSurface,       color::kSurfaceElevated, color::kSurfaceHover,
      color::kBorder,        color::kBorderSubtle,  color::kBorderHover,     color::kTextPrimary,
      color::kTextSecondary, color::kTextMuted,     color::kTextSubtle,      color::kAccent,
      color::kAccentHover,   color::kAccentGlow,    color::kAccentSubtle,    color::kAccentBorder,
      color::kSuccess,       color::kSuccessSubtle, color::kWarning,         color::kError,
      palette::kRed400,      palette::kRed500,      palette::kOrange400,     palette::kOrange500,
      palette::kYellow400,   palette::kGreen400,    palette::kGreen500,      palette::kCyan400,
      palette::kSky400,      palette::kBlue400,     palette::kBlue500,       palette::kViolet500,
      palette::kPurple400,   palette::kPurple500,   palette::kFuchsia500,    palette::kPink400,
      palette::kSlate800,    palette::kSlate900,    palette::kGray400,       palette::kZinc500,
      palette::kZinc700};
  const ImVec2 g0 = ImGui::GetCursorScreenPos();
  for (int i = 0; i < static_cast<int>(std::size(swatches)); ++i) {
    // Ten to a row, 22 px apart: index 27 goes to column 7 of row 2, at 154, 44. The 41 colours
    // make five rows, the height reserved after the loop.
    const ImVec2 a(g0.x + (i % 10) * 22.0f, g0.y + (i / 10) * 22.0f), b(a.x + 20, a.y + 20);
    // Translucent tokens over white, so that their alpha shows.
    if ((swatches[i] >> IM_COL32_A_SHIFT) != 0xff) dl->AddRectFilled(a, b, color::kWhite);
    dl->AddRectFilled(a, b, swatches[i]);
    // Only opaque swatches are probed, because a translucent one is blended with the white below
    // it and does not show its own colour.
    if ((swatches[i] >> IM_COL32_A_SHIFT) == 0xff && i >= 20) {
      char name[32];
      std::snprintf(name, sizeof name, "palette #%06x", hexOf(swatches[i]));
      probeFill("palette swatch", ImVec2(a.x + 2, a.y + 2), ImVec2(b.x - 2, b.y - 2), swatches[i]);
      // Names the probe just added after its colour, so that the swatches can be told apart.
      probes.back().name = name;
    }
  }
  ImGui::Dummy(ImVec2(220, 5 * 22.0f));
  endColumn();
}

}  // namespace

// Needs a current OpenGL 3.3 context. Returns the page with its pixels and probes, or an error if
// the fonts are incomplete or the backend does not start. ImGui's context is created and destroyed
// in here.
Result<Page> renderGallery() {
  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from reading or writing its settings and log files, so earlier runs
  // cannot influence the picture.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(kWidth, kHeight);
  io.DeltaTime = 1.0f / 60;
  // ImGui's value for "no mouse": nothing is hovered by accident.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  applyTheme(ImGui::GetStyle(), 1);

  const FontSet fonts = FontSet::load(*io.Fonts, resources::embeddedResources(),
                                      {.scale = 1, .largeIcons = {"film"}});
  // A fixed time gives the spinner and the pulse the same phase in each run.
  ManualClock clock(10125);
  Kit kit(fonts, clock);
  Result<Page> result = Page{};
  if (!fonts.complete()) result = Result<Page>::failure("the interface fonts are not all embedded");
  // Skipped when the fonts have already failed. On either failure the backend is not running, so
  // the early return destroys the context without shutting the backend down.
  if (result && !ImGui_ImplOpenGL3_Init("#version 330 core"))
    result = Result<Page>::failure("the ImGui OpenGL backend did not start");
  if (!result) {
    ImGui::DestroyContext(context);
    return result;
  }

  const TestView testView = makeTestView();
  const GLuint view = upload(testView.width, testView.height, testView.sharp);
  const GLuint blurred = upload(testView.width, testView.height, testView.blurred);
  GLuint colour = 0, framebuffer = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  // Null data only allocates storage. The framebuffer has no depth buffer, since ImGui relies on
  // drawing order alone.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);

  // Refers into result, so what is filled in below is what the function returns.
  Page& page = *result;
  // A few frames: pop-ups open on the first and size themselves on the next.
  for (int frame = 0; frame < 4; ++frame) {
    kit.beginFrame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("gallery", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    GalleryPage gallery(kit, view, blurred);
    gallery.draw();
    // Replaces the previous frame's probes, so those that remain describe the frame that is read
    // back.
    page.probes = std::move(gallery.probes);
    ImGui::End();
    kit.endFrame();
    ImGui::Render();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    clock.advance(0);  // a still picture: the clock stands
  }
  page.width = kWidth;
  page.height = kHeight;
  page.rgba.resize(static_cast<std::size_t>(kWidth * kHeight * 4));
  std::vector<std::uint8_t> bottomUp(page.rgba.size());
  // Asks for rows without padding, which the row size of kWidth * 4 below counts on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
  // OpenGL returns the bottom row first, so the rows are copied in reverse: row 0 of the page
  // comes from row kHeight - 1.
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(&bottomUp[static_cast<std::size_t>(kHeight - 1 - y) * row], row,
                &page.rgba[static_cast<std::size_t>(y) * row]);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  for (GLuint t : {colour, view, blurred}) glDeleteTextures(1, &t);
  // The backend keeps its state in the ImGui context and has to be shut down before that is
  // destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context);
  return result;
}

}  // namespace ombrix::gallery
