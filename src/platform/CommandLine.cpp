/*
 * Turns an argument list into options and operands by looking each one up in the program's table,
 * and prints help, version and error texts from that same table. parse() stops at the first
 * problem and returns it as one line, with a near spelling suggested for an unknown option. The
 * helpers at the top do the lookup, the spelling distance, the joining of words, and the line
 * wrapping that helpText() relies on for its columns.
 */
#include "platform/CommandLine.h"

#include <algorithm>
#include <sstream>

namespace ombrix::cli {

namespace {

const Option* find(const Program& program, std::string_view name) {
  for (const Option& o : program.options)
    if (o.name == name || (!o.alias.empty() && o.alias == name)) return &o;
  return nullptr;
}

// Edit distance, for the "did you mean" hint; names are short.
std::size_t distance(std::string_view a, std::string_view b) {
  // A single row of the edit table is kept: after pass i, row[j] is the distance between the first
  // i characters of `a` and the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is saved before it is overwritten, as the next column needs it as its
      // diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string closest(const Program& program, std::string_view name) {
  std::string best;
  std::size_t bestDistance = 3;  // more than two edits away is no typing slip
  for (const Option& o : program.options) {
    const std::size_t d = distance(name, o.name);
    // The strict comparison lets the option listed first win a tie. "--sise" is one edit from
    // "--size", so it is suggested; aliases are not compared.
    if (d < bestDistance) {
      bestDistance = d;
      best = o.name;
    }
  }
  return best;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += separator;
    out += words[i];
  }
  return out;
}

// Printable form of an argument in an error line (a control character would garble the
// terminal).
std::string shown(std::string_view text) {
  std::string out;
  // The bytes are read as unsigned, so those from 0x80 up, as in UTF-8 text, are not mistaken for
  // control characters. The limit of 80 counts bytes.
  for (unsigned char c : text.substr(0, 80)) out += c < 0x20 || c == 0x7f ? '?' : char(c);
  if (text.size() > 80) out += "...";
  return out;
}

// `text` in lines of at most `width` columns, each after `indent` spaces except the first,
// which continues a line already `firstColumn` wide.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t firstColumn,
                    std::size_t width = 79) {
  std::string out;
  std::size_t column = firstColumn;
  std::size_t start = 0;
  bool lineStart = true;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the space before the word. At column 70 a word of 8 just fits in 79, while one of 9
    // moves to the next line. A word wider than the line is not split.
    if (!lineStart && column + 1 + word.size() > width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
    start = end + 1;
  }
  return out;
}

}  // namespace

bool Parsed::has(std::string_view name) const {
  // Compares the table's name, not the spelling typed, so an option given by its alias is found
  // under its full name.
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first->name == name; });
}

const std::string* Parsed::last(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first->name == name) return &it->second;
  return nullptr;
}

Result<Parsed> parse(const Program& program, const std::vector<std::string>& args) {
  Parsed out;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" are both shorter than two characters and so count as
    // operands.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only a long option is split, and at its first equals sign: "--a=b=c" gives the name "--a"
    // and the value "b=c". Without one, npos makes substr() return the whole argument.
    const std::size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, equals);
    const Option* option = find(program, name);
    if (!option) {
      std::string problem = "unknown option " + shown(name);
      if (const std::string near = closest(program, name); !near.empty())
        problem += " (did you mean " + near + "?)";
      return Error{problem};
    }
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) return Error{option->name + " takes no value"};
    } else if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as it stands, even when it starts with a dash or is "--".
      value = args[++i];
    } else {
      return Error{option->name + " needs a value (" + option->value + ")"};
    }
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end())
      return Error{option->name + " takes " + joined(option->choices, ", ") + ", not '" +
                   shown(value) + "'"};
    // The stored pointer refers into program.options, so the Program must outlive the result and
    // its options must not be changed meanwhile.
    out.options.emplace_back(option, std::move(value));
  }
  return out;
}

std::string helpText(const Program& program) {
  std::ostringstream out;
  // Seven spaces match the width of "Usage: ", which lines up the further synopses.
  for (std::size_t i = 0; i < program.usage.size(); ++i)
    out << (i ? "       " : "Usage: ") << program.name << ' ' << program.usage[i] << '\n';
  out << '\n' << wrapped(program.summary, 0, 0) << "\n\nOptions:\n";
  for (const Option& o : program.options) {
    std::string head = o.alias.empty() ? o.name : o.alias + ", " + o.name;
    if (!o.value.empty()) head += ' ' + o.value;
    out << "  " << head;
    // Two spaces and 26 columns of head put the help text at column 28. A head of 26 or more gets
    // its own line, so at least one space always separates the two.
    if (head.size() < 26)
      out << std::string(26 - head.size(), ' ');
    else
      out << "\n" << std::string(28, ' ');
    std::string help = o.help;
    // Choices the value's name does not spell out already.
    if (!o.choices.empty() && o.value != joined(o.choices, "|"))
      help += " One of: " + joined(o.choices, ", ") + ".";
    out << wrapped(help, 28, 28) << '\n';
  }
  // The indent of 5 below is two spaces, a one-digit code and two more spaces.
  out << "\nExit status:\n";
  for (const ExitCode& e : program.exitCodes)
    out << "  " << e.code << "  " << wrapped(e.meaning, 5, 5) << '\n';
  if (!program.footer.empty()) out << '\n' << wrapped(program.footer, 0, 0) << '\n';
  return out.str();
}

std::string versionText(const Program& program) {
  return program.name + ' ' + program.version + '\n';
}

std::string usageErrorText(const Program& program, const std::string& problem) {
  return program.name + ": " + problem + "\nTry '" + program.name +
         " --help' for more information.\n";
}

}  // namespace ombrix::cli
