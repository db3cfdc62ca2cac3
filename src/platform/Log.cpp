/*
 * Prints each line to standard error if its level reaches the threshold, then hands it to the
 * active capture whatever its level. One mutex guards the threshold, the capture pointer and the
 * captured lines. Captures form a stack through previous_, so they must end in the reverse order
 * of their creation.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace ombrix {
namespace {

// A function-local static, so logging works even from the initialisers of other static objects.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

LogCapture* activeCapture = nullptr;
LogLevel standardErrorLevel = LogLevel::Info;

const char* levelTag(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void log::write(LogLevel level, std::string_view text) {
  std::lock_guard lock(logMutex());
  // The precision bounds the print, because a string_view need not end in NUL.
  if (level >= standardErrorLevel)
    std::fprintf(stderr, "[%s] %.*s\n", levelTag(level), static_cast<int>(text.size()),
                 text.data());
  if (activeCapture) activeCapture->add({level, std::string(text)});
}

void log::setStandardErrorLevel(LogLevel level) {
  std::lock_guard lock(logMutex());
  standardErrorLevel = level;
}

LogCapture::LogCapture() {
  std::lock_guard lock(logMutex());
  previous_ = activeCapture;
  activeCapture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(logMutex());
  activeCapture = previous_;
}

// Takes no lock: write() already holds the mutex, which is not recursive.
void LogCapture::add(LogLine line) {
  lines_.push_back(std::move(line));
}

// Returns a copy, so the caller can walk it while other threads write.
std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(logMutex());
  return lines_;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::lock_guard lock(logMutex());
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(logMutex());
  for (const auto& l : lines_)
    if (l.level == level && l.text == text) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(logMutex());
  lines_.clear();
}

}  // namespace ombrix
