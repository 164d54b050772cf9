#pragma once

#include <cstdint>
#include <string>

#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "foundation/memory/shared_ptr.h"

class Connection;
class Device;
class Target;
struct WizardAddDeviceSettings;

// The named text parameters with which the replication manager starts the mirror wizard
// "WzHA_SWITCH_PARTNER" for one device: its identity, its local node, its target, its storage
// and every node of it in "#p" chains ("#p<node id>=<value>" joined by ";"). The wizard's
// description reads them by name, so the names and values are the contract with it. Each step
// writes its group of parameters into `settings`, setting a name again replacing its value;
// the flow calls them in its order (ReplicationManagerDialog::RunMirrorWizard). The partners'
// CHAP values go into the chains as the node model holds them and are never logged. Built and
// used on the UI thread for one run; it reads the model copy it is given and changes only the
// local node's host name in it.
class MirrorWizardParameters {
 public:
  MirrorWizardParameters(MirrorWizardNodes& model, const SharedPtr<Device>& device, WizardAddDeviceSettings& settings);
  ~MirrorWizardParameters();

  // Whether the device is a mirrored one (module id "Duplane", case ignored) being given a
  // partner; otherwise it is a plain device being converted.
  bool IsMirrored() const;
  // Finds the connection and the target of the device's "TargetName".
  void FindTarget();
  // The hidden separate-target page, the case of the run and the local node's settings, its
  // host name (completed from the server when the node has none), and the device's identity,
  // target, partner count and priority.
  void SetDeviceParameters();
  // The storage's name, folder and second-level cache mode. False, after the console log line
  // and the error message, for a plain RAM disk whose server the console does not know.
  bool SetStorageNames();
  void SetChannels(const std::string& synchronous, const std::string& asynchronous, const std::string& heartbeat);
  // The storage type and what depends on it.
  void SetStorageType();
  // The CHAP chains, the target name chain, the current node type and the per-partner values.
  void SetNodeChains();
  // The synchronous node count, the priorities and the primary node.
  void SetPriorities(const std::string& nextPriority);
  // The sector sizes and the underlying device's cache.
  void SetSectorSizes();
  // The node lists (each node by the name the console knows it by, NodeKnownAs, with its
  // target), the inquiry parts, the serial and EUI-64 ids, the schedule parameters of a
  // log-structured device, whether an asynchronous replica is possible and the file location.
  void SetNodeListsAndInquiry();
  // The failover strategy, the node counts and the witness rule.
  void SetNodeCounts();

  // What the steps found, for the flow.
  const SharedPtr<Connection>& GetConnection() const { return connection_; }
  const std::string& GetTargetName() const { return targetName_; }

 private:
  void Set(const std::string& name, const std::string& value);
  std::string Local(const std::string& key) const;
  std::string Param(const char* name) const;
  bool IsConnected() const;
  // The mirrored device's storage device in the server's refreshed list; empty when the server
  // is not connected or lists none of that name.
  SharedPtr<Device> UnderlyingDevice() const;
  void SetNameAndFolder(const std::string& path);

  MirrorWizardNodes& model_;
  SharedPtr<Device> device_;
  WizardAddDeviceSettings& settings_;
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  std::string targetName_, targetAlias_, targetId_;
  std::string targetChain_;
  int syncCount_ = 0;
  std::string syncStorageType_;
};

// "My Computer", a "\" and `path` with every ":" removed: a server path as the console's
// browsers write it (D:\journal gives My Computer\D\journal).
std::string JoinServerPath(const std::string& root, const std::string& path);
// Bytes as whole MiB the console's size texts use: (truncate(bytes / 1 MiB x 100) + 1) / 100, so
// 99 per cent of a MiB or more gives 1; exact for every 64-bit size.
uint64_t ScaleSizeToMiB(uint64_t bytes);
