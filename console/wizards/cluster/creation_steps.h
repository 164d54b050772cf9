#pragma once

#include <string>
#include <vector>

#include "console/wizards/cluster/node_description.h"
#include "foundation/memory/shared_ptr.h"

class CLVResponse;
class Connection;
class ICreateClusteredStorageController;
class IClusterCreationUi;
class LVCommandBuilder;

// The steps that build a clustered storage on its servers, each one control command (or one
// access rule) to one node, with its parameters from the node's record. A step that fails
// has shown why (or the console has reported the lost connection) and answers false; nothing
// a step made is removed when a later one fails. On the creation's worker thread, one step at
// a time; the UI thread is reached through `ui`.
class ClusterCreationSteps {
 public:
  // The synchronisation is asked for at most this many times, this far apart (current clock).
  static constexpr int kSynchronizationAttempts = 30;
  static constexpr uint32_t kSynchronizationPauseMs = 1000;

  ClusterCreationSteps(NodeDescriptionMap& nodes, ICreateClusteredStorageController& controller,
                       IClusterCreationUi& ui);

  // The node's record, or null once "Unexpected error occurred. nodeDescription == null" has
  // been shown.
  SharedPtr<NodeDescription> Record(const Connection& node);

  // Storage file, header and device (thick or thin), mirrored-device header and device (which
  // makes the node's target), the target defined as clustered, and the partner-connection
  // rule; then the node's target among the results.
  bool CreateNodeStorage(const SharedPtr<Connection>& node);
  // Nodes 0 and 1 built, then node 1 synchronised from node 0.
  bool CreateFirstTwoNodes(const std::vector<SharedPtr<Connection>>& servers);
  // Node 0 takes the third node as its partner.
  bool AddPartner(const SharedPtr<Connection>& node);
  // The node's device takes `secret` as the one of its links with the partner of target
  // `partnerTarget` (the third node, whose header has it from its creation).
  bool PairWith(const SharedPtr<Connection>& node, const std::string& partnerTarget, const std::string& secret);
  // The node's rule "<alias> partner connection" allows its partners' targets on its target,
  // in place of any rule of that name.
  bool AddPartnerConnectionRule(const SharedPtr<Connection>& node);
  // The node's device is filled from `source`'s: the source is asked to synchronise its
  // partners from itself (a node asked to fill itself from a partner does not come into step).
  // A source that is not ready after every attempt gets a warning and the run goes on.
  bool StartSynchronization(const SharedPtr<Connection>& node, const SharedPtr<Connection>& source);

  // Whether a command that creates something was sent to a server in this run.
  bool HasCreatedAnything() const { return createdAnything_; }

 private:
  // One command step: the text its failure shows before the reply's description.
  struct Step {
    std::string progress;
    std::string failure;
  };
  bool SendStepCommand(const Connection& node, const LVCommandBuilder& command, const std::string& progress,
                       CLVResponse& reply);
  // Sends the command and judges the reply (OK and succeeded); a refusal shows the failure
  // text followed by the reply's description.
  bool RunStep(const Connection& node, const LVCommandBuilder& command, const Step& step, CLVResponse& reply);
  std::string Format(const char* pattern, const Connection& node) const;

  bool CreateThickImage(const Connection& node, NodeDescription& record);
  bool CreateThickHeader(const Connection& node, NodeDescription& record);
  bool AddStorageDevice(const Connection& node, NodeDescription& record, const Step& step);
  bool CheckStorageCacheMemory(const Connection& node, NodeDescription& record);
  bool CreateThinStorage(const Connection& node, NodeDescription& record);
  bool CreateThinHeader(const Connection& node, NodeDescription& record);
  bool PrepareMirroredDevice(const Connection& node, NodeDescription& record);
  bool CreateMirroredDevice(const Connection& node, NodeDescription& record);
  bool AddClusteredTarget(const Connection& node, NodeDescription& record);

  NodeDescriptionMap& nodes_;
  ICreateClusteredStorageController& controller_;
  IClusterCreationUi& ui_;
  bool createdAnything_ = false;
};
