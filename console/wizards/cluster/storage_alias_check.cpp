/*
 * Decides whether a storage name is free by asking each node's server about the files the storage
 * would occupy and comparing the name with the cached targets and devices. IsStorageAliasUsed
 * walks the nodes in order and stops at the first match or the first server it cannot ask.
 * CheckFileExists sends the single file query and keeps "not there" apart from "could not ask"
 * through `failed`.
 */
#include "console/wizards/cluster/storage_alias_check.h"

#include "console/controller/console_front_controller.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/wizards/cluster/node_parameters.h"
#include "console/wizards/cluster/storage_paths.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"

bool CheckFileExists(const Connection& server, const std::string& path, bool* failed) {
  LVCommandBuilder command("CheckExists");
  command.AddParam("filename", path);
  command.AddParam("pluginname", "FileBrowser");
  command.AddParam("function", "CheckExists");
  CLVResponse reply;
  const int sent =
      LumivaneFacade::SendCommand(server.GetHostID(), &reply, command.GetXml(), LumivaneFacade::kCommandTimeout);
  // Only kResponseFailed is reported as a lost connection; any other unsuccessful send just sets
  // the flag. `failed` is never reset to false here, so the caller has to initialise it.
  if (sent != LumivaneFacade::kResponseOk) {
    if (sent == LumivaneFacade::kResponseFailed) {
      if (ConsoleFrontController* controller = GetFrontController()) {
        controller->OnHostLoseConnection(server.GetHostID(), true, 0);
      }
    }
    if (failed != nullptr) *failed = true;
    return false;
  }
  return reply.IsOK() && EqualsIgnoringCase(reply.GetParam("CheckExists"), "Completed");
}

bool IsStorageAliasUsed(const SharedPtr<Cluster>& cluster, const std::string& alias, bool* failed) {
  if (cluster.Get() == nullptr) return false;
  // The files are probed under the name they would be made with, which leaves the folder
  // neither by a separator nor by "..".
  const std::string name = StorageNameOf(alias);
  for (unsigned i = 0; i < cluster->GetNodeCount(); ++i) {
    const SharedPtr<Connection> node = cluster->GetNode(i);
    if (node.Get() == nullptr) continue;
    const std::string folder = StoragePoolFolder(*node);
    // Without a folder or a usable name there is no path to probe, but the cached lists below are
    // still compared.
    if (!folder.empty() && !name.empty()) {
      // Both the thick and the thin data file are probed, so a name used by one kind is also taken
      // for the other.
      const std::string paths[] = {MakeStorageFilePath(folder, name, "img"), MakeStorageFilePath(folder, name, "spsp"),
                                   MakeStorageHeaderPath(folder, name, "lvdsk"),
                                   MakeStorageFilePath(folder, name, "lvdsk")};
      for (const std::string& path : paths) {
        // A local flag, so that an unreachable server ends the scan even when the caller passed
        // null for `failed`.
        bool unreachable = false;
        if (CheckFileExists(*node, path, &unreachable)) return true;
        if (unreachable) {
          if (failed != nullptr) *failed = true;
          return false;
        }
      }
    }
    // As typed, or as the storage's targets would carry it.
    const auto named = [&](const std::string& text) {
      // The empty test keeps an alias that yields no name from matching a target or device whose
      // own text is empty.
      return EqualsIgnoringCase(alias, text) || (!name.empty() && EqualsIgnoringCase(name, text));
    };
    for (const SharedPtr<Target>& target : *node->GetTargets()) {
      if (named(target->GetAlias()) || named(target->GetName())) return true;
    }
    for (const SharedPtr<Device>& device : *node->GetDevices()) {
      if (named(device->GetParameter("DeviceName"))) return true;
    }
  }
  return false;
}
