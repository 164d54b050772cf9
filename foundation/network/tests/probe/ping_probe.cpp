// Pings each address given on the command line once and prints "<address> replied|no reply|unknown"
// per line; exits 0 when every address replied. The ICMP echo test runs it in a network namespace
// of its own.
#include <cstdio>

#include "foundation/network/icmp_echo.h"

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const PingOutcome outcome = PingHost(argv[i]);
    const char* text = outcome == PingOutcome::kReplied ? "replied"
                       : outcome == PingOutcome::kNoReply ? "no reply"
                                                          : "unknown";
    std::printf("%s %s\n", argv[i], text);
    failures += outcome != PingOutcome::kReplied;
  }
  return failures == 0 ? 0 : 1;
}
