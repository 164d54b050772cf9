// Run by the service manager with the service's name, its report pipe as standard output and
// the service's log as standard error.
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/os/option_reader.h"
#include "platform/os/service.h"

int main(int argc, char** argv) {
  std::string name;
  os::OptionReader reader("lumivane-service-host");
  reader.Operand(os::TextValue(&name, "NAME"), "the service to run (the service manager starts the host)");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  // A starter that went away before it read the report must not take the host with it.
  signal(SIGPIPE, SIG_IGN);
  return os::RunServiceHost(name, STDOUT_FILENO);
}
