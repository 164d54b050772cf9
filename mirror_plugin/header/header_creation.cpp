/*
 * Creates the header of a mirrored device, from name/value pairs or from an area at the start of a
 * disk image, and adds partners to a header that is already loaded. Both ways of creating end in
 * create_i, which fills a document in memory and saves it once. They hand it the same list of
 * descriptions, where the first is the local node and the rest are its partners. For an image,
 * create_header also rewrites the area and puts the old bytes back if create_i fails.
 */
#include "mirror_plugin/header/header_creation.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/header/creation_parameters.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/image_header_area.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/header/named_file.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/plugin_utilities.h"
#include "mirror_plugin/header/snapshots_storage.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/request_number.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

constexpr char kCreateHeader[] = "HAUtility::create_header";
constexpr char kAddPartner[] = "HAUtility::add_partner";
constexpr uint32_t kInvalid = os::kErrorInvalidData;  // 13

// The values here stand for what a request leaves out. create_header reads all but shut from its
// pairs; create_header_from_image takes offset, auto_sync, shut, sync_delay and sessions from the
// image and keeps the other two defaults.
struct NodeSettings {
  uint32_t offset = 0;
  bool auto_sync = false;
  bool shut = false;
  uint32_t sync_delay = 50;
  uint32_t traffic_share = 50;
  uint32_t sessions = 4;
  uint32_t failover = 0;
};

bool HeaderExists(const char* path) {
  const os::HostPath host = os::ToHostPath(path);
  os::FileInfo info;
  return host && os::QueryFileInfo(host.path, &info) == os::kErrorSuccess;
}

// Writes the local node's settings as its element and parameters (all deferred).
bool SetLocalNode(HeaderNodeRef& node, const NodeSettings& settings,
                  const Lv_Partner_Info& first) {
  // The chain stops at the first write that fails, and create_i then returns without saving.
  // sync_status is 0 for a synchronous mirror and 1 for other node types.
  return node.SetShut(settings.shut) == 0 && node.SetNodeFlags(first.node_flags) == 0 &&
         node.GetOrAddChild("type").SetNumber(first.node_type) == 0 &&
         node.GetOrAddChild("priority").SetNumber(first.priority) == 0 &&
         node.GetOrAddChild("auto_sync").SetFlag(settings.auto_sync) == 0 &&
         node.GetOrAddChild("sync_status").SetCount(first.node_type != kSynchMirror ? 1 : 0) ==
             0 &&
         node.GetOrAddChild("sync_delay").SetNumber(settings.sync_delay) == 0 &&
         node.GetOrAddChild("sync_traffic_share").SetNumber(settings.traffic_share) == 0 &&
         node.GetOrAddChild("failover_conf").SetNumber(settings.failover) == 0 &&
         node.GetOrAddChild("last_sync_snap_id").SetCount(0) == 0;
}

// Builds and saves the new header. Nothing is written before the final save, so a failure
// leaves whatever the path held before untouched.
uint32_t create_i(const char* header_path, const NodeSettings& settings,
                  std::vector<Lv_Partner_Info>& descriptions, const ssc::NameValuePair* pairs,
                  uint32_t count) {
  HeaderDocument document;
  // The first description is read below without a further check, so an empty list has to end here.
  if (descriptions.empty() || document.CreateFromParameters(header_path, pairs, count) != 0) {
    LogAlways("%s: Unable to create the \"%s\" header", __func__, header_path);
    return os::kErrorFunctionFailed;
  }
  const Lv_Partner_Info& first = descriptions[0];
  HeaderNodeRef node = document.GetNamedNode(kLocalNodeName, true);
  HeaderNodeRef journal;
  // If no snapshots storage was asked for, journal stays empty: a replica's mapping then uses the
  // node's first storage, and partners are given null.
  if (!first.journal_storages.empty()) {
    std::string resolved;
    if (const uint32_t checked =
            CheckSnapshotsStorage(__func__, first.journal_storages.c_str(), &resolved)) {
      return checked;
    }
    journal = document.AddSystemStorage(GetStorageKind(resolved.c_str()), resolved.c_str(), 0, 0,
                                        0, true);
  }
  if (node.empty() || (!first.journal_storages.empty() && journal.empty())) {
    LogAlways("%s: Unable to create the \"%s\" header (Failed to add the \"%s\" snapshots storage.",
              __func__, header_path, first.journal_storages.c_str());
    return os::kErrorFunctionFailed;
  }
  if (!SetLocalNode(node, settings, first)) return os::kErrorFunctionFailed;
  if (first.node_type == kAsyncReplica || first.node_type == kSynchMirror) {
    HeaderNodeRef underlying = node.GetFirstNodeStorage();
    if (first.node_type == kAsyncReplica &&
        document.AddReplicaMapping(node, journal.empty() ? &underlying : &journal,
                                   first.replicator, first.snapshot_mapping) != 0) {
      return os::kErrorFunctionFailed;
    }
    // For an image, the offset is the size of the header area at its start, so the storage begins
    // behind that area.
    if (settings.offset != 0 && underlying.SetOffset(settings.offset) != 0) return os::kErrorFunctionFailed;
  }
  // A mirror made with link secrets is no older mirror: a partner given none here (a node joins
  // a running mirror, and the administrator pairs it with the partners the creation did not
  // reach) must prove one all the same, its sessions refused until then.
  const bool with_secrets = std::any_of(descriptions.begin() + 1, descriptions.end(),
                                        [](const Lv_Partner_Info& d) { return !d.link_secret.empty(); });
  for (size_t i = 1; i < descriptions.size(); ++i) {
    // The mark and the secret are set by the partner's target name, so the partner node is added
    // before them.
    if (document.AddPartnerNode(settings.sessions, descriptions[i],
                                journal.empty() ? nullptr : &journal, true) != 0) {
      return os::kErrorFunctionFailed;
    }
    // With two partners of which only the first has a secret, both are marked here but only the
    // first gets a secret written below. With no secrets at all, neither is marked.
    if (with_secrets && MarkPartnerMustProveLinkDeferred(document, descriptions[i].target_name) != 0) {
      return os::kErrorFunctionFailed;
    }
    // The pair's secret, as the administrator gave it to both nodes of the pair; a partner given
    // none is told apart by its name until the administrator pairs the two.
    if (!descriptions[i].link_secret.empty() &&
        WriteLinkSecretDeferred(document, descriptions[i].target_name, descriptions[i].link_secret) != 0) {
      LogAlways("%s: Unable to create the \"%s\" header: the secret of the links with %s cannot be "
                "sealed (errno %d).",
                __func__, header_path, descriptions[i].target_name.c_str(), errno);
      return os::kErrorFunctionFailed;
    }
  }
  if (!first.tasks.empty()) {
    HeaderNodeRef service = document.GetStorageByLun(0, true).GetReplication();
    if (service.empty() || service.ParseTaskList(first.tasks.c_str()) != 0) return os::kErrorFunctionFailed;
  }
  return document.Save() == 0 ? 0 : os::kErrorFunctionFailed;
}

// The image's start as it was before its header area is rewritten, to put back when the
// header cannot be made.
class ImageStart {
 public:
  // Takes the larger of the two area sizes, since growing and shrinking both change bytes: going
  // from 4096 to 8192, or the reverse, keeps 8192 bytes.
  uint32_t Save(os::File* image, uint32_t new_size) {
    const uint32_t old_size = TaggedHeader_GetSize(image);
    bytes_.assign(std::max(old_size, new_size), '\0');
    size_t done = 0;
    return image->ReadAt(0, bytes_.data(), bytes_.size(), &done);
  }
  void Restore(os::File* image) const { image->WriteAt(0, bytes_.data(), bytes_.size()); }

 private:
  std::string bytes_;
};

}  // namespace

uint32_t HAUtility::create_header(const char* header_path, const ssc::NameValuePair* pairs,
                                  uint32_t count) {
  NodeSettings settings;
  bool has_file = false, has_size = false, unreadable = false;
  std::vector<ssc::NameValuePair> list;
  // With a count of 0 the list ends at the first null name; otherwise the count or a null name
  // ends it, whichever comes first. Null pairs leave file and size unset, which fails below.
  for (uint32_t i = 0; pairs != nullptr && (count == 0 || i < count); ++i) {
    if (pairs[i].name == nullptr) break;
    list.push_back(pairs[i]);
    const char* name = pairs[i].name;
    const char* value = pairs[i].value != nullptr ? pairs[i].value : "";
    // Names match without regard to case, and of two pairs with one name the last wins. A bad
    // value is only noted, so that the other bad ones are logged too before the request is
    // refused.
    const auto read = [&](const char* key, uint32_t* out) {
      if (strcasecmp(name, key) != 0) return;
      if (const std::optional<uint32_t> number = ReadRequestNumberAs<uint32_t>(value)) {
        *out = *number;
      } else {
        LogAlways("%s: The value '%.40s' of '%s' is no number that the field takes.",
                  kCreateHeader, value, key);
        unreadable = true;
      }
    };
    // read leaves flag alone for pairs of another name, so it starts from the present setting;
    // starting from 0, the pair after IsAutoSynchEnabled=1 would switch it off again.
    uint32_t flag = settings.auto_sync ? 1 : 0;
    read("Offset", &settings.offset);
    read("SyncDelay", &settings.sync_delay);
    read("SyncTrafficShare", &settings.traffic_share);
    read("IsAutoSynchEnabled", &flag);
    read("SynchSessionsCount", &settings.sessions);
    read("FailoverConfType", &settings.failover);
    settings.auto_sync = flag != 0;
    has_file = has_file || strcasecmp(name, "file") == 0;
    has_size = has_size || strcasecmp(name, "size") == 0;
  }
  list.push_back({"plugin", kLocalNodeName});
  if (unreadable) return kInvalid;
  if (!has_file || !has_size) {
    LogAlways("%s: Unable to create a header - underlying storage parameters are invalid.",
              kCreateHeader);
    return os::kErrorInvalidParameter;
  }
  if (settings.sessions == 0) {
    LogAlways("%s: Unable to create a header - synchronization sessions count is invalid.",
              kCreateHeader);
    return kInvalid;
  }
  std::vector<Lv_Partner_Info> descriptions;
  // Clears the secrets on every return below. It is declared after the vector, so its destructor
  // runs while the strings still exist, and explicit_bzero is used because a compiler may drop a
  // plain memset of memory about to be freed.
  struct WipeLinkSecrets {
    std::vector<Lv_Partner_Info>& descriptions;
    ~WipeLinkSecrets() {
      for (Lv_Partner_Info& d : descriptions) explicit_bzero(d.link_secret.data(), d.link_secret.size());
    }
  } wipe{descriptions};
  if (Lv_Partner_Info::Parse(list.data(), static_cast<uint32_t>(list.size()), descriptions) !=
      0) {
    return kInvalid;
  }
  const Lv_Partner_Info* feeding = nullptr;
  // Finds the synchronous node with the lowest priority number, the first among equals: priorities
  // 2, 0 and 1 give the node with 0. The local node takes part too.
  for (const Lv_Partner_Info& description : descriptions) {
    if (description.node_type == kSynchMirror &&
        (feeding == nullptr || description.priority < feeding->priority)) {
      feeding = &description;
    }
  }
  if (feeding == nullptr) {
    LogAlways("%s: Unable to create a header without synchronous nodes.", kCreateHeader);
    return kInvalid;
  }
  const uint32_t feeding_priority = feeding->priority;
  // A replica that names no source is fed by that node; one that names its own keeps it.
  for (Lv_Partner_Info& description : descriptions) {
    if (description.node_type == kAsyncReplica && description.replicator == kNotSet) {
      description.replicator = feeding_priority;
    }
  }
  uint32_t partner_checks = kCheckAll;
  // Partners need no heartbeat channel if the local node is a replica or FailoverConfType is 1;
  // the other checks stay.
  if (descriptions[0].node_type == kAsyncReplica || settings.failover == 1) {
    partner_checks &= ~kCheckHeartbeatChannel;
  }
  // The local node is checked for its type and priority alone, the partners against the whole
  // mask.
  if (!descriptions[0].Valid(kCheckNodeType | kCheckPriority)) return kInvalid;
  for (size_t i = 1; i < descriptions.size(); ++i) {
    if (!descriptions[i].Valid(partner_checks)) return kInvalid;
  }
  if (header_path == nullptr) return os::kErrorInvalidParameter;
  if (IsHeaderPath(header_path)) {
    return create_i(header_path, settings, descriptions, list.data(),
                    static_cast<uint32_t>(list.size()));
  }
  // The header area lives in the image: the image is opened unshared, so that an image that is
  // open as a device keeps its start, and the header itself goes beside the image.
  NamedFile image;
  if (const os::ErrorCode error =
          image.Open(header_path, os::kAccessReadWrite, os::kShareNone,
                     os::FileDisposition::kOpenExisting, os::kFileWriteThrough)) {
    LogAlways("%s: Unable to open the %s file (Error: %d).", kCreateHeader, header_path,
              static_cast<int>(error));
    return kInvalid;
  }
  char path[kHeaderPathCapacity + 1];
  if (MakeHeaderPath(path, header_path) != 0) return os::kErrorFunctionFailed;
  ImageStart start;
  // Must come before TaggedHeader_SetSize, which changes the bytes that are to be kept.
  uint32_t error = start.Save(image.file(), settings.offset);
  if (error == 0) error = TaggedHeader_SetSize(image.file(), settings.offset);
  if (error != 0) {
    LogAlways("%s: Unable to read the internal header (Error: %d).", kCreateHeader,
              static_cast<int>(error));
    return os::kErrorFunctionFailed;
  }
  const uint32_t created =
      create_i(path, settings, descriptions, list.data(), static_cast<uint32_t>(list.size()));
  if (created != 0) start.Restore(image.file());
  return created;
}

uint32_t create_header_from_image(os::File* image, const char* image_path, const char* serial) {
  char path[kHeaderPathCapacity + 1];
  if (image == nullptr || image_path == nullptr) return os::kErrorInvalidParameter;
  if (MakeHeaderPath(path, image_path) != 0) return os::kErrorFunctionFailed;
  // An existing header is kept, so calling this again for the same image does not rebuild it.
  if (HeaderExists(path)) return 0;
  uint64_t bytes = 0;
  if (const os::ErrorCode error = image->Size(&bytes)) return error;
  const uint32_t area = TaggedHeader_GetSize(image);
  // A size of 0 is ambiguous: the thread's error tells a failed read from an image that has no
  // header area, which gives kErrorNotFound.
  if (area == 0) return os::ThreadError() != 0 ? os::ThreadError() : os::kErrorNotFound;
  NodeSettings settings;
  settings.offset = area;
  std::vector<Lv_Partner_Info> descriptions;
  TaggedHeader_ReadPartners(image, area, &settings.auto_sync, &settings.shut,
                            &settings.sync_delay, &settings.sessions, &descriptions);
  if (const uint32_t error = os::ThreadError()) return error;
  // The size is given in whole MiB, rounded down: 11010048 bytes (10.5 MiB) become 10. Both
  // strings must outlive pairs, which holds pointers into them.
  const std::string size = std::to_string(bytes / kMiB);
  const std::string offset = std::to_string(area);
  // Vendor, product and revision fill 8, 16 and 4 characters, the field widths of SCSI inquiry
  // data.
  std::vector<ssc::NameValuePair> pairs = {
      {"vendor", "TORVEK  "},     {"product", "VORLANSET       "}, {"revision", "0001"},
      {"plugin", kLocalNodeName}, {"file", image_path},           {"size", size.c_str()},
      {"offset", offset.c_str()}};
  if (serial != nullptr) pairs.push_back({"serial", serial});
  const uint32_t created =
      create_i(path, settings, descriptions, pairs.data(), static_cast<uint32_t>(pairs.size()));
  // Returning before the wipe keeps the credentials in the image, where a later attempt can still
  // read them.
  if (created != 0) return created;
  // The new header keeps the credentials sealed: none stays in the clear in the image.
  if (const uint32_t wiped = TaggedHeader_WipeCredentials(image)) {
    // Only logged, as the header is already saved and the creation stands.
    LogAlways("%s: Unable to clear the credentials of the internal header (Error: %d).",
              kCreateHeader, static_cast<int>(wiped));
  }
  return 0;
}

uint32_t HAUtility::add_partner(HeaderDocument& document, const char* header_path,
                                const Lv_Partner_Info& description) {
  // Held to the end, so that the listing, the changes and their undoing are one step for others
  // who take this lock.
  CountingCriticalSectionGuard hold(&document.lock());
  if (description.node_type == kSynchMirror) {
    HeaderNodeList nodes;
    if (document.ListNodes(nodes, true) != 0 || nodes.empty()) {
      LogAlways("%s: Unable to obtain the list of nodes", kAddPartner);
      return os::kErrorFunctionFailed;
    }
    // Points into nodes, so that list must not change while these are in use. It holds just the
    // replicas altered here; one that already had a replicator keeps it even when adding fails.
    std::vector<HeaderNodeRef*> fed;
    for (HeaderNodeRef& node : nodes) {
      if (node.IsAsyncReplica() && !node.HasReplicator()) {
        node.GetOrAddChild("replicator").SetNumber(description.priority);
        fed.push_back(&node);
      }
    }
    const uint32_t added = document.AddPartnerNode(4, description, nullptr, false);
    // Unsaved, the replicas keep what the file says.
    if (added != 0) {
      for (HeaderNodeRef* node : fed) node->RemoveReplicator();
    }
    return added;
  }
  if (description.node_type != kAsyncReplica) {
    return document.AddPartnerNode(4, description, nullptr, false);
  }
  std::string journal;
  if (!description.journal_storages.empty()) {
    if (const uint32_t checked =
            CheckSnapshotsStorage(kAddPartner, description.journal_storages.c_str(), &journal)) {
      return checked;
    }
  } else {
    // Without a named journal, the directory of the header takes its place.
    journal = GetDirectoryPart(header_path != nullptr ? header_path : "");
  }
  HeaderNodeRef storage = document.GetStorageByName(journal.c_str(), true);
  if (!storage.empty()) return document.AddPartnerNode(4, description, &storage, false);
  // kNoEntry means that no such storage exists yet. Another errno is a failed lookup, after which
  // adding one could make a duplicate.
  if (errno != errno_value::kNoEntry) return os::kErrorFunctionFailed;
  storage = document.AddSystemStorage(4, journal.c_str(), 0, 0, 0, true);
  if (storage.empty()) return os::kErrorFunctionFailed;
  const uint32_t added = document.AddPartnerNode(4, description, &storage, false);
  // Only the storage added just now is removed; one found by name was handled above and stays.
  if (added != 0) storage.Remove();
  return added;
}

}  // namespace duplane
