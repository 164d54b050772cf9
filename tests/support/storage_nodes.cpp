#include "tests/support/storage_nodes.h"

#include <signal.h>

#include <cstdlib>

#include "platform/os/file_system.h"

namespace test_support {
namespace {

// The number after "<key>=" in a line, or 0.
uint16_t PortIn(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  if (at == std::string::npos) return 0;
  return uint16_t(std::strtoul(line.c_str() + at + key.size() + 1, nullptr, 10));
}

std::string WordAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 1;
  return line.substr(start, line.find(' ', start) - start);
}

}  // namespace

std::string StorageNodes::DaemonPath() { return ProgramFolder() + "/lumivane-storage-service"; }

std::string StorageNodes::AddressOf(size_t n) { return LoopbackBlock::Address(n); }

StorageNodes::StorageNodes(size_t count, NodeOptions options, std::vector<NodePlacement> placements)
    : options_(std::move(options)) {
  for (size_t n = 1; n <= count; ++n) {
    auto node = std::make_unique<StorageNode>();
    if (n <= placements.size()) {
      const NodePlacement& placement = placements[n - 1];
      node->address = placement.address;
      node->listen_address = placement.listen_address;
      node->sync_address = placement.sync_address;
      node->heartbeat_address = placement.heartbeat_address;
      node->launcher = placement.launcher;
    } else {
      node->address = AddressOf(n);
      node->listen_address = node->sync_address = node->heartbeat_address = node->address;
    }
    node->data_folder = root_.Path("node" + std::to_string(n));
    os::MakeFolders(node->data_folder);
    nodes_.push_back(std::move(node));
  }
}

StorageNodes::~StorageNodes() {
  for (auto& node : nodes_) {
    if (node->process.IsRunning()) node->process.Stop(SIGKILL);
  }
}

bool StorageNodes::StartAll(std::string* error) {
  for (size_t n = 1; n <= count(); ++n) {
    if (!Start(n, error)) return false;
  }
  return true;
}

bool StorageNodes::Start(size_t n, std::string* error) {
  StorageNode& started = node(n);
  std::vector<std::string> arguments = {"--data",         started.data_folder,
                                        "--listen",       started.listen_address,
                                        "--control-port", std::to_string(kControlPort),
                                        "--service-port", std::to_string(kServicePort),
                                        "--iscsi-port",   std::to_string(kIscsiPort),
                                        // The system-log rules a test adds never reach the machine's log.
                                        "--system-log",   started.data_folder + "/system-log.sock"};
  if (options_.demo_image_mib) {
    arguments.push_back("--demo-image");
    arguments.push_back(std::to_string(*options_.demo_image_mib));
  }
  arguments.insert(arguments.end(), options_.extra_arguments.begin(), options_.extra_arguments.end());
  const std::string what = "storage node " + std::to_string(n) + " on " + started.address;
  std::string program = DaemonPath();
  if (!started.launcher.empty()) {
    arguments.insert(arguments.begin(), program);
    arguments.insert(arguments.begin(), started.launcher.begin() + 1, started.launcher.end());
    program = started.launcher.front();
  }
  if (!started.process.Start(program, arguments, error)) {
    *error = what + ": " + *error;
    return false;
  }
  const auto ready = started.process.WaitForLine("ready ", options_.ready_timeout_ms);
  if (!ready) {
    started.process.Stop(SIGKILL);
    *error = what + " did not get ready; it printed: " + started.process.output();
    return false;
  }
  started.control_port = PortIn(*ready, "control");
  started.service_port = PortIn(*ready, "service");
  started.iscsi_port = PortIn(*ready, "iscsi");
  if (options_.demo_image_mib) {
    const auto demo = started.process.WaitForLine("demo ", options_.ready_timeout_ms);
    if (!demo) {
      started.process.Stop(SIGKILL);
      *error = what + " named no demo target; it printed: " + started.process.output();
      return false;
    }
    started.demo_target = WordAfter(*demo, "target");
  }
  return true;
}

void StorageNodes::Kill(size_t n) { node(n).process.Stop(SIGKILL); }

int StorageNodes::Stop(size_t n) { return node(n).process.Stop(SIGTERM); }

bool StorageNodes::Restart(size_t n, std::string* error) {
  Kill(n);
  return Start(n, error);
}

}  // namespace test_support
