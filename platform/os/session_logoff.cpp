/*
 * Ends the desktop session by running loginctl and waiting for its result, unless a handler is
 * installed. The handler is shared by all threads under one mutex.
 */
#include "platform/os/session_logoff.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

extern char** environ;

namespace os {

namespace {

std::mutex g_handler_lock;
std::function<bool(uint32_t)> g_handler;

}  // namespace

bool LogOffSession(uint32_t reason) {
  {
    std::lock_guard guard(g_handler_lock);
    // Runs with the lock held, so replacing the handler waits until it returns. A handler must
    // call neither function of this file: the mutex is not recursive.
    if (g_handler) return g_handler(reason);
  }
  const char* session = std::getenv("XDG_SESSION_ID");
  if (session == nullptr || *session == '\0') return false;
  // The argument array takes non-const char pointers, hence the local strings.
  std::string program = "loginctl";
  std::string verb = "terminate-session";
  std::string id = session;
  char* arguments[] = {program.data(), verb.data(), id.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "loginctl", nullptr, nullptr, arguments, environ) != 0) return false;
  int status = 0;
  // Waiting also reaps the child; an interrupted wait is repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetLogOffHandler(std::function<bool(uint32_t reason)> handler) {
  std::lock_guard guard(g_handler_lock);
  g_handler = std::move(handler);
}

}  // namespace os
