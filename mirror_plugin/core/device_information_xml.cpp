// The device information as the XML answer of the "GetDeviceInfoInXML" request: the root
// "response" with "device_info", its fields in a fixed order and one "node" per partner with
// its channels. The partners' CHAP values are in it for the control client that asked; the
// document is never logged.
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

const char* YesNoText(bool value) { return value ? "yes" : "no"; }

// Modes 1 and 3 have names of their own; every other value, 0 and 2 included, is written as
// "none", so a mode unknown here never makes the answer fail.
const char* CacheModeName(uint32_t mode) {
  if (mode == 1) return "wb";
  if (mode == 3) return "wt";
  return "none";
}

// A type above 2 becomes "Unknown" instead of an error, so the rest of the partner's fields still
// reach the client.
const char* ChapTypeName(uint32_t type) {
  switch (type) {
    case 0:
      return "None";
    case 1:
      return "CHAP";
    case 2:
      return "MutualChap";
    default:
      return "Unknown";
  }
}

// Appends the children of one element; the texts are escaped by the XML layer. An empty text
// gives the element's short empty form.
class ElementWriter {
 public:
  // The writer only borrows the parent, which must outlive it. A failure is remembered and never
  // cleared, so a caller can write a long run of fields and test failed() once at the end.
  explicit ElementWriter(XmlNode* parent) : parent_(parent) {}
  // Gives back the new element so that a caller can hang children under it, or null when it could
  // not be made; the other writers go through here and so share the same failure flag.
  XmlNode* Text(const char* name, const std::string& value) {
    // The element is made without content because xmlNewChild would read an ampersand in its
    // content argument as the start of an entity reference. The text is added below by a call that
    // takes it raw.
    XmlNode* node = xmlNewChild(parent_, nullptr, Name(name), nullptr);
    if (node == nullptr) {
      failed_ = true;
    } else if (!value.empty()) {
      xmlNodeAddContentLen(node, Name(value.c_str()), static_cast<int>(value.size()));
    }
    return node;
  }
  void Number(const char* name, uint64_t value) { Text(name, std::to_string(value)); }
  // Kept apart from Number so that a negative value keeps its sign: -1 is written as "-1", where a
  // conversion to uint64_t would give 18446744073709551615.
  void Signed(const char* name, int32_t value) { Text(name, std::to_string(value)); }
  void Flag(const char* name, bool value) { Text(name, YesNoText(value)); }
  bool failed() const { return failed_; }

 private:
  static const xmlChar* Name(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
  XmlNode* parent_;
  bool failed_ = false;
};

// Accepts a null list and reports it as a failure. An empty vector is a success and leaves the
// list element without children.
bool AddChannels(XmlNode* list, const std::vector<ChannelInformation>& channels) {
  if (list == nullptr) return false;
  for (const ChannelInformation& channel : channels) {
    XmlNode* node =
        xmlNewChild(list, nullptr, reinterpret_cast<const xmlChar*>("channel"), nullptr);
    if (node == nullptr) return false;
    // Held in a named string because the pairs below keep only pointers to the characters, which
    // must stay valid until the attributes are made.
    const std::string port = std::to_string(channel.port);
    // The values become attributes, not child elements: a channel with port 3260 and valid 1 gets
    // port "3260" and valid "yes".
    for (const auto& [name, value] :
         {std::pair{"ip", channel.address.c_str()}, std::pair{"port", port.c_str()},
          std::pair{"valid", YesNoText(channel.valid != 0)}}) {
      if (xmlNewProp(node, reinterpret_cast<const xmlChar*>(name),
                     reinterpret_cast<const xmlChar*>(value)) == nullptr) {
        return false;
      }
    }
  }
  return true;
}

// On false a half-filled "node" may remain under the partners' element, so the caller has to give
// up the whole document.
bool AddPartnerNodeElement(XmlNode* partners, const PartnerInformation& p) {
  XmlNode* node = xmlNewChild(partners, nullptr, reinterpret_cast<const xmlChar*>("node"), nullptr);
  if (node == nullptr) return false;
  ElementWriter w(node);
  w.Text("target_name", p.target_name);
  w.Text("host_name", p.host_name);
  w.Signed("node_type", p.type);
  w.Number("node_priority", p.priority);
  w.Number("sync_status", p.sync_status);
  w.Number("sync_percent", p.sync_percent);
  w.Number("sync_type", p.sync_type);
  w.Number("sync_elapsed_time", p.sync_elapsed_time);
  w.Number("sync_estimated_time", p.sync_estimated_time);
  w.Flag("is_exist_sync_valid_connection", p.sync_valid_connection != 0);
  w.Flag("is_exist_heartbeat_valid_connection", p.heartbeat_valid_connection != 0);
  w.Text("storage_device_type", p.storage_device_type);
  w.Flag("tracker_frozen", p.tracker_frozen);
  w.Number("tracker_mount_time", p.tracker_mount_time);
  w.Text("tracker_mount_snapshot", p.tracker_mount_snapshot);
  w.Text("tracker_snapshots_storage", p.tracker_snapshots_storage);
  w.Text("auth_chap_type", ChapTypeName(p.auth_chap_type));
  w.Text("auth_chap_login", p.auth_chap_login);
  w.Text("auth_chap_password", p.auth_chap_password);
  w.Text("auth_mutual_chap_name", p.auth_mutual_chap_name);
  w.Text("auth_mutual_chap_secret", p.auth_mutual_chap_secret);
  // The empty text makes bare elements; what matters here is the returned pointers, under which
  // the channels are added.
  XmlNode* sync = w.Text("sync_channels", "");
  XmlNode* heartbeat = w.Text("heartbeat_channels", "");
  // The writer's flag is tested first, so the channels are added only when every element above,
  // both lists included, was made.
  return !w.failed() && AddChannels(sync, p.sync_channels) &&
         AddChannels(heartbeat, p.heartbeat_channels);
}

}  // namespace

// On entry *size is the capacity of the buffer. On success it becomes the text's length without
// the terminating zero, and when the buffer is missing or too small, the size needed with it. For
// a text of 5000 characters that is 5000 after success and 5001 after a refusal. The general
// failures leave *size as it was.
uint32_t CHADevice::GetDeviceInformationXML(char* text, uint32_t* size) {
  FunctionTracer trace("CHADevice::GetDeviceInformationXML");
  if (size == nullptr) return os::kErrorGenFailure;
  // Nearly all values below come from this one structure; only the image path and the storage name
  // are read from the device's own members.
  DeviceInformation d;
  GetDeviceInformation(&d);

  XmlDocPtr document(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  XmlNode* root = document != nullptr
                      ? xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("response"))
                      : nullptr;
  // One test covers both failures, since without a document no root is made.
  if (root == nullptr) return os::kErrorGenFailure;
  // From here the root belongs to the document, and so does everything added under it.
  xmlDocSetRootElement(document.get(), root);
  xmlNewProp(root, reinterpret_cast<const xmlChar*>("code"),
             reinterpret_cast<const xmlChar*>("200"));
  xmlNewProp(root, reinterpret_cast<const xmlChar*>("ext_code"),
             reinterpret_cast<const xmlChar*>("0"));
  XmlNode* info =
      xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("device_info"), nullptr);
  if (info == nullptr) return os::kErrorGenFailure;
  ElementWriter w(info);
  w.Signed("node_type", d.node_type);
  w.Number("node_priority", d.priority);
  w.Number("failover_config_type", d.failover_config_type);
  w.Number("sync_status", d.sync_status);
  w.Number("sync_percent", d.sync_percent);
  w.Number("sync_type", d.sync_type);
  w.Number("sync_elapsed_time", d.sync_elapsed_time);
  w.Number("sync_estimated_time", d.sync_estimated_time);
  w.Flag("is_node_removed_from_partners", d.node_removed_from_partners);
  w.Flag("is_storage_extend_supported", d.storage_extend_supported);
  w.Flag("is_storage_snapshot_supported", d.storage_snapshot_supported);
  w.Flag("is_storage_device_ready", d.storage_device_ready);
  w.Flag("is_storage_device_readonly", d.storage_device_readonly);
  w.Flag("is_SMISHidden", d.smis_hidden);
  w.Flag("is_autosync_enabled", d.autosync_enabled);
  w.Flag("is_wait_on_autosync", d.wait_on_autosync != 0);
  w.Number("auto_sync_priority", d.auto_sync_priority);
  w.Number("sync_delay", d.sync_delay);
  w.Number("sync_traffic_share", d.sync_traffic_share);
  w.Number("alua_group_node_state", d.alua_group_node_state);
  w.Text("host_name", d.host_name);
  w.Text("image_file_path", image_path_);
  w.Text("storage_device_name", storage_name_);
  w.Number("device_size", d.image_size);
  w.Number("storage_logical_sector_size", d.sector_size);
  w.Number("storage_physical_sector_size", d.physical_sector_size);
  w.Text("serial_id", d.serial_id);
  w.Text("cache_mode", CacheModeName(d.cache_mode));
  // The casts limit the two cache numbers to 32 bits before Number widens them to 64.
  w.Number("cache_size", static_cast<uint32_t>(d.cache_size_mb));
  w.Number("cache_block_expiry_period", static_cast<uint32_t>(d.cache_block_expiry_ms));
  w.Flag("tracker_frozen", d.tracker_frozen);
  w.Number("tracker_mount_time", d.tracker_mount_time);
  w.Text("tracker_mount_snapshot", d.tracker_mount_snapshot);
  w.Text("tracker_snapshots_storage", d.tracker_snapshots_storage);
  // Written even when the device has no partners, so the client then finds an empty element and
  // not a missing one.
  XmlNode* partners = w.Text("partner_nodes", "");
  // Tested before the loop because a failed element may be this very "partner_nodes", which would
  // leave the pointer null.
  if (w.failed()) return os::kErrorGenFailure;
  for (const PartnerInformation& partner : d.partners) {
    if (!AddPartnerNodeElement(partners, partner)) return os::kErrorGenFailure;
  }
  const std::string xml = SerializeXmlDocument(document.get());
  // A document with a root never serialises to nothing, so an empty string can stand for a failed
  // dump.
  if (xml.empty()) {
    LogAlways("%s: Unable to dump the XML responce document.",
              "CHADevice::GetDeviceInformationXML");
    return os::kErrorGenFailure;
  }
  // Counted in 64 bits, so that adding the terminator cannot wrap before the comparison with the
  // 32-bit capacity.
  const uint64_t needed = xml.size() + 1;
  // A null buffer is a plain question for the size, whatever *size holds.
  if (text == nullptr || needed > *size) {
    *size = static_cast<uint32_t>(needed);
    // The next call builds the document anew from the state of that moment. It may have grown
    // meanwhile, so a caller should be ready to be refused more than once.
    return os::kErrorInsufficientBuffer;
  }
  // Copies the terminating zero too, as it is counted in the needed size.
  std::memcpy(text, xml.c_str(), needed);
  *size = static_cast<uint32_t>(xml.size());
  return os::kErrorSuccess;
}

}  // namespace duplane
