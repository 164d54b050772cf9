/*
 * Holds the service's devices, targets and CHAP permissions in memory and keeps them in three
 * record files in the "config" folder. Open loads the files in a fixed order and refuses to start
 * on a malformed one; after that, queries hand out copies taken under lock_. Changes are written
 * as small edits of one list, passed to Change or ChangeTarget, and an edit given to Change
 * returns false, with `error` set, to refuse. CHAP secrets are clear in memory: the Save overloads
 * seal them with box_ and Reveal undoes it on loading. Device and target names compare without
 * regard to case, permission ids exactly.
 */
#include "platform/storage_service/config/service_config.h"

#include <algorithm>
#include <charconv>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/storage_service/config/record_file.h"

namespace storage_service {
namespace {

// These headers become the comment line at the top of each file, which the parser skips: their
// wording has no effect on loading.
constexpr char kDevicesHeader[] = "storage service devices: device, name, type, then creation pairs";
constexpr char kTargetsHeader[] =
    "storage service targets: target, clustered, snapshots, lun, chap (initiator or target) and access"
    " records";
constexpr char kPermissionsHeader[] =
    "storage service CHAP permissions: permission, id, target (empty: every target), name, secret"
    " [, peer name, peer secret]";

// The whole text must be the number: "12x" leaves "x" over and fails, as do "" and "-1". 16383 is
// the highest LUN taken, 16384 is refused. `lun` may have been written even when the result is
// false.
bool ParseLun(const std::string& text, uint64_t* lun) {
  auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), *lun);
  return result == std::errc() && end == text.data() + text.size() && *lun <= 16383;
}

// Gives the first match or end(). `Records` may be const or not, so the same search serves the
// queries and the edits that write through the iterator.
template <typename Records>
auto FindNamed(Records& records, std::string_view name) {
  return std::find_if(records.begin(), records.end(),
                      [name](const auto& r) { return ssc::EqualsNoCase(r.name, name); });
}

}  // namespace

bool ChapPermission::CoversTarget(std::string_view target_name) const {
  return target.empty() || ssc::EqualsNoCase(target, target_name);
}

bool TargetRecord::Admits(std::string_view initiator) const {
  // The record an initiator is listed under makes no difference here: one match in any of them
  // admits it. The lists can only let in; an initiator in none of them gets the target's default.
  for (const auto& [record, initiators] : access) {
    for (const std::string& allowed : initiators) {
      if (ssc::EqualsNoCase(allowed, initiator)) return true;
    }
  }
  return allow_by_default;
}

// The order matters: the folder must be there before the key file in it is opened, and box_ must
// hold the key before targets and permissions are loaded, since both unseal secrets. No lock is
// taken, as nobody else has the object yet. On failure the half-filled object is discarded and
// nullptr returned.
std::unique_ptr<ServiceConfig> ServiceConfig::Open(const std::string& data_folder,
                                                   std::string* error) {
  const std::string folder = data_folder + "/config";
  const os::ErrorCode made = os::MakeFolders(folder);
  if (made != os::kErrorSuccess) {
    *error = "cannot create the configuration folder '" + folder + "': " + os::ErrorText(made);
    return nullptr;
  }
  std::unique_ptr<ServiceConfig> config(new ServiceConfig);
  const std::string key_path = folder + "/secret.key";
  const os::ErrorCode keyed = os::SecretBox::Open(key_path, &config->box_);
  if (keyed != os::kErrorSuccess) {
    *error = "cannot open the secret key '" + key_path + "': " + os::ErrorText(keyed);
    return nullptr;
  }
  config->devices_path_ = folder + "/devices.conf";
  config->targets_path_ = folder + "/targets.conf";
  config->permissions_path_ = folder + "/permissions.conf";
  if (!config->LoadDevices(error) || !config->LoadTargets(error) || !config->LoadPermissions(error)) return nullptr;
  // A permission of a target that is gone (a removal cut short between its two saves) would
  // let a later target of that name in under it: it is dropped, and the next save leaves it out.
  std::erase_if(config->permissions_, [&](const ChapPermission& p) {
    // An empty target means every target, so such a permission stays even when no target is
    // configured.
    return !p.target.empty() && FindNamed(config->targets_, p.target) == config->targets_.end();
  });
  return config;
}

// nullopt means a sealed value that this key does not open, which callers must tell apart from an
// empty secret. A clear value is returned as it stands and gets sealed when its list is next
// saved.
std::optional<std::string> ServiceConfig::Reveal(const std::string& stored) const {
  if (!os::SecretBox::IsSealed(stored)) return stored;  // a clear value of an older file
  return box_.Unseal(stored);
}

bool ServiceConfig::LoadDevices(std::string* error) {
  std::vector<size_t> lines;
  auto records = ReadRecords(devices_path_, error, &lines);
  if (!records) return false;
  for (size_t i = 0; i < records->size(); ++i) {
    const Record& r = (*records)[i];
    const auto refuse = [&](const std::string& what) {
      *error = "'" + devices_path_ + "' line " + std::to_string(lines[i]) + ": " + what;
      return false;
    };
    // Three fixed fields and then whole pairs make an odd count: 3, 5 or 7 fields pass, 4 means a
    // name without its value.
    if (r.size() < 3 || r[0] != "device" || r.size() % 2 == 0) return refuse("a device record is malformed");
    // The service opens one device of a name: a second record of it was refused at start, yet
    // listed, and stayed behind when the first was removed.
    if (FindNamed(devices_, r[1]) != devices_.end()) return refuse("the device '" + r[1] + "' is recorded twice");
    DeviceRecord device{r[1], r[2], {}};
    // This `i` counts fields and hides the record index outside. A record of 7 fields gives the
    // pairs (3, 4) and (5, 6).
    for (size_t i = 3; i + 1 < r.size(); i += 2) device.pairs.emplace_back(r[i], r[i + 1]);
    devices_.push_back(std::move(device));
  }
  return true;
}

// A target's "target" record must come before its other records, because each of those is added to
// a target already in the list. Save writes them in that order, and an edit by hand must keep it.
bool ServiceConfig::LoadTargets(std::string* error) {
  auto records = ReadRecords(targets_path_, error);
  if (!records) return false;
  auto malformed = [&](const std::string& what) {
    *error = "'" + targets_path_ + "': " + what;
    return false;
  };
  for (const Record& r : *records) {
    if (r.empty()) continue;
    if (r[0] == "target" && r.size() == 4) {
      targets_.push_back({r[1], r[2], {}, {}, {}, r[3] != "deny", {}});
      continue;
    }
    // The next step reads r[1], which a record of one field does not have.
    if (r.size() < 2) return malformed("a record is malformed");
    // Valid for this round only: a later "target" record may make the vector grow and move its
    // elements.
    auto target = FindNamed(targets_, r[1]);
    if (target == targets_.end()) return malformed("a record names the unknown target '" + r[1] + "'");
    if (r[0] == "lun" && r.size() == 4) {
      uint64_t lun = 0;
      if (!ParseLun(r[2], &lun)) return malformed("the LUN '" + r[2] + "' of '" + r[1] + "' is no LUN");
      // A later record for the same LUN replaces the earlier one.
      target->luns[lun] = r[3];
    } else if (r[0] == "chap" && r.size() == 5 && (r[2] == "initiator" || r[2] == "target")) {
      auto secret = Reveal(r[4]);
      if (!secret) return malformed("the CHAP secret of '" + r[1] + "' cannot be unsealed with this key");
      (r[2] == "initiator" ? target->initiator_chap : target->target_chap) = ChapCredential{r[3], *secret};
    } else if (r[0] == "access" && r.size() == 4) {
      target->access[r[2]].insert(r[3]);
    } else if (r[0] == "clustered" && r.size() == 2) {
      target->clustered = true;
    } else if (r[0] == "snapshots" && r.size() == 2) {
      target->made_for_snapshots = true;
    } else {
      // An unknown kind stops the load instead of being passed over: the next Save writes just
      // what is in memory, so the record would vanish from the file.
      return malformed("a '" + r[0] + "' record is malformed");
    }
  }
  return true;
}

bool ServiceConfig::LoadPermissions(std::string* error) {
  auto records = ReadRecords(permissions_path_, error);
  if (!records) return false;
  for (const Record& r : *records) {
    if (r.empty()) continue;
    // Five fields describe a permission without a peer, seven one with a peer name and secret. Six
    // would be a peer without its secret.
    if (r[0] != "permission" || (r.size() != 5 && r.size() != 7)) {
      *error = "'" + permissions_path_ + "': a permission record is malformed";
      return false;
    }
    ChapPermission permission{r[1], r[2], {r[3], ""}, std::nullopt};
    auto secret = Reveal(r[4]);
    // Without a peer, an empty string stands in, so that nullopt below always means that unsealing
    // failed.
    std::optional<std::string> peerSecret = r.size() == 7 ? Reveal(r[6]) : std::optional<std::string>("");
    if (!secret || !peerSecret) {
      *error = "'" + permissions_path_ + "': the secret of permission '" + r[1] + "' cannot be unsealed with this key";
      return false;
    }
    permission.local.secret = *secret;
    if (r.size() == 7) permission.peer = ChapCredential{r[5], *peerSecret};
    permissions_.push_back(std::move(permission));
  }
  return true;
}

// Writes the list it is given, not permissions_. The file is touched only after all secrets are
// sealed, so a failed seal leaves the old content in place.
bool ServiceConfig::Save(const std::vector<ChapPermission>& permissions, std::string* error) const {
  std::vector<Record> records;
  for (const ChapPermission& p : permissions) {
    const std::string sealed = box_.Seal(p.local.secret);
    const std::string peerSealed = p.peer ? box_.Seal(p.peer->secret) : "";
    // An empty result is taken as a failed seal. For the peer it counts only when there is one,
    // since peerSealed is also empty without a peer.
    if (sealed.empty() || (p.peer && peerSealed.empty())) {
      *error = "cannot seal the CHAP secret of permission '" + p.id + "'";
      return false;
    }
    Record r{"permission", p.id, p.target, p.local.name, sealed};
    if (p.peer) {
      r.push_back(p.peer->name);
      r.push_back(peerSealed);
    }
    records.push_back(std::move(r));
  }
  return WriteRecords(permissions_path_, kPermissionsHeader, records, error);
}

bool ServiceConfig::Save(const std::vector<DeviceRecord>& devices, std::string* error) const {
  std::vector<Record> records;
  for (const DeviceRecord& d : devices) {
    // Three fields, then two for each pair: the odd count that LoadDevices checks for.
    Record r{"device", d.name, d.type};
    for (const auto& [name, value] : d.pairs) {
      r.push_back(name);
      r.push_back(value);
    }
    records.push_back(std::move(r));
  }
  return WriteRecords(devices_path_, kDevicesHeader, records, error);
}

bool ServiceConfig::Save(const std::vector<TargetRecord>& targets, std::string* error) const {
  std::vector<Record> records;
  for (const TargetRecord& t : targets) {
    // Goes before the target's other records, which LoadTargets can attach only to a target it has
    // already read.
    records.push_back({"target", t.name, t.alias, t.allow_by_default ? "allow" : "deny"});
    // For the two flags the record's presence is the value: nothing is written for false, and
    // loading starts from false.
    if (t.clustered) records.push_back({"clustered", t.name});
    if (t.made_for_snapshots) records.push_back({"snapshots", t.name});
    for (const auto& [lun, device] : t.luns) records.push_back({"lun", t.name, std::to_string(lun), device});
    // Pairs each kind's word in the file with a pointer to its credential, so that both go through
    // the same sealing without being copied. A target without that credential gets no record.
    for (const auto& [kind, chap] : {std::pair{"initiator", &t.initiator_chap}, std::pair{"target", &t.target_chap}}) {
      if (!*chap) continue;
      const std::string sealed = box_.Seal((*chap)->secret);
      if (sealed.empty()) {
        *error = "cannot seal the CHAP secret of target '" + t.name + "'";
        return false;
      }
      records.push_back({"chap", t.name, kind, (*chap)->name, sealed});
    }
    // One line for each initiator. An access record without initiators would leave no line and be
    // gone after a restart, which is why Allow and Disallow drop empty ones in memory too.
    for (const auto& [record, initiators] : t.access) {
      for (const std::string& initiator : initiators) records.push_back({"access", t.name, record, initiator});
    }
  }
  return WriteRecords(targets_path_, kTargetsHeader, records, error);
}

// The copy is made while the lock is held, so the caller can go through it freely; later changes
// do not show in it.
std::vector<DeviceRecord> ServiceConfig::Devices() const {
  std::lock_guard<std::mutex> hold(lock_);
  return devices_;
}

std::optional<DeviceRecord> ServiceConfig::Device(std::string_view name) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = FindNamed(devices_, name);
  if (it == devices_.end()) return std::nullopt;
  return *it;
}

std::vector<TargetRecord> ServiceConfig::Targets() const {
  std::lock_guard<std::mutex> hold(lock_);
  return targets_;
}

std::optional<TargetRecord> ServiceConfig::Target(std::string_view name) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = FindNamed(targets_, name);
  if (it == targets_.end()) return std::nullopt;
  return *it;
}

std::vector<ChapPermission> ServiceConfig::ChapPermissions() const {
  std::lock_guard<std::mutex> hold(lock_);
  return permissions_;
}

std::optional<ChapPermission> ServiceConfig::FindChapPermission(std::string_view id) const {
  std::lock_guard<std::mutex> hold(lock_);
  // Ids are compared exactly, so "A1" and "a1" are two permissions, unlike the names of devices
  // and targets.
  for (const ChapPermission& p : permissions_) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

// Gathers the clear secrets of both lists under one lock, so they belong to the same moment. Equal
// secrets appear as often as they are held, and empty ones are not left out.
std::vector<std::string> ServiceConfig::Secrets() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> secrets;
  for (const TargetRecord& t : targets_) {
    if (t.initiator_chap) secrets.push_back(t.initiator_chap->secret);
    if (t.target_chap) secrets.push_back(t.target_chap->secret);
  }
  for (const ChapPermission& p : permissions_) {
    secrets.push_back(p.local.secret);
    if (p.peer) secrets.push_back(p.peer->secret);
  }
  return secrets;
}

bool ServiceConfig::AddChapPermission(const ChapPermission& permission, std::string* error) {
  return Change(permissions_, [&](std::vector<ChapPermission>& permissions) {
    // The check and the insertion are one edit of the same list. An id already held is refused,
    // not replaced as PutDevice does with a name.
    for (const ChapPermission& held : permissions) {
      if (held.id == permission.id) {
        *error = "the permission '" + permission.id + "' exists already";
        return false;
      }
    }
    permissions.push_back(permission);
    return true;
  }, error);
}

bool ServiceConfig::RemoveChapPermission(std::string_view id, std::string* error) {
  return Change(permissions_, [&](std::vector<ChapPermission>& permissions) {
    auto it = std::find_if(permissions.begin(), permissions.end(), [&](const ChapPermission& p) { return p.id == id; });
    if (it == permissions.end()) {
      *error = "no permission '" + std::string(id) + "'";
      return false;
    }
    permissions.erase(it);
    return true;
  }, error);
}

bool ServiceConfig::PutDevice(const DeviceRecord& device, std::string* error) {
  return Change(devices_, [&](std::vector<DeviceRecord>& devices) {
    auto it = FindNamed(devices, device.name);
    // A known device is replaced whole but keeps its place in the list; pairs missing from the new
    // record are gone. The name takes the new spelling if the case differs.
    if (it != devices.end()) *it = device; else devices.push_back(device);
    return true;
  }, error);
}

bool ServiceConfig::RemoveDevice(std::string_view name, std::string* error) {
  return Change(devices_, [&](std::vector<DeviceRecord>& devices) {
    auto it = FindNamed(devices, name);
    if (it == devices.end()) {
      *error = "no device '" + std::string(name) + "' is configured";
      return false;
    }
    devices.erase(it);
    return true;
  }, error);
}

// Replaces the whole record, with its LUNs, credentials and access lists. A caller that wants to
// alter one part uses DefineTarget, Allow or Disallow, or it may undo a change made since it read
// its copy.
bool ServiceConfig::PutTarget(const TargetRecord& target, std::string* error) {
  return Change(targets_, [&](std::vector<TargetRecord>& targets) {
    auto it = FindNamed(targets, target.name);
    if (it != targets.end()) *it = target; else targets.push_back(target);
    return true;
  }, error);
}

// kNew refuses a name that is taken and kExisting one that is not; any other definition edits the
// target or creates it. The check sits inside the edit, so it looks at the same list that `define`
// goes on to change.
bool ServiceConfig::DefineTarget(std::string_view name, Definition definition,
                                 const std::function<void(TargetRecord&)>& define, TargetRecord* defined,
                                 std::string* error) {
  return Change(targets_, [&](std::vector<TargetRecord>& targets) {
    auto it = FindNamed(targets, name);
    if (it != targets.end() && definition == Definition::kNew) {
      *error = "a target named '" + it->name + "' exists already";
      return false;
    }
    if (it == targets.end() && definition == Definition::kExisting) {
      *error = "no target '" + std::string(name) + "' is configured";
      return false;
    }
    if (it == targets.end()) {
      // insert returns the new element's place; the old iterator is no longer valid once the
      // vector has grown.
      it = targets.insert(targets.end(), TargetRecord());
      it->name = std::string(name);
    }
    // `define` gets either the configured target or a blank one with only its name set. `defined`
    // is filled here, before Change has returned, so it counts only when the result is true.
    define(*it);
    *defined = *it;
    return true;
  }, error);
}

bool ServiceConfig::RemoveTarget(std::string_view name, std::string* error) {
  // The target goes first: a crash before its permissions follow leaves permissions of no
  // target, which the next start drops, never a target without the permissions it had.
  const bool removed = ChangeTarget(name, [&](std::vector<TargetRecord>& targets, auto it) {
    targets.erase(it);
  }, error);
  return removed && Change(permissions_, [&](std::vector<ChapPermission>& permissions) {
    // CoversTarget is also true for a permission with an empty target. Without the first test,
    // removing one target would delete the permissions that serve all the others.
    std::erase_if(permissions, [&](const ChapPermission& p) { return !p.target.empty() && p.CoversTarget(name); });
    return true;
  }, error);
}

bool ServiceConfig::Allow(std::string_view target, std::string_view record,
                          const std::vector<std::string>& initiators, std::string* error) {
  return ChangeTarget(target, [&](std::vector<TargetRecord>&, auto it) {
    // Creates the access record if it is new. The initiators form a set, so allowing one twice
    // changes nothing.
    auto& entries = it->access[std::string(record)];
    entries.insert(initiators.begin(), initiators.end());
    // With no initiators given, the line above may just have made an empty record; it is taken out
    // again.
    if (entries.empty()) it->access.erase(std::string(record));
  }, error);
}

bool ServiceConfig::Disallow(std::string_view target, std::string_view record,
                             const std::vector<std::string>& initiators, std::string* error) {
  return ChangeTarget(target, [&](std::vector<TargetRecord>&, auto it) {
    // Looked up with find, since [] would create the record. Removing from a record that does not
    // exist changes nothing and is no error.
    auto entries = it->access.find(std::string(record));
    if (entries == it->access.end()) return;
    for (const std::string& initiator : initiators) entries->second.erase(initiator);
    // Comes after the loop, because erasing the record ends the life of the set that the loop
    // works on.
    if (entries->second.empty()) it->access.erase(entries);
  }, error);
}

void AddOwnTargetName(ssc::Pairs& pairs, const std::string& target) {
  constexpr std::string_view kKey = "OwnTargetName";
  // A pair the caller gave under this key, in any case, is left as it is, so calling this twice
  // adds one pair at most. An empty target adds none.
  const bool named = std::any_of(pairs.begin(), pairs.end(),
                                 [&](const auto& pair) { return ssc::EqualsNoCase(pair.first, kKey); });
  if (!named && !target.empty()) pairs.emplace_back(kKey, target);
}

}  // namespace storage_service
