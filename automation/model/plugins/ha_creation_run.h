// The state of one mirrored-device creation (LVHAPlugin::CreateHADevice): the caller's bag and
// reply, the command view the steps read their values from, the serial identifier shared by the
// nodes, the partners' server objects (logged in until the access rules are sent) and every
// node's target object, and each pair of nodes' link secret (given to both nodes of the pair in
// their headers' descriptions, never logged, wiped with the run). Nodes are numbered 0 (first),
// 1 (second) and 2 (third). Lives on the stack of the creating call; one thread.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/model/servers/lv_host_id.h"
#include "automation/objects/parameters/parameters_object.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class CLVResponse;

namespace lumivanex {

inline constexpr int kNodeCount = 3;
// The refusal of a creation step whose command or partner object could not be made.
inline constexpr char kNoComObject[] = "Failed to initialize com object";

// "firstNode", "secondNode" or "thirdNode" followed by `suffix`.
std::string NodeKey(int node, const char* suffix);

struct HACreationRun {
  HACreationRun(CParameters& bag, CLVResponse& response) : builder(bag), reply(response) {}
  ~HACreationRun();
  HACreationRun(const HACreationRun&) = delete;
  HACreationRun& operator=(const HACreationRun&) = delete;

  // The text of the view's first child element `key`; "" when there is none.
  std::string From(const std::string& key) const { return view.GetChildText(key, ""); }
  std::string FromNode(int node, const char* suffix) const { return From(NodeKey(node, suffix)); }
  // The last node of the device: 1 or, with a third node, 2.
  int LastNode() const { return threeNodes ? 2 : 1; }
  // The `Name` of node `node`'s target object; "" before it exists.
  std::string TargetName(int node) const;
  // The prefix of the names of the rules that mask every node's target ("maskingRulePrefix"):
  // when not empty, each node's target refuses every initiator but the mirror's partners from
  // before the node's device is made, by the partner connection rule and behind it a deny rule
  // for every initiator named the prefix followed by the target's name.
  std::string MaskingRulePrefix() const { return From("maskingRulePrefix"); }
  // The CHAP kind of node `node`, read as a decimal number (0 for anything else).
  long ChapType(int node) const;
  // The identity of partner `node` (1 or 2) as its server object was given it.
  LVHostID PartnerHostID(int node) const;
  // The node's image file child ("firstNodeCreateFile"...); null when not given.
  CParameters* CreateFileChild(int node) const;
  // Records `text` in the reply (status 200, error flag set) and gives LVPlugin::kRefused.
  int Refuse(const std::string& text);
  // The secret of the links between nodes `a` and `b`, made at its first use; empty when the
  // system has no random bytes.
  const std::string& LinkSecret(int a, int b);

  CParameters& builder;
  CLVResponse& reply;
  xml::XmlDocument document;
  xml::XmlElement view;
  bool threeNodes = false;
  std::string serial;
  std::string firstDeviceId;
  std::array<com::Ptr<com::Instance<CLumivaneServer>>, kNodeCount> partners;
  std::array<com::Ptr<ITarget>, kNodeCount> targets;
  // What the creation made on each node so far, for its removal when the creation fails.
  struct Made {
    bool image = false;         // the image file of the node's CreateFile child
    std::string storageDevice;  // the storage device over the image header
    std::string mirrorDevice;   // the node's mirrored device
    std::vector<std::string> rules;  // the ids of the masking's access rules, made before the device
  };
  std::array<Made, kNodeCount> made;
  std::map<std::pair<int, int>, std::string> linkSecrets;  // by pair, the lower node first
};

// The image file, image header and mirror header of a node.
struct HANodeFiles {
  std::string childImage;   // the child's "Vorlanset" ("" without one)
  std::string image;        // the image file the node works on
  std::string childHeader;  // the header command's path: the child's image renamed
  std::string header;       // the storage device's header
  std::string mirrorHeader; // the mirrored device's header
};
HANodeFiles NodeFiles(const HACreationRun& run, int node);

}  // namespace lumivanex
