// Fakes of the desktop services that start programs, pick files and save files.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Downloads.h"
#include "platform/FileDialog.h"
#include "platform/Process.h"

namespace ombrix {

// Records every command line; answers run() from a table keyed by program name (a program
// without an answer cannot be started).
class FakeProcessLauncher final : public ProcessLauncher {
 public:
  bool launch(const std::vector<std::string>& argv) override {
    launched.push_back(argv);
    return launchSucceeds;
  }
  std::optional<ProcessOutput> run(const std::vector<std::string>& argv) override {
    ran.push_back(argv);
    auto it = answers.find(argv.empty() ? "" : argv[0]);
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }

  bool launchSucceeds = true;
  std::map<std::string, ProcessOutput> answers;
  std::vector<std::vector<std::string>> launched, ran;
};

// Answers each openFiles() with the next prepared pick (empty: cancelled) as the chooser
// `chooser`, and each saveFile() with the next prepared place (nothing: cancelled). With
// Chooser::None it answers that no chooser could be shown.
class FakeFileDialog final : public FileDialog {
 public:
  ChooserAnswer openFiles(const OpenFileOptions& options) override {
    requests.push_back(options);
    if (chooser == Chooser::None) return {};
    if (picks.empty()) return {chooser, {}};
    auto pick = picks.front();
    picks.pop_front();
    return {chooser, pick};
  }
  ChooserAnswer saveFile(const SaveFileOptions& options) override {
    saveRequests.push_back(options);
    if (chooser == Chooser::None) return {};
    if (places.empty() || !places.front()) {
      if (!places.empty()) places.pop_front();
      return {chooser, {}};
    }
    auto place = *places.front();
    places.pop_front();
    return {chooser, {place}};
  }
  Chooser chooser = Chooser::Zenity;
  std::deque<std::vector<std::filesystem::path>> picks;
  std::vector<OpenFileOptions> requests;
  std::deque<std::optional<std::filesystem::path>> places;
  std::vector<SaveFileOptions> saveRequests;
};

// Keeps saved files in memory.
class FakeFileSaver final : public FileSaver {
 public:
  Result<std::filesystem::path> save(std::string_view fileName,
                                     std::span<const std::uint8_t> bytes) override {
    if (failWith) return Result<std::filesystem::path>::failure(*failWith);
    saved.emplace_back(std::string(fileName),
                       std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return std::filesystem::path("/downloads") / std::string(fileName);
  }
  std::optional<std::string> failWith;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> saved;
};

}  // namespace ombrix
