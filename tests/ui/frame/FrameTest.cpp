// The application frame through ImGui's input queue, with a fake window and a real store.
#include <gtest/gtest.h>

#include "platform/fakes/FakeWindows.h"
#include "ui/frame/AppRoot.h"
#include "ui/kit/KitHarness.h"

namespace ombrix::ui::frame {
namespace {

using kit::test::KitHarness;

ModelInfo fox() {
  ModelInfo info;
  info.name = "Fox.glb";
  info.path = "/models/Fox.glb";
  return info;
}

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    for (const char* id : {"a.one", "a.two", "a.three"})
      (void)commands.add({id,
                          std::string("Item ") + id,
                          {},
                          [this, id] { return std::string(id) != "a.two" || twoEnabled; },
                          [this, id] { ran.push_back(id); }});
    (void)commands.add(
        {"view.leftPanel", "Left Panel", {}, {}, [this] { store.toggleLeftPanel(); }});
    std::vector<Menu> menus = {
        {"File",
         {{.command = "a.one"},
          {.command = "a.two", .reason = "not yet"},
          {.kind = MenuEntry::Kind::Separator},
          {.command = "a.three"},
          {.kind = MenuEntry::Kind::RecentFiles}}},
        {"View",
         {{.command = "view.leftPanel"},
          {.kind = MenuEntry::Kind::Submenu,
           .label = "Camera",
           .children = {{.command = "a.one"}},
           .dynamicChildren =
               [this] {
                 std::vector<MenuEntry> out;
                 for (const std::string& name : fileCameras) {
                   MenuEntry e{.label = name};
                   e.action = [this, name] { ran.push_back(name); };
                   e.checked = [this, name] { return name == "Persp"; };
                   out.push_back(std::move(e));
                 }
                 return out;
               }},
          {.kind = MenuEntry::Kind::Submenu,
           .label = "Variants",
           .dynamicChildren = [] { return std::vector<MenuEntry>{}; },
           .emptyText = "No variants"}}},
    };
    AppRootParts parts;
    parts.viewport = [this](const Rect& r, bool hovered) {
      viewportRegion = r;
      viewportHovered = hovered;
    };
    root = std::make_unique<AppRoot>(store, window, commands, std::move(menus), std::move(parts));
  }

  void frame() {
    harness.kit().beginFrame();
    ImGui::NewFrame();
    root->draw(ImGui::GetIO().DisplaySize);
    harness.kit().endFrame();
    ImGui::Render();
    harness.clock.advance(16);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void click(ImVec2 at) {
    harness.pointer(at);
    frame();
    harness.button(true);
    frame();
    harness.button(false);
    frame();
  }
  void key(ImGuiKey k) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[k] = true;
    frame();
    io.KeysDown[k] = false;
    frame();
  }

  KitHarness harness;
  std::vector<std::string> journal;
  FakeWindowControl window{"main", journal};
  OmbrixViewerStore store;
  CommandTable commands;
  std::vector<std::string> ran;
  bool twoEnabled = false;
  std::vector<std::string> fileCameras = {"Persp", "Ortho"};
  std::unique_ptr<AppRoot> root;
  Rect viewportRegion;
  bool viewportHovered = false;
};

TEST_F(FrameTest, MenuBarAndSideRegionsExistOnlyWithAModel) {
  frames(2);
  EXPECT_EQ(viewportRegion, (Rect{0, 38, 1280, 762}));
  EXPECT_EQ(root->rightPanel(), nullptr);
  store.setModelInfo(fox());
  frames(2);
  EXPECT_EQ(viewportRegion.x, 304);
  EXPECT_EQ(viewportRegion.y, 66);
  ASSERT_NE(root->rightPanel(), nullptr);
  EXPECT_EQ(root->rightPanel()->activeTab(), "tools");
}

TEST_F(FrameTest, MenusOpenByPointerAndWalkEnabledItemsByKeyboard) {
  store.setModelInfo(fox());
  frames(2);
  // "File" is the first title, 8 px in from the bar's left edge.
  click(ImVec2(25, 52));
  ASSERT_EQ(root->menuBar().openMenu(), 0);
  // The pointer over the viewport does not reach it while a menu is open.
  harness.pointer(ImVec2(640, 400));
  frame();
  EXPECT_FALSE(viewportHovered);
  key(ImGuiKey_DownArrow);
  EXPECT_EQ(root->menuBar().highlighted(), 0);
  key(ImGuiKey_DownArrow);  // skips the disabled item and the separator
  EXPECT_EQ(root->menuBar().highlighted(), 3);
  key(ImGuiKey_UpArrow);
  EXPECT_EQ(root->menuBar().highlighted(), 0);
  key(ImGuiKey_Enter);
  EXPECT_EQ(ran, std::vector<std::string>{"a.one"});
  EXPECT_FALSE(root->menuBar().isOpen());

  // A disabled item cannot be chosen with the pointer; the menu stays open.
  click(ImVec2(25, 52));
  ASSERT_TRUE(root->menuBar().isOpen());
  // Rows: 4 px padding then 28 px each, from 4 px under the title's bottom.
  click(ImVec2(60, 66 + 4 + 4 + 28 + 14));
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_TRUE(root->menuBar().isOpen());
  // Escape closes it.
  key(ImGuiKey_Escape);
  EXPECT_FALSE(root->menuBar().isOpen());
  // A press outside closes an open menu without reaching anything.
  click(ImVec2(25, 52));
  click(ImVec2(640, 400));
  EXPECT_FALSE(root->menuBar().isOpen());
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(FrameTest, EmptyRecentFilesAndTheViewMenuFollowTheStore) {
  store.setModelInfo(fox());
  frames(2);
  click(ImVec2(25, 52));
  key(ImGuiKey_UpArrow);  // wraps to the last enabled entry: Recent Files
  key(ImGuiKey_RightArrow);
  EXPECT_TRUE(root->menuBar().submenuOpen());
  key(ImGuiKey_LeftArrow);
  EXPECT_FALSE(root->menuBar().submenuOpen());
  key(ImGuiKey_Escape);

  const float viewTitle = 25 + 40;  // past "File"
  click(ImVec2(viewTitle, 52));
  ASSERT_EQ(root->menuBar().openMenu(), 1);
  key(ImGuiKey_DownArrow);
  key(ImGuiKey_Space);
  EXPECT_FALSE(store.state().ui->leftPanelVisible);
  frames(2);
  EXPECT_EQ(viewportRegion.x, 0);
}

TEST_F(FrameTest, SubmenusOpenOneAtATimeAndTheirModelEntriesAct) {
  store.setModelInfo(fox());
  frames(2);
  const float viewTitle = 25 + 40;
  click(ImVec2(viewTitle, 52));
  ASSERT_EQ(root->menuBar().openMenu(), 1);
  // Resting on the "Camera" row (the second) opens its submenu after 100 ms.
  const float cameraRow = 66 + 4 + 4 + 28 + 14, variantsRow = cameraRow + 28;
  harness.pointer(ImVec2(viewTitle + 20, cameraRow));
  frame();
  EXPECT_FALSE(root->menuBar().submenuOpen());
  frames(8);
  ASSERT_TRUE(root->menuBar().submenuOpen());
  EXPECT_EQ(root->menuBar().submenuRow(), 1);
  // The fixed entry, then the model's: three rows.
  EXPECT_EQ(root->menuBar().submenuRect().GetHeight(), 8 + 3 * 28);
  // Resting on "Variants" shows its submenu instead, with only its empty text.
  harness.pointer(ImVec2(viewTitle + 20, variantsRow));
  frames(9);
  ASSERT_TRUE(root->menuBar().submenuOpen());
  EXPECT_EQ(root->menuBar().submenuRow(), 2);
  EXPECT_EQ(root->menuBar().submenuRect().GetHeight(), 8 + 28);
  // Back to "Camera" and choose "Ortho", the third row: its own action runs, the menu closes.
  harness.pointer(ImVec2(viewTitle + 20, cameraRow));
  frames(9);
  ASSERT_EQ(root->menuBar().submenuRow(), 1);
  const ImRect sub = root->menuBar().submenuRect();
  harness.pointer(ImVec2(sub.Min.x + 30, sub.Min.y + 4 + 28 * 2 + 14));
  frame();
  click(ImVec2(sub.Min.x + 30, sub.Min.y + 4 + 28 * 2 + 14));
  EXPECT_EQ(ran, std::vector<std::string>{"Ortho"});
  EXPECT_FALSE(root->menuBar().isOpen());
}

TEST_F(FrameTest, RecentFilesSubmenuWaitsForAPointerHeadingToIt) {
  for (const char* name : {"a.glb", "b.glb", "c.glb", "d.glb"})
    store.addRecentFile({std::string("/m/") + name, name});
  store.setModelInfo(fox());
  frames(2);
  const MenuBar& bar = root->menuBar();
  // File's rows (see above): Recent Files is the fifth, 167..195, from x 12 to 184; the submenu
  // opens 8 px to its right (x 192 on, y 163 on).
  const ImVec2 onRecent(150, 181);
  auto openSubmenu = [&] {
    click(ImVec2(25, 52));
    harness.pointer(onRecent);
    frames(8);  // rests on the row for more than 100 ms
    ASSERT_TRUE(bar.submenuOpen());
  };
  const int recent = 4;

  // Into the gap towards the submenu: it stays while the pointer crosses, for up to 300 ms.
  openSubmenu();
  harness.pointer(ImVec2(188, 200));
  frames(10);  // 160 ms
  EXPECT_TRUE(bar.submenuOpen());
  EXPECT_EQ(bar.highlighted(), recent);
  frames(10);  // past 300 ms
  EXPECT_FALSE(bar.submenuOpen());
  key(ImGuiKey_Escape);

  // Down and to the right through the gap into the submenu: it stays, and the row stays lit.
  openSubmenu();
  harness.pointer(ImVec2(185, 196));
  frame();
  harness.pointer(ImVec2(205, 230));
  frames(2);
  EXPECT_TRUE(bar.submenuOpen());
  EXPECT_EQ(bar.highlighted(), recent);

  // Away from it (up onto another row): it goes at once and that row lights.
  harness.pointer(onRecent);
  frames(2);
  harness.pointer(ImVec2(100, 150));
  frame();
  EXPECT_FALSE(bar.submenuOpen());
  EXPECT_EQ(bar.highlighted(), 3);
}

TEST_F(FrameTest, SplitterDragIsOneStoreChangePerMovementAndClamped) {
  store.setModelInfo(fox());
  frames(2);
  // Press on the left splitter's grab zone, just beside the bar.
  harness.pointer(ImVec2(298, 400));
  frame();
  harness.button(true);
  frame();
  for (float x : {348.f, 398.f, 448.f, 498.f}) {  // the drag leaves the splitter
    harness.pointer(ImVec2(x, 420));
    frame();
  }
  EXPECT_EQ(store.state().ui->leftPanelSize, 400);
  harness.pointer(ImVec2(478, 420));
  frame();
  EXPECT_EQ(store.state().ui->leftPanelSize, 380);
  harness.button(false);
  frame();
  harness.pointer(ImVec2(300, 420));
  frame();
  EXPECT_EQ(store.state().ui->leftPanelSize, 380);

  // The stored 380 and 300 leave the view less than half the window: both panels are drawn
  // narrower in proportion, and the stored widths stay the user's.
  EXPECT_LT(root->layout().left.w, 380);
  EXPECT_GE(root->layout().viewport.w, 640);
  EXPECT_EQ(root->widths().left, 380);
  EXPECT_EQ(store.state().ui->leftPanelSize, 380);

  // The right splitter: dragging right narrows the panel, down to 200.
  const Rect bar = root->layout().rightSplitter;
  harness.pointer(ImVec2(bar.x + bar.w / 2, 400));
  frame();
  harness.button(true);
  frame();
  harness.pointer(ImVec2(1178, 400));
  frame();
  harness.button(false);
  frame();
  EXPECT_EQ(store.state().ui->rightPanelSize, 200);
}

TEST_F(FrameTest, TitleBarFollowsTheHostsMaximizedStateAndDoubleClickToggles) {
  frames(1);
  EXPECT_FALSE(root->titleBar().isMaximized());
  window.maximize();  // the host maximizes: its resize notification updates the bar
  EXPECT_TRUE(root->titleBar().isMaximized());
  window.restore();
  EXPECT_FALSE(root->titleBar().isMaximized());

  TitleBar& bar = root->titleBar();
  // The first press starts a move, the second within the double-click time toggles, the
  // third does nothing; presses on the buttons never start a move.
  EXPECT_TRUE(bar.pressInDragRegion(100, 20, 1000));
  EXPECT_FALSE(bar.pressInDragRegion(100, 20, 1200));
  EXPECT_TRUE(window.maximized);
  EXPECT_FALSE(bar.pressInDragRegion(100, 20, 1300));
  EXPECT_TRUE(window.maximized);
  EXPECT_TRUE(bar.pressInDragRegion(100, 20, 3000));
  EXPECT_FALSE(bar.pressInDragRegion(1250, 19, 3100));
  EXPECT_FALSE(bar.inDragRegion(1250, 19));
  EXPECT_TRUE(bar.inDragRegion(30, 19));  // the logo
  EXPECT_FALSE(bar.inDragRegion(30, 50));

  // The buttons: minimize, maximize/restore (by the window's answer), close.
  journal.clear();
  const Rect max = bar.buttonRect(1);
  click(ImVec2(max.x + max.w / 2, max.y + max.h / 2));
  EXPECT_FALSE(window.maximized);  // it was maximized: restored
  const Rect min = bar.buttonRect(0), close = bar.buttonRect(2);
  click(ImVec2(min.x + min.w / 2, min.y + min.h / 2));
  click(ImVec2(close.x + close.w / 2, close.y + close.h / 2));
  EXPECT_EQ(journal, (std::vector<std::string>{"main.restore", "main.minimize", "main.close"}));
}

// The regions are drawn into the frame's own window: a control of theirs named like a window
// button must not take that button's press.
TEST(FrameIdsTest, TitleBarButtonsKeepTheirPressBesideSameNamedControls) {
  KitHarness harness;
  ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
  std::vector<std::string> journal;
  FakeWindowControl window{"main", journal};
  OmbrixViewerStore store;
  store.setModelInfo(fox());
  CommandTable commands;
  AppRootParts parts;
  parts.bottomHeight = [] { return 56.f; };
  bool otherPressed = false;
  parts.bottom = [&](const Rect& r) {
    ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
    for (const char* name : {"##minimize", "##maximize", "##close"})
      otherPressed |= ImGui::InvisibleButton(name, ImVec2(20, 20));
  };
  AppRoot root(store, window, commands, {}, std::move(parts));
  auto frame = [&] {
    harness.kit().beginFrame();
    ImGui::NewFrame();
    root.draw(ImGui::GetIO().DisplaySize);
    harness.kit().endFrame();
    ImGui::Render();
    harness.clock.advance(16);
  };
  frame();
  for (int button = 0; button < 3; ++button) {
    const Rect b = root.titleBar().buttonRect(button);
    harness.pointer(ImVec2(b.x + b.w / 2, b.y + b.h / 2));
    frame();
    harness.button(true);
    frame();
    harness.button(false);
    frame();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"main.minimize", "main.maximize", "main.close"}));
  EXPECT_FALSE(otherPressed);
}

TEST_F(FrameTest, RightPanelStartsOnToolsWhenShownAgain) {
  store.setModelInfo(fox());
  frames(2);
  // The tab strip lies under the 38 px header; "View" is the second of four tabs.
  click(ImVec2(980 + 110, 66 + 38 + 20));
  ASSERT_NE(root->rightPanel(), nullptr);
  EXPECT_EQ(root->rightPanel()->activeTab(), "view");
  store.setModelInfo(fox());  // another model keeps the tab
  frames(1);
  EXPECT_EQ(root->rightPanel()->activeTab(), "view");
  store.toggleRightPanel(false);
  frames(1);
  store.toggleRightPanel(true);
  frames(1);
  EXPECT_EQ(root->rightPanel()->activeTab(), "tools");
}

TEST_F(FrameTest, ANarrowWindowFoldsTheRightPanelAndItsTabBringsItBack) {
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  store.setModelInfo(fox());
  frames(2);
  // Both 300 px panels would leave the view 192 px: the right one folds, the view keeps half.
  EXPECT_EQ(root->rightPanel(), nullptr);
  EXPECT_TRUE(root->layout().rightFolded);
  EXPECT_EQ(root->layout().left.w, 300);
  EXPECT_EQ(root->layout().viewport.w, 496);
  EXPECT_TRUE(store.state().ui->rightPanelVisible);
  const Rect tab = root->unfoldTab(true);
  ASSERT_FALSE(tab.empty());
  const Rect& vp = root->layout().viewport;
  EXPECT_EQ(tab.x + tab.w, vp.x + vp.w);  // on the view's right edge, halfway down
  EXPECT_NEAR(tab.y + tab.h / 2, vp.y + vp.h / 2, 1);
  EXPECT_TRUE(root->unfoldTab(false).empty());

  // The tab brings it back; the view still keeps half, so the left one folds in its place.
  click(ImVec2(tab.x + tab.w / 2, tab.y + tab.h / 2));
  frames(1);  // the next frame lays it out
  ASSERT_NE(root->rightPanel(), nullptr);
  EXPECT_EQ(root->layout().right.w, 300);
  EXPECT_TRUE(root->layout().leftFolded);
  EXPECT_TRUE(root->unfoldTab(true).empty());
  const Rect leftTab = root->unfoldTab(false);
  ASSERT_FALSE(leftTab.empty());
  EXPECT_EQ(leftTab.x, 0);
  // Both brought back share the window at their least width.
  click(ImVec2(leftTab.x + leftTab.w / 2, leftTab.y + leftTab.h / 2));
  frames(1);
  EXPECT_EQ(root->layout().left.w, 200);
  EXPECT_EQ(root->layout().right.w, 200);
  EXPECT_EQ(store.state().ui->leftPanelSize, 300);
  EXPECT_EQ(store.state().ui->rightPanelSize, 300);

  // A wide window spends the wish: narrowed again, the right panel folds again.
  ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
  frames(2);
  EXPECT_EQ(root->layout().right.w, 300);
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  frames(2);
  EXPECT_TRUE(root->layout().rightFolded);

  // Shown again from the View menu after it was hidden: the user asked for it, so it stays.
  store.toggleRightPanel(false);
  frames(1);
  EXPECT_FALSE(root->layout().rightFolded);
  store.toggleRightPanel(true);
  frames(1);
  EXPECT_NE(root->rightPanel(), nullptr);
  EXPECT_FALSE(root->layout().rightFolded);
}

}  // namespace
}  // namespace ombrix::ui::frame
