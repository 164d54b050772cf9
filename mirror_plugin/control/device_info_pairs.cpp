/*
 * Turns one snapshot of a device's state into name and value pairs in the caller's buffer. The
 * device's own pairs come first, then one numbered group per partner, all through a small writer
 * that remembers whether a text was left out. The number of pair slots is fixed before the first
 * text is written, so the slot constants in the header must keep up with the pairs written here. A
 * lack of room is looked at once, after the last pair.
 */
#include "mirror_plugin/control/device_info_pairs.h"

#include <cinttypes>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/answer_pairs.h"

namespace duplane {
namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// Modes other than 1 and 3 are shown as "none", so a mode added to the core would read as no cache
// until it is named here.
const char* CacheModeText(uint32_t mode) {
  if (mode == 1) return "wb";
  if (mode == 3) return "wt";
  return "none";
}

const char* ChapTypeText(uint32_t type) {
  switch (type) {
    case 0: return "None";
    case 1: return "CHAP";
    case 2: return "MutualChap";
    default: return "Unknown";
  }
}

// Joins the channels with ";" and the three fields of each with "$": channel "a" on port 3260 with
// valid 1 and channel "b" on port 3261 with valid 0 give "a$3260$1;b$3261$0". A partner without
// channels gets the word "Empty", not an empty text.
std::string ChannelsText(const std::vector<ChannelInformation>& channels) {
  if (channels.empty()) return "Empty";
  std::string text;
  for (const ChannelInformation& c : channels) {
    if (!text.empty()) text += ";";
    text += c.address + "$" + std::to_string(c.port) + "$" + std::to_string(c.valid);
  }
  return text;
}

// Writes on past a text that does not fit (AddAnswerPair then leaves it out and has no room
// left), so the out-of-room condition is known at the end.
class PairWriter {
 public:
  // Holds a reference, so the cursor must outlive the writer.
  explicit PairWriter(AnswerCursor& cursor) : cursor_(cursor) {}
  // The value goes through "%s" and is never the format itself, so a percent sign in a target name
  // or a path is written as it stands.
  void Text(const char* name, uint32_t k, const std::string& value) {
    Put(AddAnswerPair(cursor_, name, k, "%s", value.c_str()));
  }
  void Unsigned(const char* name, uint32_t k, uint32_t value) {
    Put(AddAnswerPair(cursor_, name, k, "%u", value));
  }
  void Signed(const char* name, uint32_t k, int32_t value) {
    Put(AddAnswerPair(cursor_, name, k, "%d", value));
  }
  // PRIu64 gives the right conversion for uint64_t whatever type the platform defines it as.
  void Long(const char* name, uint32_t k, uint64_t value) {
    Put(AddAnswerPair(cursor_, name, k, "%" PRIu64, value));
  }
  void Flag(const char* name, uint32_t k, bool value) { Text(name, k, YesNo(value)); }
  bool out_of_room() const { return out_of_room_; }

 private:
  // The flag is never set back: one text that did not fit marks the whole answer as too small,
  // even if later calls succeed.
  void Put(bool written) {
    if (!written) out_of_room_ = true;
  }
  AnswerCursor& cursor_;
  bool out_of_room_ = false;
};

// Writes exactly 22 pairs, the value of kPartnerPairSlots; a pair added here needs that constant
// raised with it. `k` counts from 1 and fills the "%u" of the names, so the first partner's target
// is "ha_partner_node1_target_name".
void WritePartner(PairWriter& w, const PartnerInformation& p, uint32_t k) {
  w.Text("ha_partner_node%u_target_name", k, p.target_name);
  w.Unsigned("ha_partner_node%u_priority", k, p.priority);
  w.Signed("ha_partner_node%u_type", k, p.type);
  w.Text("ha_partner_node%u_storage_device_type", k, p.storage_device_type);
  w.Text("ha_partner_node%u_sync_channels", k, ChannelsText(p.sync_channels));
  w.Text("ha_partner_node%u_heartbeat_channels", k, ChannelsText(p.heartbeat_channels));
  w.Unsigned("ha_partner_node%u_is_exist_sync_valid_connection", k, p.sync_valid_connection);
  w.Unsigned("ha_partner_node%u_is_exist_heartbeat_valid_connection", k,
             p.heartbeat_valid_connection);
  w.Unsigned("ha_partner_node%u_sync_status", k, p.sync_status);
  w.Unsigned("ha_partner_node%u_sync_percent", k, p.sync_percent);
  w.Unsigned("ha_partner_node%u_sync_type", k, p.sync_type);
  w.Unsigned("ha_partner_node%u_sync_elapsed_time", k, p.sync_elapsed_time);
  w.Unsigned("ha_partner_node%u_sync_estimated_time", k, p.sync_estimated_time);
  w.Flag("ha_partner_node%u_tracker_frozen", k, p.tracker_frozen);
  w.Text("ha_partner_node%u_tracker_snapshots_storage", k, p.tracker_snapshots_storage);
  w.Long("ha_partner_node%u_tracker_mount_time", k, p.tracker_mount_time);
  w.Text("ha_partner_node%u_tracker_mount_snapshot", k, p.tracker_mount_snapshot);
  w.Text("ha_partner_node%u_auth_chap_type", k, ChapTypeText(p.auth_chap_type));
  w.Text("ha_partner_node%u_auth_chap_login", k, p.auth_chap_login);
  w.Text("ha_partner_node%u_auth_chap_password", k, p.auth_chap_password);
  w.Text("ha_partner_node%u_auth_mutual_chap_name", k, p.auth_mutual_chap_name);
  w.Text("ha_partner_node%u_auth_mutual_chap_secret", k, p.auth_mutual_chap_secret);
}

}  // namespace

ssc::Status WriteDeviceInfoPairs(CHADevice& device, void* area, uint32_t* length) {
  DeviceInformation d;
  // The information is taken once, so the partner count behind the slots, the count pair and the
  // loop below all come from the same list.
  device.GetDeviceInformation(&d);
  // With two partners this is 40 + 22 x 2 = 84 slots. The device's own part writes 39 pairs, so it
  // stays within its 40.
  const uint32_t slots = kDevicePairSlots + kPartnerPairSlots * static_cast<uint32_t>(d.partners.size());
  AnswerCursor cursor = StartAnswer(area, *length, slots);
  PairWriter w(cursor);
  w.Text("ha_serialid_string", 0, d.serial_id);
  w.Unsigned("ha_synch_status", 0, d.sync_status);
  w.Unsigned("ha_synch_percent", 0, d.sync_percent);
  w.Unsigned("ha_synch_type", 0, d.sync_type);
  w.Unsigned("ha_sync_elapsed_time", 0, d.sync_elapsed_time);
  w.Unsigned("ha_sync_estimated_time", 0, d.sync_estimated_time);
  w.Unsigned("ha_priority", 0, d.priority);
  w.Flag("ha_is_node_removed_from_partners", 0, d.node_removed_from_partners);
  w.Flag("ha_is_storage_extend_supported", 0, d.storage_extend_supported);
  w.Flag("ha_is_storage_snapshot_supported", 0, d.storage_snapshot_supported);
  w.Flag("ha_is_storage_device_ready", 0, d.storage_device_ready);
  w.Flag("ha_is_storage_device_readonly", 0, d.storage_device_readonly);
  w.Flag("ha_is_SMISHidden", 0, d.smis_hidden);
  w.Flag("ha_autosynch_enabled", 0, d.autosync_enabled);
  w.Unsigned("ha_wait_on_autosynch", 0, d.wait_on_autosync);
  w.Unsigned("ha_auto_sync_priority", 0, d.auto_sync_priority);
  w.Unsigned("ha_synch_delay", 0, d.sync_delay);
  w.Unsigned("ha_sync_traffic_share", 0, d.sync_traffic_share);
  w.Unsigned("ha_alua_group_node_state", 0, d.alua_group_node_state);
  w.Flag("ha_tracker", 0, d.tracker);
  w.Flag("ha_tracker_frozen", 0, d.tracker_frozen);
  w.Text("ha_tracker_snapshots_storage", 0, d.tracker_snapshots_storage);
  w.Long("ha_tracker_mount_time", 0, d.tracker_mount_time);
  w.Text("ha_tracker_mount_snapshot", 0, d.tracker_mount_snapshot);
  w.Signed("ha_tracker_status", 0, d.tracker_status);
  w.Unsigned("ha_tracker_pending", 0, d.tracker_pending);
  w.Long("ha_tracker_replicated", 0, d.tracker_replicated);
  w.Long("ha_tracker_replicating", 0, d.tracker_replicating);
  w.Long("ha_tracker_scheduled", 0, d.tracker_scheduled);
  w.Signed("ha_node_type", 0, d.node_type);
  // The size is split into two 32-bit halves: 5368709120 bytes (5 GiB) give ImageSizeLow
  // 1073741824 and ImageSizeHigh 1.
  w.Unsigned("ImageSizeLow", 0, static_cast<uint32_t>(d.image_size));
  w.Unsigned("ImageSizeHigh", 0, static_cast<uint32_t>(d.image_size >> 32));
  w.Unsigned("SectorSize", 0, d.sector_size);
  w.Unsigned("PhySectorSize", 0, d.physical_sector_size);
  w.Text("CacheMode", 0, CacheModeText(d.cache_mode));
  w.Signed("CacheSizeMB", 0, d.cache_size_mb);
  w.Signed("CacheBlockExpiryPeriodMS", 0, d.cache_block_expiry_ms);
  w.Unsigned("ha_partner_nodes_count", 0, static_cast<uint32_t>(d.partners.size()));
  w.Unsigned("ha_failover_config_type", 0, d.failover_config_type);
  for (size_t k = 0; k < d.partners.size(); ++k) {
    WritePartner(w, d.partners[k], static_cast<uint32_t>(k + 1));
  }
  // The writer does not add up what the missing texts would have needed, so the length is doubled
  // as an estimate (4096 becomes 8192) and a caller may have to ask again more than once.
  if (w.out_of_room()) {
    *length *= 2;
    return ssc::kStatusBufferTooSmall;
  }
  return ssc::kStatusSuccess;
}

}  // namespace duplane
