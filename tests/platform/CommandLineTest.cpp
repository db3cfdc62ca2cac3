/*
 * Runs the command line parser and the text builders over one small option table and compares the
 * results as plain text. Parsed options are flattened to "name=value", so a row can state the
 * options, the operands or an error in one line. A row with an error text expects parsing to fail
 * with exactly that text; a row without one expects success.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

namespace ombrix::cli {
namespace {

const Program& sample() {
  // Built at the first call and kept until the program exits, so the returned reference stays
  // valid for every caller.
  static const Program program{
      .name = "tool",
      .version = "1.2.3",
      .summary = "Does things.",
      .usage = {"[OPTION]... FILE..."},
      .options = {{.name = "--help", .help = "Help.", .alias = "-h"},
                  {.name = "--size", .value = "N", .help = "Size."},
                  {.name = "--mode", .value = "MODE", .choices = {"fast", "slow"}, .help = "Mode."},
                  {.name = "--quiet", .help = "Say less."}},
      .exitCodes = {{0, "fine"}, {2, "usage"}}};
  return program;
}

// Each command line: the options as "name=value" in order, the operands, or the error.
TEST(CommandLine, ReadsCommandLinesByTheTable) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> options, operands;
    std::string error;
  };
  // An option without a value gives an empty one, and an alias is reported under its long name, so
  // "-h" reads "--help=". Repeated options are all kept, in order. In the last row the escape byte
  // becomes '?', so the message cannot carry a control sequence to the terminal.
  const Row rows[] = {
      {{"a.glb", "--size", "4", "b.glb"}, {"--size=4"}, {"a.glb", "b.glb"}, ""},
      {{"--size=4", "--size", "5"}, {"--size=4", "--size=5"}, {}, ""},
      {{"-h", "--quiet"}, {"--help=", "--quiet="}, {}, ""},
      {{"--mode", "slow"}, {"--mode=slow"}, {}, ""},
      // A value may begin with a dash; "--" ends the options; "-" is an operand.
      {{"--size", "-1"}, {"--size=-1"}, {}, ""},
      {{"--", "--quiet", "-x.glb"}, {}, {"--quiet", "-x.glb"}, ""},
      {{"-", "--quiet"}, {"--quiet="}, {"-"}, ""},
      {{"--sise", "4"}, {}, {}, "unknown option --sise (did you mean --size?)"},
      {{"--zzzzzzzz"}, {}, {}, "unknown option --zzzzzzzz"},
      {{"-x.glb"}, {}, {}, "unknown option -x.glb"},
      {{"--size"}, {}, {}, "--size needs a value (N)"},
      {{"--quiet=yes"}, {}, {}, "--quiet takes no value"},
      {{"--mode", "medium"}, {}, {}, "--mode takes fast, slow, not 'medium'"},
      {{"--bad\x1b[2J"}, {}, {}, "unknown option --bad?[2J"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "" : row.args[0]);
    const auto parsed = parse(sample(), row.args);
    // A failed parse holds no value, so these rows must not reach the comparisons below.
    if (!row.error.empty()) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), row.error);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    std::vector<std::string> options;
    for (const auto& [option, value] : parsed->options)
      options.push_back(option->name + "=" + value);
    EXPECT_EQ(options, row.options);
    EXPECT_EQ(parsed->operands, row.operands);
  }
}

TEST(CommandLine, HelpListsEveryOptionWithItsValueAndChoices) {
  const std::string help = helpText(sample());
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(help.rfind("Usage: tool [OPTION]... FILE...\n", 0), 0u) << help;
  for (const char* line :
       {"  -h, --help ", "  --size N ", "  --mode MODE ", "One of: fast, slow.", "  2  usage\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    // The difference leaves out the newline itself, so a line may hold 79 characters and still fit
    // a terminal of 80 columns.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
  EXPECT_EQ(versionText(sample()), "tool 1.2.3\n");
  EXPECT_EQ(usageErrorText(sample(), "unknown option --x"),
            "tool: unknown option --x\nTry 'tool --help' for more information.\n");
}

}  // namespace
}  // namespace ombrix::cli
