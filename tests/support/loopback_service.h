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
};

// Starts build/bin/lumivane-storage-service in `process` on `data`, listening on 127.0.0.1 on
// the control and iSCSI ports `ports` holds (0: ephemeral; the service channel's is always
// ephemeral), with `more` arguments, and waits for its ready line; `ports` then holds the
// ports it printed and the control password. False with `error` naming what failed and what the
// service printed.
bool StartLoopbackService(ChildProcess& process, const std::string& data, LoopbackServicePorts* ports,
                          std::string* error, const std::vector<std::string>& more = {});

}  // namespace test_support
