// lumivane-backup-server: the local backup server that the backup client's transport talks to.
//
//   lumivane-backup-server --data DIR [--listen ADDR] [--port N]
//
// It listens on ADDR (127.0.0.1 by default) and port N (0, the default, for an ephemeral one),
// prints "ready port=N" when it accepts connections, and answers each connection's messages on a
// thread of its own from DIR/inventory (see backup_server.h). SIGUSR1 sends the messages of
// DIR/push to every logged-in connection and prints "pushed N"; SIGTERM or SIGINT ends it.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/backup/server/backup_server.h"
#include "platform/os/option_reader.h"
#include "platform/os/stop_signals.h"

int main(int argc, char** argv) {
  BackupServerOptions options;
  os::OptionReader reader("lumivane-backup-server");
  reader.Option("--data", os::TextValue(&options.dataFolder, "DIR"), "the folder of the server's records").Required();
  reader.Option("--listen", os::Ipv4Value(&options.listenAddress), "the IPv4 address it listens on");
  reader.Option("--port", os::PortValue(&options.port, os::PortZero::kEphemeral),
                "its TCP port, 0 for an ephemeral one");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;

  const os::StopSignals signals({SIGUSR1});  // the threads it starts inherit the mask

  BackupServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "lumivane-backup-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("ready port=%u\n", server.Port());
  std::fflush(stdout);
  siginfo_t signal;
  while ((signal = signals.Wait()).si_signo == SIGUSR1) {
    std::printf("pushed %d\n", server.PushMessages());
    std::fflush(stdout);
  }
  std::fprintf(stderr, "lumivane-backup-server: %s\n", os::StoppingLine(signal).c_str());
  server.Stop();
  return 0;
}
