// CommandLine: a program's options and exit codes written once, as a table. The parser reads
// the table, `--help` prints it, and the man pages and shell completion are checked against
// what it prints. Conventions: long options only (plus `-h`), a value either as the next
// argument or after `=`, `--` ends the options, and a lone `-` is an operand.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace ombrix::cli {

struct Option {
  std::string name;                  // "--size"
  std::string value;                 // what the value stands for ("WxH|N"); empty: no value
  std::vector<std::string> choices;  // the values taken; empty: any text (checked later)
  std::string help;                  // one sentence
  std::string alias;                 // a short spelling ("-h"), or empty
};

struct ExitCode {
  int code;
  std::string meaning;
};

struct Program {
  std::string name;
  std::string version;
  std::string summary;             // one line: what the program does
  std::vector<std::string> usage;  // synopses, each after the program's name
  std::vector<Option> options;
  std::vector<ExitCode> exitCodes;
  std::string footer;  // a closing paragraph of --help (may be empty)
};

// The exit code of a command line that the table refuses.
inline constexpr int kUsageError = 2;

struct Parsed {
  // Options as given, in order (an option given twice appears twice), with their values.
  std::vector<std::pair<const Option*, std::string>> options;
  std::vector<std::string> operands;
  bool has(std::string_view name) const;
  // The last value given for `name`, or nullptr.
  const std::string* last(std::string_view name) const;
};

// Reads `args` (without the program name) against the table. The error is one line without
// the program's name: "unknown option --sise (did you mean --size?)".
Result<Parsed> parse(const Program& program, const std::vector<std::string>& args);

// `--help`: usage, summary, the options with their values and choices, the exit codes.
std::string helpText(const Program& program);
// `--version`: "NAME VERSION".
std::string versionText(const Program& program);
// The two lines a refused command line prints on standard error: the problem, then the hint.
std::string usageErrorText(const Program& program, const std::string& problem);

}  // namespace ombrix::cli
