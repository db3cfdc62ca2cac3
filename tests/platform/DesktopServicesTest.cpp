/*
 * Checks the desktop helpers without needing a desktop. Timers and frame pacing run on a clock
 * moved by hand, and external programs are replaced by a launcher that plays back prepared answers
 * and records the argument lists it was given; only the process test starts real programs. The
 * tests of downloads, links and dialogs read those records to see which helper was asked, in what
 * order and with which arguments. Saved files go to a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Clock.h"
#include "platform/Downloads.h"
#include "platform/FileDialog.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/NumberFormat.h"
#include "platform/fakes/FakeServices.h"
#include "support/TempDir.h"

namespace ombrix {
namespace {

TEST(TimerQueue, RunsOneShotsOnceAndRepeatsInRhythm) {
  ManualClock clock;
  TimerQueue timers(clock);
  std::vector<std::string> ran;
  timers.once(300, [&] { ran.push_back("pause"); });
  timers.once(100, [&] { ran.push_back("early"); });
  auto tick = timers.every(33, [&] { ran.push_back("tick"); });
  EXPECT_DOUBLE_EQ(timers.msUntilNext(), 33);

  clock.set(99);
  timers.runDue();
  EXPECT_EQ(ran, std::vector<std::string>{"tick"});  // late: once, not three times
  ran.clear();
  // Due by now are early at 100, tick at 132 and pause at 300. The ticks from 165 to 330 were
  // missed and are not made up for.
  clock.set(350);  // the one-shots and the repeating timer in due order
  timers.runDue();
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "tick", "pause"}));
  ran.clear();
  timers.runDue();
  EXPECT_TRUE(ran.empty());
  // 99 + 33 * 8 = 363 is the first step of the rhythm after 350; counting from the late run
  // instead would give 383.
  EXPECT_NEAR(timers.msUntilNext(), 363 - 350, 1e-9);  // 99 + 33 * k rhythm: next at 363

  // The one-shots left the queue when they ran, so the repeating timer is the last one in it.
  timers.cancel(tick);
  EXPECT_TRUE(timers.empty());
}

TEST(TimerQueue, TimerAddedByAnActionWaitsForTheNextCall) {
  ManualClock clock;
  TimerQueue timers(clock);
  int runs = 0;
  // The inner timer is due at once, yet it is left for the next call. Otherwise an action that
  // keeps adding timers without delay could keep runDue from ever returning.
  timers.once(0, [&] {
    ++runs;
    timers.once(0, [&] { ++runs; });
  });
  timers.runDue();
  EXPECT_EQ(runs, 1);
  timers.runDue();
  EXPECT_EQ(runs, 2);
}

TEST(FramePacer, WaitsForTheRestOfTheDisplaysInterval) {
  ManualClock clock(500);
  FramePacer unknown(clock, 0);  // no refresh rate reported
  EXPECT_NEAR(unknown.frameMs(), 1000.0 / 60, 1e-9);
  FramePacer pacer(clock, 144);
  pacer.frameStarted();
  // A frame at 144 Hz lasts 6.94 ms, so 2 ms into it 4.94 ms are left.
  clock.advance(2);
  EXPECT_NEAR(pacer.msToWait(), 1000.0 / 144 - 2, 1e-9);
  clock.advance(4.5);  // 0.44 ms left: too little to sleep
  EXPECT_EQ(pacer.msToWait(), 0);
  clock.advance(10);  // a late frame does not wait
  EXPECT_EQ(pacer.msToWait(), 0);
}

TEST(NumberFormat, GroupsDigitsByTheGivenRule) {
  struct Case {
    std::int64_t value;
    const char* grouping;
    const char* separator;
    const char* expected;
  };
  // Each byte of the grouping is a group size, counted from the right, as in the C locale data.
  // With "\3\2", 12345678 is cut into 678, then 45, 23 and 1; an empty grouping cuts nothing.
  // INT64_MIN is here because its magnitude does not fit in a signed 64-bit integer, so simply
  // negating the value would overflow.
  const Case cases[] = {
      {0, "\3", ",", "0"},
      {999, "\3", ",", "999"},
      {1000, "\3", ",", "1,000"},
      {-1234567, "\3", ",", "-1,234,567"},
      {1234567, "\3", "\xE2\x80\xAF",
       "1\xE2\x80\xAF"
       "234\xE2\x80\xAF"
       "567"},                                 // narrow space
      {12345678, "\3\2", ",", "1,23,45,678"},  // Indian grouping: the last size repeats
      {1234567, "", ",", "1234567"},
      {INT64_MIN, "\3", ".", "-9.223.372.036.854.775.808"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(groupDigits(c.value, c.grouping, c.separator), c.expected) << c.value;
}

TEST(Downloads, NeverOverwritesAndNumbersBeforeTheExtension) {
  // Only the last dot begins the extension, and a dot at the front of the name does not count as
  // one.
  const std::pair<const char*, const char*> names[] = {
      {"shot.png", "shot (2).png"},
      {"model.v2.png", "model.v2 (2).png"},
      {"README", "README (2)"},
      {".hidden", ".hidden (2)"},
  };
  for (const auto& [name, second] : names) EXPECT_EQ(numberedName(name, 2), second);

  TempDir dir;
  FakeProcessLauncher launcher;
  DownloadsSaver saver(launcher, dir.path());
  const std::uint8_t a[] = {1, 2, 3};
  const std::uint8_t b[] = {4};
  std::vector<std::filesystem::path> paths;
  // The first save writes three bytes and the later ones a single byte, so the size of the first
  // file shows whether it was replaced.
  for (int i = 0; i < 3; ++i) {
    auto saved = saver.save(
        "duck.png", i == 0 ? std::span<const std::uint8_t>(a) : std::span<const std::uint8_t>(b));
    ASSERT_TRUE(saved) << saved.error();
    paths.push_back(*saved);
  }
  EXPECT_EQ(paths[0], dir.path() / "duck.png");
  EXPECT_EQ(paths[1], dir.path() / "duck (1).png");
  EXPECT_EQ(paths[2], dir.path() / "duck (2).png");
  EXPECT_EQ(std::filesystem::file_size(paths[0]), 3u);  // the first file kept its bytes

  // A name cannot lead out of the folder.
  auto escaped = saver.save("../../etc/evil.png", b);
  ASSERT_TRUE(escaped);
  // Only the last component of the suggested name is used. A name such as ".." leaves nothing
  // usable and is replaced by a fixed one.
  EXPECT_EQ(*escaped, dir.path() / "evil.png");
  EXPECT_EQ(safeFileName(".."), "download");
}

TEST(Downloads, FindsTheUserDownloadFolder) {
  TempDir home;
  // Points to a temporary directory so that the result does not depend on the account that runs
  // the test.
  setenv("HOME", home.path().c_str(), 1);
  FakeProcessLauncher launcher;
  DownloadsSaver saver(launcher);
  // No xdg-user-dir: ~/Downloads.
  EXPECT_EQ(saver.downloadFolder(), home.path() / "Downloads");
  // Answering the home folder itself means "not configured".
  launcher.answers["xdg-user-dir"] = {0, home.path().string() + "\n"};
  EXPECT_EQ(saver.downloadFolder(), home.path() / "Downloads");
  // The answer ends in a newline, as a printed line does, and it must not become part of the path.
  launcher.answers["xdg-user-dir"] = {0, (home.path() / "Téléchargements").string() + "\n"};
  EXPECT_EQ(saver.downloadFolder(), home.path() / "Téléchargements");
  EXPECT_EQ(launcher.ran.back(), (std::vector<std::string>{"xdg-user-dir", "DOWNLOAD"}));
}

TEST(Process, ArgumentsReachTheProgramUntouchedByAnyShell) {
  SystemProcessLauncher launcher;
  // A shell would split this at the blanks, end the command at the semicolon, run id and expand
  // the star.
  const std::string tricky = "a b; echo injected $(id) `id` \"q\" *";
  // printf repeats its format for each remaining argument, so the bars in the output show where
  // each argument ended.
  auto out = launcher.run({"printf", "%s|", tricky, "second"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->exitCode, 0);
  EXPECT_EQ(out->out, tricky + "|second|");

  // A program that ran and failed still gives a result with its exit code; one that could not be
  // started gives none.
  auto failing = launcher.run({"false"});
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->exitCode, 1);
  EXPECT_FALSE(launcher.run({"ombrix-no-such-program"}));
  EXPECT_FALSE(launcher.launch({"ombrix-no-such-program"}));
  EXPECT_TRUE(launcher.launch({"true"}));
}

TEST(LinkOpener, OpensOnlyWebMailAndPhoneAddressesAsOneArgument) {
  FakeProcessLauncher launcher;
  LinkOpener opener(launcher);
  const char* openable[] = {"https://example.com/a?b=c d", "HTTP://x.y", "mailto:a@b.c",
                            "tel:+4912345"};
  // Refused are other schemes, a scheme with nothing after it, a missing scheme, a line break
  // inside the address and the empty text.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "https:",
                           "example.com",        "https://x\n--help",   ""};
  for (const char* a : openable) EXPECT_TRUE(opener.open(a)) << a;
  for (const char* a : refused) EXPECT_FALSE(opener.open(a)) << a;
  // The counts match only if no refused address reached the launcher.
  ASSERT_EQ(launcher.launched.size(), std::size(openable));
  EXPECT_EQ(launcher.launched[0],
            (std::vector<std::string>{"xdg-open", "https://example.com/a?b=c d"}));
}

TEST(FileDialog, AsksThePortalThenZenityThenKdialogAndSaysWhichAnswered) {
  const OpenFileOptions options{"Open model", true, {{"glTF Binary", {".glb"}}}};
  using Files = std::vector<std::filesystem::path>;
  using PortalAnswer = std::optional<Files>;
  const std::optional<ProcessOutput> absent;
  // An empty portal optional means that the portal gave no answer, so the helpers are tried. An
  // answer with an empty file list is a cancel and ends the search.
  struct Case {
    const char* what;
    PortalAnswer portal;
    std::optional<ProcessOutput> zenity, kdialog;
    Chooser chooser;
    Files files;
    std::size_t helpersRun;
  };
  // Exit code 0 is a choice and 1 a cancel, while 255 and -1 here mean that the helper did not
  // answer, and output such as "/m/half" is dropped. Paths come one to a line, so blanks and shell
  // characters stay part of the name.
  const Case cases[] = {
      {"portal answers", Files{"/m/fox.glb"}, {}, {}, Chooser::Portal, {"/m/fox.glb"}, 0},
      {"portal cancelled: no helper asked", Files{}, {}, {}, Chooser::Portal, {}, 0},
      {"no portal, zenity picks",
       {},
       ProcessOutput{0, "/m/a.glb\n"},
       {},
       Chooser::Zenity,
       {"/m/a.glb"},
       1},
      {"no portal, zenity cancelled", {}, ProcessOutput{1, ""}, {}, Chooser::Zenity, {}, 1},
      // zenity that cannot reach the display ends otherwise: it did not answer.
      {"zenity fails, kdialog picks",
       {},
       ProcessOutput{255, ""},
       ProcessOutput{0, "/m/a b.glb\n/m/$(rm -rf x).glb\n"},
       Chooser::Kdialog,
       {"/m/a b.glb", "/m/$(rm -rf x).glb"},
       2},
      {"zenity absent, kdialog cancelled",
       {},
       absent,
       ProcessOutput{1, ""},
       Chooser::Kdialog,
       {},
       2},
      {"nothing installed", {}, absent, absent, Chooser::None, {}, 2},
      {"kdialog crashed", {}, absent, ProcessOutput{-1, "/m/half"}, Chooser::None, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcessLauncher launcher;
    // A helper without an output in the row gets no prepared answer and so plays a program that is
    // not installed. The attempt is still recorded, which is why helpersRun is 2 even with nothing
    // installed.
    if (c.zenity) launcher.answers["zenity"] = *c.zenity;
    if (c.kdialog) launcher.answers["kdialog"] = *c.kdialog;
    DesktopFileDialog dialog(launcher, [&](const OpenFileOptions&) { return c.portal; });
    LogCapture log;
    const ChooserAnswer answer = dialog.openFiles(options);
    EXPECT_EQ(answer.chooser, c.chooser);
    EXPECT_EQ(answer.files, c.files);
    EXPECT_EQ(launcher.ran.size(), c.helpersRun);
    // A cancel counts as an answer and is logged too.
    if (c.chooser != Chooser::None)
      EXPECT_TRUE(
          log.contains(LogLevel::Info, std::string("File chooser: ") + chooserName(c.chooser)));
    else
      EXPECT_TRUE(log.lines().empty());
  }

  FakeProcessLauncher launcher;
  DesktopFileDialog dialog(launcher, [](const OpenFileOptions&) { return PortalAnswer{}; });
  EXPECT_FALSE(dialog.openFiles(options).answered());
  ASSERT_EQ(launcher.ran.size(), 2u);
  // zenity joins several files with a bar by default. The newline separator gives one path to a
  // line, the same form kdialog prints with --separate-output.
  EXPECT_EQ(launcher.ran[0], (std::vector<std::string>{
                                 "zenity", "--file-selection", "--title=Open model", "--multiple",
                                 "--separator=\n", "--file-filter=glTF Binary | *.glb"}));
  EXPECT_EQ(launcher.ran[1],
            (std::vector<std::string>{"kdialog", "--title", "Open model", "--getopenfilename", ".",
                                      "glTF Binary (*.glb)", "--multiple", "--separate-output"}));
}

TEST(FileDialog, SaveAsksThePortalThenZenityThenKdialog) {
  const SaveFileOptions options{"Export", "Fox.png", {{"PNG image", {".png"}}}};
  FakeProcessLauncher launcher;
  using Answer = std::optional<std::optional<std::filesystem::path>>;
  using Files = std::vector<std::filesystem::path>;
  // The outer optional tells whether the portal answered at all; the inner one holds the chosen
  // path.
  DesktopFileDialog dialog(launcher, {}, [](const SaveFileOptions&) { return Answer{}; });
  EXPECT_FALSE(dialog.saveFile(options).answered());
  ASSERT_EQ(launcher.ran.size(), 2u);
  EXPECT_EQ(launcher.ran[0],
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--title=Export",
                                      "--filename=Fox.png", "--file-filter=PNG image | *.png"}));
  EXPECT_EQ(launcher.ran[1],
            (std::vector<std::string>{"kdialog", "--title", "Export", "--getsavefilename",
                                      "Fox.png", "PNG image (*.png)"}));

  // A save has one target, so only the first line of the output counts.
  launcher.answers["kdialog"] = {0, "/home/u/out/fox view.png\n/second\n"};
  ChooserAnswer saved = dialog.saveFile(options);
  EXPECT_EQ(saved.chooser, Chooser::Kdialog);
  EXPECT_EQ(saved.files, Files{"/home/u/out/fox view.png"});
  // zenity is asked first, so its cancel ends the search although kdialog still has an answer
  // prepared.
  launcher.answers["zenity"] = {1, ""};  // cancelled
  saved = dialog.saveFile(options);
  EXPECT_EQ(saved.chooser, Chooser::Zenity);
  EXPECT_TRUE(saved.files.empty());

  DesktopFileDialog portal(launcher, {}, [](const SaveFileOptions&) {
    return Answer{std::optional<std::filesystem::path>{"/picked.png"}};
  });
  // This dialog shares the launcher with the one above, whose runs would otherwise still be in the
  // record.
  launcher.ran.clear();
  saved = portal.saveFile(options);
  EXPECT_EQ(saved.chooser, Chooser::Portal);
  EXPECT_EQ(saved.files, Files{"/picked.png"});
  EXPECT_TRUE(launcher.ran.empty());
}

TEST(FileDialog, ReadsLocalFileUris) {
  // Percent escapes are decoded, and the host must be empty or localhost, since a path on another
  // machine is not a local one. An encoded null byte is refused because it would cut the path
  // short in C calls.
  EXPECT_EQ(pathFromFileUri("file:///home/u/My%20Model.glb"), "/home/u/My Model.glb");
  EXPECT_EQ(pathFromFileUri("file://localhost/tmp/a.glb"), "/tmp/a.glb");
  EXPECT_EQ(pathFromFileUri("file://server/share/a.glb"), std::nullopt);
  EXPECT_EQ(pathFromFileUri("https://x/a.glb"), std::nullopt);
  EXPECT_EQ(pathFromFileUri("file:///a%00b"), std::nullopt);
}

}  // namespace
}  // namespace ombrix
