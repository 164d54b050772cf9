/*
 * Starts the storage service as a child and turns its ready line and password file into the ports
 * and login a test connects with. The ports struct is both input and output: the requested values
 * become arguments, then the printed ones replace them.
 */
#include "tests/support/loopback_service.h"

#include <fstream>

#include "tests/support/loopback_block.h"
#include "tests/support/storage_nodes.h"

namespace test_support {
namespace {

constexpr uint32_t kReadyTimeoutMs = 60000;
// The node of the block a restartable service takes: clear of the groups of nodes, which
// number theirs from 1, and of the block's silent address.
constexpr size_t kRestartableNode = 100;

// For key "control=", a line holding "control=3261 iscsi=3260" gives 3261, since stoul stops at
// the space; a line without the key gives 0.
uint16_t PortAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? 0 : static_cast<uint16_t>(std::stoul(line.substr(at + key.size())));
}

}  // namespace

LoopbackServicePorts RestartablePorts() {
  LoopbackServicePorts ports;
  ports.address = LoopbackBlock::Address(kRestartableNode);
  ports.control = StorageNodes::kControlPort;
  ports.iscsi = StorageNodes::kIscsiPort;
  return ports;
}

bool StartLoopbackService(ChildProcess& process, const std::string& data, LoopbackServicePorts* ports,
                          std::string* error, const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"--data", data, "--listen", ports->address, "--control-port",
                                        std::to_string(ports->control), "--service-port", "0", "--iscsi-port",
                                        std::to_string(ports->iscsi)};
  arguments.insert(arguments.end(), more.begin(), more.end());
  if (!process.Start(ProgramFolder() + "/lumivane-storage-service", arguments, error)) return false;
  const auto ready = process.WaitForLine("ready ", kReadyTimeoutMs);
  if (!ready) {
    *error = "the storage service did not get ready:\n" + process.output();
    return false;
  }
  // A requested 0 becomes the port really taken here, so passing the same struct to a later start
  // asks for that port again.
  ports->control = PortAfter(*ready, "control=");
  ports->iscsi = PortAfter(*ready, "iscsi=");
  // Read only after the ready line, because a first start makes the password itself.
  std::ifstream file(data + "/control_password");
  std::getline(file, ports->password);
  if (ports->password.empty()) {
    *error = "the storage service made no control password in " + data;
    return false;
  }
  return true;
}

}  // namespace test_support
