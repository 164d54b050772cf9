#pragma once

#include <map>
#include <string>
#include <vector>

// The console's one reader of a mirrored device's "GetDeviceInfoInXML" document: the root
// "response" with "device_info", the local node's elements and "partner_nodes" with one "node"
// per partner and its "sync_channels" and "heartbeat_channels". The replication manager's node
// model and the controller's partner operations both start from it. Pure; any thread; any input
// is safe.

// One "channel" element of a node's channel list: its attributes, each empty when absent.
struct DeviceInfoChannel {
  std::string ip;
  std::string port;
  std::string valid;
  bool operator==(const DeviceInfoChannel&) const = default;
};

// One node as the document describes it: the text of each element the reader knows for it, by
// the element's name (an optional element that is missing has no entry), and its channels in
// document order (a channel element with neither attributes nor children is none).
struct DeviceInfoNode {
  std::map<std::string, std::string> properties;
  std::vector<DeviceInfoChannel> syncChannels;
  std::vector<DeviceInfoChannel> heartbeatChannels;
  // The text of `name`, empty when the node has none.
  std::string Property(const std::string& name) const;
};

struct DeviceInfoDocument {
  enum class Form {
    kUnreadable,   // empty, no XML, or no "response" element
    kNotMirrored,  // a "response" without "device_info", or whose "device_info" has no partner
                   // list and none of the local node's elements: a device that is not mirrored yet
    kBroken,       // "device_info" lacks one of its required elements: nothing of it counts
    kMirrored,     // the local node and the partners that carry every required element
  };
  Form form = Form::kUnreadable;
  // kBroken: the element that was missing.
  std::string missing;
  // kMirrored: the local node and the partner nodes in document order.
  DeviceInfoNode local;
  std::vector<DeviceInfoNode> partners;
};

// The elements the reader takes of the local node and of a partner node, the required ones
// first, in the order they are read.
const std::vector<std::string>& LocalNodeRequiredElements();
const std::vector<std::string>& LocalNodeOptionalElements();
const std::vector<std::string>& PartnerNodeRequiredElements();
const std::vector<std::string>& PartnerNodeOptionalElements();

// Reads `replyXml`. A "device_info" that lacks a required element of its own or "partner_nodes"
// is kBroken; a partner "node" that lacks one of its required elements is left out and the
// others keep their order. Each of the two writes a console log line naming the element (never
// a value: the nodes carry the partners' CHAP settings, which stay in memory only).
DeviceInfoDocument ReadDeviceInfoDocument(const std::string& replyXml);
