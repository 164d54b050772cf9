// Run by the service manager with the service's name, its report pipe as standard output and
// the service's log as standard error.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/os/service.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumivane-service-host NAME (started by the service manager)\n");
    return 2;
  }
  // A starter that went away before it read the report must not take the host with it.
  signal(SIGPIPE, SIG_IGN);
  return os::RunServiceHost(argv[1], STDOUT_FILENO);
}
