/*
 * Starts programs with posix_spawnp, either left to run on their own or with their standard output
 * collected through a pipe. Both ways build the C argument array with argvOf() and reap the child
 * with waitFor(): launch() on a background thread, run() on the calling one. run() therefore
 * blocks until the output ends and the child has exited.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace ombrix {
namespace {

// The pointers lead into argv's strings, so argv must stay alive and unchanged while the result is
// in use.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// An exit status of 3 gives 3; a child killed by a signal gives -1, as does a failed wait.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool SystemProcessLauncher::launch(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto args = argvOf(argv);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reaped in the background so that a finished helper does not stay a zombie of ours.
  std::thread([pid] { waitFor(pid); }).detach();
  return true;
}

std::optional<ProcessOutput> SystemProcessLauncher::run(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy dup2 makes
  // as standard output lacks the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  auto args = argvOf(argv);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read loop would never see the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return std::nullopt;
  }
  ProcessOutput result;
  char buffer[4096];
  // Reads to the end before waiting: a child blocked on a full pipe would never exit.
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  result.exitCode = waitFor(pid);
  return result;
}

}  // namespace ombrix
