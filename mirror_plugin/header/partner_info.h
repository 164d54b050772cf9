// Lv_Partner_Info: one node of a mirrored device as its partner description gives it (the local
// node or a partner): its type, priority, replication settings, the channels through which it is
// reached and the CHAP credentials of its target. A plain value owned by its holder; not safe
// for concurrent change. The credentials and the link secret are secrets: nothing here logs
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ssc {
struct NameValuePair;
}

namespace duplane {

struct PartnerDescriptionRecord;

// Node types.
inline constexpr uint32_t kSynchMirror = 1;
inline constexpr uint32_t kAsyncReplica = 2;
inline constexpr uint32_t kHeartbeatNode = 4;
inline constexpr uint32_t kWitnessNode = 8;

inline constexpr uint32_t kNotSet = 0xFFFFFFFFu;  // an unset priority or replicator
inline constexpr size_t kCredentialSize = 260;

// One channel between the nodes: the local end (address text "0.0.0.0" and port 0 when the
// description does not bind one) and the partner's end with the channel's priority.
struct ChannelAddress {
  char local_address[16] = "0.0.0.0";
  uint32_t local_port = 0;
  char partner_address[16] = {};
  uint16_t partner_port = 0;
  uint16_t priority = 0;
};

// Check bits of Lv_Partner_Info::Valid.
inline constexpr uint32_t kCheckTargetName = 0x1;
inline constexpr uint32_t kCheckNodeType = 0x2;
inline constexpr uint32_t kCheckPriority = 0x8;
inline constexpr uint32_t kCheckSyncChannel = 0x1000;
inline constexpr uint32_t kCheckHeartbeatChannel = 0x2000;
inline constexpr uint32_t kCheckReplicator = 0x4000;
inline constexpr uint32_t kCheckAll = kCheckTargetName | kCheckNodeType | kCheckPriority |
                                      kCheckSyncChannel | kCheckHeartbeatChannel |
                                      kCheckReplicator;

struct Lv_Partner_Info {
  Lv_Partner_Info() = default;
  explicit Lv_Partner_Info(const char* target) : target_name(target != nullptr ? target : "") {}

  uint32_t node_type = kSynchMirror;
  bool snapshot_mapping = true;
  uint64_t node_flags = 0;
  std::string target_name;
  uint32_t replicator = kNotSet;
  std::string journal_storages;
  std::string tasks;
  uint32_t priority = kNotSet;
  std::vector<ChannelAddress> sync_channels;
  std::vector<ChannelAddress> heartbeat_channels;
  uint32_t auth_type = 0;  // 0 none, 1 CHAP, 2 mutual CHAP
  // Zero-filled fields; texts end at their first zero byte, binary values fill them as decoded.
  char chap_login[kCredentialSize] = {};
  char chap_password[kCredentialSize] = {};
  char mchap_name[kCredentialSize] = {};
  char mchap_secret[kCredentialSize] = {};
  uint32_t lun = 0;
  // The secret of the links between the describing node and this partner (64 lower-case
  // hexadecimal digits), one of the pair's own; empty for none. A secret like the credentials.
  std::string link_secret;

  // True when every check in `checks` passes; else false with an error line that names the
  // first failing check. The checks run in the order of their bits.
  bool Valid(uint32_t checks) const;

  // Flattens the description into `*out` (partner_description_record.h), zero-filled first: 0;
  // 87 with `*out` untouched when it is null or a portal list holds more than the record's 16.
  // The local ends of the portals and the LUN are not carried.
  uint32_t Context(PartnerDescriptionRecord* out) const;

  // Field codes of the pairs.
  static constexpr uint32_t kFieldTargetName = 1, kFieldNodeType = 2, kFieldNodeFlags = 4,
                            kFieldPriority = 8, kFieldPartnerIp = 16, kFieldAuthType = 32,
                            kFieldChapLogin = 64, kFieldChapPassword = 128, kFieldMChapName = 256,
                            kFieldMChapSecret = 512, kFieldJournalStorages = 1024,
                            kFieldSnapshotMapping = 2048, kFieldReplicator = 16384,
                            kFieldTasks = 32768, kFieldLun = 65536, kFieldLinkSecret = 131072;

  // The descriptions of every node the pairs name, appended to `out` in ascending node-number
  // order: 0; 87 when the list is empty or a required pair is missing; 13 when a field's text is
  // malformed (then `out` is untouched). Names are matched without regard to case; the later of
  // two pairs of one name wins; a count of 0 reads until a null name.
  static uint32_t Parse(const ssc::NameValuePair* pairs, uint32_t count,
                        std::vector<Lv_Partner_Info>& out);
  // Applies one field's value text ("#p<node>=<value>" items separated by ";") to the nodes of
  // `nodes` (a node named for the first time gets a fresh description): 0; 13 for malformed
  // text; 87 for an unknown field code. An empty text changes nothing.
  static uint32_t ParseField(uint32_t field, const char* text,
                             std::map<uint32_t, Lv_Partner_Info>& nodes);
};

// "None" 0, "CHAP" 1, "MutualChap" 2 (any letter case) into `*type`: 0; 87 for any other text
// (`*type` unchanged).
uint32_t ParseAuthChapType(const char* text, uint32_t* type);

}  // namespace duplane
