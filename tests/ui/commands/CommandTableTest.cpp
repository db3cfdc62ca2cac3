/*
 * Pins down how key presses reach commands. The Shortcut tests fix when a shortcut accepts a
 * press, when two shortcuts could accept the same press, and how one is written as text. The
 * CommandTable tests build on those rules: add refuses a command that would make a press
 * ambiguous, so dispatch can have at most one candidate. Each test fills its own table, so no
 * state passes between them.
 */
#include "ui/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrix::ui {
namespace {

TEST(Shortcut, MatchesTheRequiredModifiersAndNoExcludedOne) {
  const Shortcut ctrlO = Shortcut::exactly(Key::O, kCtrl);
  const Shortcut g = Shortcut::anyModifiers(Key::G);
  // The fields are the key, the modifiers that must be held and those that must not. Shift is in
  // neither mask here, so Shift+S still matches while Ctrl+S does not.
  const Shortcut sWithoutCtrl{Key::S, 0, kCtrl};
  struct Case {
    Shortcut shortcut;
    KeyPress press;
    bool matches;
  };
  const Case cases[] = {
      {ctrlO, {Key::O, kCtrl}, true},
      {ctrlO, {Key::O, kCtrl | kShift}, false},  // Ctrl+Shift+O is another key
      {ctrlO, {Key::O, 0}, false},
      {ctrlO, {Key::P, kCtrl}, false},
      {g, {Key::G, 0}, true},
      {g, {Key::G, kShift}, true},  // modifiers are not looked at
      {g, {Key::G, kCtrl | kAlt}, true},
      {sWithoutCtrl, {Key::S, kShift}, true},
      {sWithoutCtrl, {Key::S, kCtrl}, false},
      {Shortcut{}, {Key::None, 0}, false},  // no shortcut matches nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.shortcut.matches(c.press), c.matches)
        << shortcutText(c.shortcut) << " with " << keyName(c.press.key) << " mods "
        << int(c.press.modifiers);
}

TEST(Shortcut, OverlapsWhenOneKeyPressCouldMatchBoth) {
  const auto any = Shortcut::anyModifiers;
  struct Case {
    Shortcut a, b;
    bool overlap;
  };
  // Two shortcuts overlap when the keys are equal and neither requires a modifier the other
  // excludes. Ctrl+O and Ctrl+Shift+O stay apart because the first excludes the Shift that the
  // second requires.
  const Case cases[] = {
      {any(Key::R), Shortcut::exactly(Key::R, kCtrl), true},  // Ctrl+R would run both
      {any(Key::R), any(Key::R), true},
      {Shortcut::exactly(Key::O, kCtrl), Shortcut::exactly(Key::O, kCtrl | kShift), false},
      {Shortcut{Key::S, 0, kCtrl}, Shortcut::exactly(Key::S, kCtrl), false},
      {Shortcut{Key::S, 0, kCtrl}, any(Key::S), true},
      {any(Key::R), any(Key::W), false},
      {Shortcut{}, Shortcut{}, false},  // commands without a key never clash
  };
  for (const auto& c : cases) {
    // Asked both ways round, since the answer must not depend on which command was added first.
    EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << shortcutText(c.a) << " / " << shortcutText(c.b);
    EXPECT_EQ(c.b.overlaps(c.a), c.overlap) << shortcutText(c.b) << " / " << shortcutText(c.a);
  }
}

TEST(Shortcut, TextNamesTheRequiredModifiersThenTheKey) {
  // Modifiers are a bit mask, so the order they are written in is lost: kShift | kCtrl still reads
  // "Ctrl+Shift+E".
  const std::pair<Shortcut, const char*> cases[] = {
      {Shortcut::exactly(Key::O, kCtrl), "Ctrl+O"},
      {Shortcut::exactly(Key::E, kShift | kCtrl), "Ctrl+Shift+E"},
      {Shortcut::exactly(Key::F11), "F11"},
      {Shortcut::anyModifiers(Key::Space), "Space"},
      {Shortcut::exactly(Key::Period), "."},
      {Shortcut::exactly(Key::Comma), ","},
      {Shortcut::exactly(Key::Digit0, kAlt), "Alt+0"},
      {Shortcut{Key::S, 0, kCtrl}, "S"},  // an excluded modifier is not shown
      {Shortcut{}, ""},
  };
  for (const auto& [shortcut, text] : cases) EXPECT_EQ(shortcutText(shortcut), text);
}

TEST(CommandTable, DispatchRunsTheMatchingEnabledCommand) {
  CommandTable table;
  std::vector<std::string> ran;
  bool modelLoaded = false;
  // The returned action keeps a reference to ran, so ran has to outlive every call made through
  // the table.
  const auto note = [&](const char* what) { return [&ran, what] { ran.push_back(what); }; };
  ASSERT_TRUE(table.add({"file.open", "Open", Shortcut::exactly(Key::O, kCtrl), {}, note("open")}));
  // The enabled check reads modelLoaded by reference each time it is asked, so flipping the flag
  // later enables the command without adding it again.
  ASSERT_TRUE(table.add({"file.screenshot", "Screenshot", Shortcut{Key::S, 0, kCtrl},
                         [&] { return modelLoaded; }, note("screenshot")}));
  // With no shortcut, this command is reachable only through run; its empty enabled check counts
  // as enabled.
  ASSERT_TRUE(table.add({"help.about", "About Ombrix Viewer", {}, {}, note("about")}));

  EXPECT_TRUE(table.dispatch({Key::O, kCtrl}));
  EXPECT_FALSE(table.dispatch({Key::O, kCtrl | kShift}));
  EXPECT_FALSE(table.dispatch({Key::S, 0}));  // disabled: the key may go elsewhere
  EXPECT_FALSE(table.isEnabled("file.screenshot"));
  modelLoaded = true;
  EXPECT_TRUE(table.dispatch({Key::S, kShift}));
  EXPECT_FALSE(table.dispatch({Key::Q, 0}));
  EXPECT_TRUE(table.run("help.about"));
  EXPECT_FALSE(table.run("help.nothing"));
  // Refused calls must leave no trace: only the three that returned true appear, in call order.
  EXPECT_EQ(ran, (std::vector<std::string>{"open", "screenshot", "about"}));

  ASSERT_NE(table.find("file.open"), nullptr);
  EXPECT_EQ(table.find("file.open")->label, "Open");
  EXPECT_EQ(table.find("file.nothing"), nullptr);
  ASSERT_EQ(table.commands().size(), 3u);
  EXPECT_EQ(table.commands()[1].id, "file.screenshot");
}

TEST(CommandTable, RefusesATakenIdOrAClashingShortcut) {
  CommandTable table;
  ASSERT_TRUE(table.add({"viewport.autoRotate", "Auto-rotate", Shortcut::anyModifiers(Key::R)}));
  auto clash = table.add({"file.reload", "Reload", Shortcut::exactly(Key::R, kCtrl)});
  ASSERT_FALSE(clash);
  // The message names the newcomer first and shows its own shortcut, Ctrl+R, rather than the plain
  // R it collides with.
  EXPECT_EQ(clash.error(),
            "Commands \"file.reload\" and \"viewport.autoRotate\" share the shortcut Ctrl+R");
  // The empty shortcut cannot clash, so only the repeated id can cause this refusal.
  auto taken = table.add({"viewport.autoRotate", "Again", {}});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "Command \"viewport.autoRotate\" exists already");
  EXPECT_EQ(table.commands().size(), 1u);
}

TEST(CommandTable, AnActionMayAddCommands) {
  CommandTable table;
  int added = 0;
  // The action grows the table that holds it. Its captures must stay valid through all 64 adds,
  // even if the table's storage moves meanwhile.
  ASSERT_TRUE(table.add({"grow", "Grow", Shortcut::exactly(Key::G), {}, [&] {
                           for (int i = 0; i < 64; ++i)
                             (void)table.add({"more." + std::to_string(added++), "More", {}});
                         }}));
  EXPECT_TRUE(table.dispatch({Key::G, 0}));
  // The ids run from more.0 to more.63 and have no shortcuts, so none is refused: 1 + 64 = 65.
  EXPECT_EQ(table.commands().size(), 65u);
}

}  // namespace
}  // namespace ombrix::ui
