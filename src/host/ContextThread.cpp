/*
 * Starts one POSIX thread with the requested stack size and joins it before returning, so the job
 * can live on the caller's stack and the work may capture locals by reference.
 */
#include "host/ContextThread.h"

#include <pthread.h>

#include <string>

namespace ombrix::host {
namespace {

struct Job {
  const std::function<void()>* work;
  std::string name;
};

void* runJob(void* arg) {
  auto* job = static_cast<Job*>(arg);
  // Names are limited to 15 bytes; a longer one is cut rather than refused.
  pthread_setname_np(pthread_self(), job->name.substr(0, 15).c_str());
  (*job->work)();
  return nullptr;
}

}  // namespace

bool runOnContextThread(const char* name, const std::function<void()>& work,
                        std::size_t stackBytes) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  Job job{&work, name};
  pthread_t thread;
  // A stack size the system refuses, such as one below its minimum, skips the creation; the
  // attributes are destroyed either way.
  bool created = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                 pthread_create(&thread, &attr, runJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace ombrix::host
