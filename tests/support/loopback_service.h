// The storage service as a child process of a test, on 127.0.0.1 with its data in a folder of
// the test's: started, waited for until its ready line, with the ports it printed and the
// control password its first start made. One owner thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace test_support {

struct LoopbackServicePorts {
  uint16_t control = 0;  // 0: an ephemeral port
  uint16_t iscsi = 0;
  std::string password;  // the login "root"'s, once started
  std::string address = "127.0.0.1";  // where the service listens
};

// The ports of a service that a test stops and starts again on the same ports: an address of
// this process's loopback block with the standard ports. An ephemeral port of the first start
// is free for anyone once the service stops (another test's listener, any connection's own
// end), so a restart on it can find it taken; the standard ports lie outside the ephemeral
// range and the block is this process's alone.
LoopbackServicePorts RestartablePorts();

// Starts build/bin/lumivane-storage-service in `process` on `data`, listening on the address and
// the control and iSCSI ports `ports` holds (0: ephemeral; the service channel's is always
// ephemeral), with `more` arguments, and waits for its ready line; `ports` then holds the
// ports it printed and the control password. False with `error` naming what failed and what the
// service printed.
bool StartLoopbackService(ChildProcess& process, const std::string& data, LoopbackServicePorts* ports,
                          std::string* error, const std::vector<std::string>& more = {});

}  // namespace test_support
