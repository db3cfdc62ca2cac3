// CoalescingWriter: writes values to a KeyValueStore on a background thread so that callers on
// the interface thread never wait for the disk. When several values for a key arrive while a
// write is running, only the newest is written next. flush() (and destruction) waits until the
// newest value of every key is stored.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/KeyValueStore.h"

namespace ombrix {

class CoalescingWriter {
 public:
  // Called on the writer thread after a write failed.
  using FailureHandler = std::function<void(const std::string& key, const std::string& message)>;

  explicit CoalescingWriter(std::shared_ptr<KeyValueStore> store, FailureHandler onFailure = {});
  ~CoalescingWriter();
  CoalescingWriter(const CoalescingWriter&) = delete;
  CoalescingWriter& operator=(const CoalescingWriter&) = delete;

  void submit(std::string key, std::string text);
  void flush();

 private:
  void run();

  std::shared_ptr<KeyValueStore> store_;
  FailureHandler onFailure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::string, std::string> pending_;
  std::map<std::string, std::string> lastWritten_;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ombrix
