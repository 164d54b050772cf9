// lumivane-backup-server: the local backup server that the backup client's transport talks to.
//
//   lumivane-backup-server --data DIR [--listen ADDR] [--port N]
//
// It listens on ADDR (127.0.0.1 by default) and port N (0, the default, for an ephemeral one),
// prints "ready port=N" when it accepts connections, and answers each connection's messages on a
// thread of its own (see backup_server.h). SIGTERM or SIGINT ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backup/server/backup_server.h"

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr,
               "lumivane-backup-server: %s\nusage: lumivane-backup-server --data DIR "
               "[--listen ADDR] [--port N]\n",
               problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  BackupServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 >= argc) return Usage(("a value is missing after " + argument).c_str());
    const std::string value = argv[++i];
    if (argument == "--data") {
      options.dataFolder = value;
    } else if (argument == "--listen") {
      options.listenAddress = value;
    } else if (argument == "--port") {
      char* end = nullptr;
      const unsigned long port = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port > 65535)
        return Usage(("not a port: " + value).c_str());
      options.port = static_cast<uint16_t>(port);
    } else {
      return Usage(("unknown option " + argument).c_str());
    }
  }
  if (options.dataFolder.empty()) return Usage("--data is required");

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // the threads it starts inherit the mask

  BackupServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "lumivane-backup-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("ready port=%u\n", server.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
