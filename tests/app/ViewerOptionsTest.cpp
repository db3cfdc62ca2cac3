/*
 * Checks readCommandLine by a table of argument lists, comparing the exit code, the first line
 * printed and the files to open. Nothing is launched: the result comes back as an Invocation.
 */
#include "app/ViewerOptions.h"

#include <gtest/gtest.h>

namespace ombrix::app {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(ViewerOptions, OpensTheFilesNamedAndEndsAtOnceForHelpVersionAndMistakes) {
  struct Row {
    std::vector<std::string> args;
    // Empty means the program goes on to open its files; 0 follows help or version, 2 a mistake.
    std::optional<int> exitNow;
    std::string firstLine;  // of what is printed, standard output or error
    Paths files;
  };
  const Row rows[] = {
      {{}, {}, "", {}},
      {{"a.glb", "b.png", "anim.json"}, {}, "", {"a.glb", "b.png", "anim.json"}},
      {{"--", "-x.glb", "--help"}, {}, "", {"-x.glb", "--help"}},
      {{"--help", "a.glb"}, 0, "Usage: ombrix-viewer [OPTION]... [--] [FILE]...", {}},
      {{"-h"}, 0, "Usage: ombrix-viewer [OPTION]... [--] [FILE]...", {}},
      {{"--version"}, 0, "ombrix-viewer " OMBRIX_VERSION, {}},
      {{"-x.glb"}, 2, "ombrix-viewer: unknown option -x.glb", {}},
      {{"a.glb", "--hepl"}, 2, "ombrix-viewer: unknown option --hepl (did you mean --help?)", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args.back());
    const Invocation got = readCommandLine(row.args);
    EXPECT_EQ(got.exitNow, row.exitNow);
    // Takes the error text when standard output is empty. When the text has no line break, find
    // gives npos and substr keeps it whole.
    const std::string& printed = got.out.empty() ? got.err : got.out;
    EXPECT_EQ(printed.substr(0, printed.find('\n')), row.firstLine);
    // A mistake must leave standard output empty, so its message can only be in err.
    if (row.exitNow == 2) {
      EXPECT_TRUE(got.out.empty());
    }
    EXPECT_EQ(got.files, row.files);
  }
}

}  // namespace
}  // namespace ombrix::app
