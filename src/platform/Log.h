// The diagnostic log: developer lines at three levels, written to standard error.
// Lines are never shown to the user. Tests capture them with LogCapture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {
void write(LogLevel level, std::string_view text);
// Lines below `level` are no longer written to standard error (captures still see them): a
// command-line tool whose standard error is its progress report keeps to warnings and errors.
void setStandardErrorLevel(LogLevel level);
inline void info(std::string_view text) {
  write(LogLevel::Info, text);
}
inline void warning(std::string_view text) {
  write(LogLevel::Warning, text);
}
inline void error(std::string_view text) {
  write(LogLevel::Error, text);
}
}  // namespace log

// Collects every line written while it lives (from any thread). Captures nest; the innermost
// one that is alive and the standard-error output both see each line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  std::vector<std::string> texts(LogLevel level) const;
  bool contains(LogLevel level, std::string_view text) const;
  void clear();

 private:
  friend void log::write(LogLevel, std::string_view);
  void add(LogLine line);

  std::vector<LogLine> lines_;
  LogCapture* previous_ = nullptr;
};

}  // namespace ombrix
