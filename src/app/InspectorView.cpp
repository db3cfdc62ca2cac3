/*
 * Joins the inspector's tabs to the store and the 3D view. The constructor fills a set of links
 * through which the tabs ask the core for model data and report hidden rows and framing to the
 * selection controller; fill then hands the frame callbacks that draw the tabs. Each frame sync
 * brings the tree and the selection up to date, and click goes the other way, from the view to the
 * tree. Material thumbnails become GL textures on first use and are kept until the outline
 * changes.
 */
#include "app/InspectorView.h"

#include <epoxy/gl.h>

#include <cstdint>

#include "ui/inspector/MaterialsTab.h"
#include "ui/inspector/ModelStatsTab.h"
#include "ui/inspector/PropertiesPanel.h"
#include "ui/kit/Theme.h"

namespace ombrix::app {

namespace {

// The frame holds display (sRGB) values, as the accent is given.
glm::vec3 accent() {
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(ui::kit::color::kAccent);
  return {c.x, c.y, c.z};
}

}  // namespace

InspectorView::InspectorView(OmbrixViewerStore& store, ViewerCore& core)
    : store_(store), core_(core), selection_(store, core, accent()) {
  // The links capture this, as do the callbacks set in fill, so this object must stay in place and
  // outlive whatever calls them.
  links_.outline = [this] { return core_.outline(); };
  links_.transform = [this](int row) { return core_.currentTransform(row); };
  links_.fileHides = [this](int row) { return core_.fileHidesRow(row); };
  links_.thumbnail = [this](int material) { return thumbnail(material); };
  links_.hiddenRows = [this](std::vector<std::string> ids) {
    selection_.setHiddenRows(std::move(ids));
  };
  links_.frameRow = [this](const std::string& id) { selection_.frameRow(id); };
  tree_ = std::make_unique<ui::inspector::SceneTree>(store_, links_);
}

InspectorView::~InspectorView() {
  // Needs the GL context current. Slots still at 0 do no harm, as glDeleteTextures ignores that
  // name.
  if (!thumbnails_.empty())
    glDeleteTextures(static_cast<GLsizei>(thumbnails_.size()), thumbnails_.data());
}

void InspectorView::fill(ui::frame::PanelContents& contents) {
  contents.tree = [this] { tree_->draw(); };
  contents.properties = [this] { ui::inspector::propertiesPanel(store_, links_); };
  contents.modelStats = [this] { ui::inspector::modelStatsTab(store_); };
  contents.materials = [this] { ui::inspector::materialsTab(store_, links_); };
  contents.inspectorActions = [this] {
    const Visualization& v = *store_.state().visualization;
    return std::vector<ui::kit::HeaderAction>{{"focus", "Isolate selection", v.isolateSelection},
                                              {"eye-off", "Hide unselected", v.hideUnselected}};
  };
  // The index is the button's position in the list inspectorActions returns, so the two must
  // change together.
  contents.onInspectorAction = [this](int index) {
    const Visualization& v = *store_.state().visualization;
    if (index == 0) store_.setIsolateSelection(!v.isolateSelection);
    if (index == 1) store_.setHideUnselected(!v.hideUnselected);
  };
}

void InspectorView::sync() {
  tree_->follow();
  selection_.sync();
}

void InspectorView::click(double x, double y, bool additive) {
  selection_.click(x, y, additive);
  // Read after the click, so the tree reveals the last id of the new selection; a click that
  // leaves nothing selected reveals nothing.
  const auto& ids = store_.state().selection->selectedIds;
  if (!ids.empty()) tree_->reveal(ids.back());
}

ImTextureID InspectorView::thumbnail(int material) {
  const auto outline = core_.outline();
  // Comparing pointers is enough because thumbnailsFor_ keeps the old outline alive, so a new one
  // cannot have its address.
  if (outline != thumbnailsFor_) {
    if (!thumbnails_.empty())
      glDeleteTextures(static_cast<GLsizei>(thumbnails_.size()), thumbnails_.data());
    thumbnails_.assign(outline ? outline->materials().size() : 0, 0);
    thumbnailsFor_ = outline;
  }
  if (!outline || material < 0 || static_cast<std::size_t>(material) >= thumbnails_.size())
    return nullptr;
  unsigned& texture = thumbnails_[static_cast<std::size_t>(material)];
  const auto& thumb = outline->materials()[static_cast<std::size_t>(material)].thumbnail;
  if (!thumb) return nullptr;
  // 0 marks a thumbnail not uploaded yet; later calls reuse the texture.
  if (texture == 0) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(thumb->width),
                 static_cast<GLsizei>(thumb->height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 thumb->rgba.data());
    // GL's default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

}  // namespace ombrix::app
