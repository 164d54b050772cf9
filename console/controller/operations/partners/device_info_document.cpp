/*
 * Turns the server's device information reply into a plain structure and classifies it by form.
 * ReadDeviceInfoDocument narrows the reply step by step: unreadable, not mirrored, broken, and
 * mirrored only when everything before has passed. The lists of element names drive both the
 * classification and the reading, so a change to them alters which replies are accepted. A defect
 * in the local node rejects the whole reply, while a defect in a partner costs only that partner.
 */
#include "console/controller/operations/partners/device_info_document.h"

#include "console/services/log_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The node's element texts of `names`: each required one must be there (false with its name in
// `missing` otherwise), an optional one is taken when there.
bool ReadElements(const xml::XmlElement& node, const std::vector<std::string>& required,
                  const std::vector<std::string>& optional, DeviceInfoNode& into, std::string& missing) {
  // Presence is what counts: an element that is there but empty passes and is stored as "". On a
  // failure the elements read so far stay in `into`, so callers must drop it.
  for (const std::string& name : required) {
    const xml::XmlElement child = node.GetChild(name);
    if (!child.IsValid()) {
      missing = name;
      return false;
    }
    into.properties[name] = child.GetText();
  }
  for (const std::string& name : optional) {
    const xml::XmlElement child = node.GetChild(name);
    if (child.IsValid()) into.properties[name] = child.GetText();
  }
  return true;
}

std::vector<DeviceInfoChannel> ReadChannels(const xml::XmlElement& node, const char* listName) {
  std::vector<DeviceInfoChannel> channels;
  const xml::XmlElement list = node.GetChild(listName);
  // A missing list means no channels and is no error, unlike a missing required element.
  if (!list.IsValid()) return channels;
  const xml::XmlNodeList items = list.GetChildren("channel");
  for (int i = 0; i < items.GetCount(); ++i) {
    const xml::XmlElement channel = items.GetItem(i);
    if (!channel.IsValid() || channel.IsEmpty()) continue;
    channels.push_back(
        {channel.GetAttribute("ip", ""), channel.GetAttribute("port", ""), channel.GetAttribute("valid", "")});
  }
  return channels;
}

DeviceInfoDocument Broken(const std::string& missing) {
  GetLogManager().LogError(0, "Device information lacks \"%s\": the reply is not used", missing.c_str());
  // Starts from a fresh document, so the half-read local node does not reach the caller.
  DeviceInfoDocument document;
  document.form = DeviceInfoDocument::Form::kBroken;
  document.missing = missing;
  return document;
}

}  // namespace

std::string DeviceInfoNode::Property(const std::string& name) const {
  // An optional element that was missing and one that was empty both give ""; only a lookup in
  // `properties` tells them apart.
  const auto found = properties.find(name);
  return found == properties.end() ? std::string() : found->second;
}

const std::vector<std::string>& LocalNodeRequiredElements() {
  // The order matters for diagnosis: reading stops at the first name not found, and that one is
  // reported.
  static const std::vector<std::string> names = {
      "node_priority", "sync_status", "sync_percent", "sync_type", "sync_elapsed_time", "sync_estimated_time",
      "is_node_removed_from_partners", "is_storage_extend_supported", "is_storage_snapshot_supported",
      "is_SMISHidden", "is_autosync_enabled", "is_wait_on_autosync", "auto_sync_priority", "sync_delay",
      "alua_group_node_state", "host_name", "image_file_path", "storage_device_name", "device_size", "serial_id",
      "cache_mode", "cache_size", "cache_block_expiry_period"};
  return names;
}

const std::vector<std::string>& LocalNodeOptionalElements() {
  static const std::vector<std::string> names = {"node_type", "tracker_snapshots_storage", "journal_storages"};
  return names;
}

const std::vector<std::string>& PartnerNodeRequiredElements() {
  // A name added here makes every partner node without it vanish from the result, so an element
  // that may be absent belongs in the optional list.
  static const std::vector<std::string> names = {
      "host_name", "target_name", "node_priority", "sync_status", "sync_percent", "sync_type", "sync_elapsed_time",
      "sync_estimated_time", "is_exist_sync_valid_connection", "is_exist_heartbeat_valid_connection",
      "auth_chap_type", "auth_chap_login", "auth_chap_password", "auth_mutual_chap_name", "auth_mutual_chap_secret"};
  return names;
}

const std::vector<std::string>& PartnerNodeOptionalElements() {
  static const std::vector<std::string> names = {"node_type", "storage_device_type", "tracker_snapshots_storage"};
  return names;
}

DeviceInfoDocument ReadDeviceInfoDocument(const std::string& replyXml) {
  DeviceInfoDocument document;
  // The form starts as kUnreadable, which is why the early returns here set nothing.
  if (replyXml.empty()) return document;
  xml::XmlDocument parsed;
  parsed.Create();
  if (!parsed.LoadXml(replyXml)) return document;
  const xml::XmlElement response = parsed.GetChild("response");
  if (!response.IsValid()) return document;
  const xml::XmlElement info = response.GetChild("device_info");
  // A service describes a device of another plug-in with that plug-in's own pairs under
  // "device_info": none of a mirror node's elements and no partner list.
  const auto describesNoNode = [&] {
    if (info.GetChild("partner_nodes").IsValid()) return false;
    for (const std::string& name : LocalNodeRequiredElements()) {
      // One known element is enough to count as a mirror node. A "device_info" holding just
      // "host_name" therefore goes on to the reading below and ends as kBroken with
      // "node_priority" missing, not as kNotMirrored.
      if (info.GetChild(name).IsValid()) return false;
    }
    return true;
  };
  // The validity test has to stand first, since the lambda looks for children of `info`.
  if (!info.IsValid() || describesNoNode()) {
    document.form = DeviceInfoDocument::Form::kNotMirrored;
    return document;
  }
  std::string missing;
  if (!ReadElements(info, LocalNodeRequiredElements(), LocalNodeOptionalElements(), document.local, missing)) {
    return Broken(missing);
  }
  const xml::XmlElement partners = info.GetChild("partner_nodes");
  // Only the absence of the list is an error; a list without nodes gives kMirrored with no
  // partners.
  if (!partners.IsValid()) return Broken("partner_nodes");
  const xml::XmlNodeList nodes = partners.GetChildren("node");
  for (int i = 0; i < nodes.GetCount(); ++i) {
    const xml::XmlElement node = nodes.GetItem(i);
    if (!node.IsValid()) continue;
    DeviceInfoNode partner;
    if (!ReadElements(node, PartnerNodeRequiredElements(), PartnerNodeOptionalElements(), partner, missing)) {
      // The number is the node's place in the document, counted from 1. If the second of three
      // nodes lacks "target_name", the log says node 2 and the result holds the first and the
      // third.
      GetLogManager().LogError(0, "Device information: partner node %d lacks \"%s\" and is left out", i + 1,
                               missing.c_str());
      continue;
    }
    partner.syncChannels = ReadChannels(node, "sync_channels");
    partner.heartbeatChannels = ReadChannels(node, "heartbeat_channels");
    document.partners.push_back(std::move(partner));
  }
  document.form = DeviceInfoDocument::Form::kMirrored;
  return document;
}
