// Pings each address given on the command line once and prints "<address> replied|no reply|unknown"
// per line; exits 0 when every address replied. The ICMP echo test runs it in a network namespace
// of its own.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/network/icmp_echo.h"
#include "platform/os/option_reader.h"

int main(int argc, char** argv) {
  std::vector<std::string> addresses;
  os::OptionReader reader("foundation_network_ping_probe");
  reader.Operand(os::TextListValue(&addresses, "ADDRESS"), "the addresses to ping").Optional();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  int failures = 0;
  for (const std::string& address : addresses) {
    const PingOutcome outcome = PingHost(address);
    const char* text = outcome == PingOutcome::kReplied ? "replied"
                       : outcome == PingOutcome::kNoReply ? "no reply"
                                                          : "unknown";
    std::printf("%s %s\n", address.c_str(), text);
    failures += outcome != PingOutcome::kReplied;
  }
  return failures == 0 ? 0 : 1;
}
