#pragma once

// Tests that run a whole storage node in their own process share its set-up here, and tests
// that start the daemon as a child read its generated password here too. Header-only: the
// build tree's folder comes from build_tree_paths.h.
#include <string>

#include "build_tree_paths.h"
#include "platform/os/error.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/node/storage_node.h"

namespace storage_service::testing {

// A node on 127.0.0.1 with every listener on an ephemeral port, an 8 MiB demo disk and the
// device plug-ins of the build tree, keeping its state in `data_folder`.
inline NodeSettings LoopbackNodeSettings(const std::string& data_folder) {
  NodeSettings settings;
  settings.data_folder = data_folder;
  settings.listen_address = "127.0.0.1";
  settings.iscsi_port = 0;
  settings.control_port = 0;
  settings.service_port = 0;
  settings.demo_image_mib = 8;
  settings.plugin_folder = std::string(LUMIVANE_BINARY_DIR "/lib");
  // The system-log rules a test adds never reach the machine's log.
  settings.system_log_socket = data_folder + "/system-log.sock";
  return settings;
}

// The password the node generated for its default login at first start, without the line end;
// empty when the node has written none.
inline std::string ReadControlPassword(const std::string& data_folder) {
  std::string password;
  if (control::ReadFileBytes(data_folder + "/control_password", 0, 4096, &password) !=
      os::kErrorSuccess) {
    return {};
  }
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  return password;
}

}  // namespace storage_service::testing
