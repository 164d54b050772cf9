// The storage service's persistent state under its data folder: the devices it opens at start
// (plug-in type and creation pairs), its targets with their LUNs, CHAP credentials and
// initiator access lists, and the CHAP permissions of one target or of every target.
//
// Kept in DIR/config/devices.conf, DIR/config/targets.conf and DIR/config/permissions.conf
// (record_file.h), each replaced
// atomically on every change, so a crash leaves the old or the new file and never a mix. CHAP
// secrets are stored sealed (os::SecretBox, key DIR/config/secret.key); clear values of older
// files are read and sealed at the next save. Every member is safe from any thread; a change
// that cannot be saved leaves memory and files as they were and returns false with a reason
// that never holds a secret.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/secret_box.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service {

struct DeviceRecord {
  std::string name;
  std::string type;  // the device type of the plug-in that opens it
  ssc::Pairs pairs;  // its creation pairs
  bool operator==(const DeviceRecord&) const = default;
};

struct ChapCredential {
  std::string name;
  std::string secret;
  bool operator==(const ChapCredential&) const = default;
};

struct TargetRecord {
  std::string name;
  std::string alias;
  std::map<uint64_t, std::string> luns;  // LUN number -> device name
  // Initiators must log in with CHAP under these credentials.
  std::optional<ChapCredential> initiator_chap;
  // The target's own credentials, for initiators that ask for mutual CHAP.
  std::optional<ChapCredential> target_chap;
  // Without a matching access entry an initiator is let in (true) or kept out (false).
  bool allow_by_default = true;
  // Named access records, each a set of initiator names; "" is the target's own list.
  std::map<std::string, std::set<std::string>> access;
  // Whether several initiators may hold sessions at once (a cluster sharing the target); kept
  // for the clients that set and read it.
  bool clustered = false;
  // Made by the exposure of a snapshot, to serve snapshots alone: it goes when the last of
  // them is hidden.
  bool made_for_snapshots = false;
  bool operator==(const TargetRecord&) const = default;

  // Whether `initiator` (compared without regard to case) may use the target.
  bool Admits(std::string_view initiator) const;
};

// CHAP credentials under which initiators may log in: to one target, or to every target when
// `target` is empty. With a peer the target proves itself under it (mutual CHAP).
struct ChapPermission {
  std::string id;
  std::string target;
  ChapCredential local;
  std::optional<ChapCredential> peer;
  bool operator==(const ChapPermission&) const = default;

  // Whether the permission applies to `target_name` (compared without regard to case).
  bool CoversTarget(std::string_view target_name) const;
};

// The creation pair that names the target a device serves on, "OwnTargetName", added to
// `pairs` unless they carry one or `target` is empty: a mirrored device is known to its partners
// by that name.
void AddOwnTargetName(ssc::Pairs& pairs, const std::string& target);

class ServiceConfig {
 public:
  // Reads the files under `data_folder` (creating DIR/config and the key as needed; missing
  // files mean no devices and no targets). Null with `error` naming the file and the fault.
  static std::unique_ptr<ServiceConfig> Open(const std::string& data_folder, std::string* error);
  ServiceConfig(const ServiceConfig&) = delete;
  ServiceConfig& operator=(const ServiceConfig&) = delete;

  std::vector<DeviceRecord> Devices() const;
  std::optional<DeviceRecord> Device(std::string_view name) const;
  std::vector<TargetRecord> Targets() const;
  std::optional<TargetRecord> Target(std::string_view name) const;
  std::vector<ChapPermission> ChapPermissions() const;
  std::optional<ChapPermission> FindChapPermission(std::string_view id) const;
  // Every CHAP secret held, for the log's cut list.
  std::vector<std::string> Secrets() const;
  // Secrets that other parts of the service keep in their own files (an event rule's mail
  // password), sealed and opened under the configuration's key: the sealed text ("" when the
  // cipher failed), and the clear value of a stored one (a clear value of an older file as it
  // is; nullopt when it was sealed under another key or altered).
  std::string SealSecret(std::string_view plain) const { return box_.Seal(plain); }
  std::optional<std::string> RevealSecret(const std::string& stored) const { return Reveal(stored); }

  // Adds or replaces (by name, without regard to case) and saves.
  bool PutDevice(const DeviceRecord& device, std::string* error);
  bool RemoveDevice(std::string_view name, std::string* error);
  bool PutTarget(const TargetRecord& target, std::string* error);
  // Which targets a definition may touch: only a new name, only a configured target, or either.
  enum class Definition { kNew, kExisting, kNewOrExisting };
  // Adds the target `name`, or changes the one of that name, as `definition` allows (otherwise
  // false, with `error` naming why, and nothing changes): `define` changes the record held (a
  // new one of that name when there is none) under the lock, so what other clients change
  // meanwhile (access records, CHAP credentials) stays. The record saved goes to `defined`.
  bool DefineTarget(std::string_view name, Definition definition,
                    const std::function<void(TargetRecord&)>& define, TargetRecord* defined,
                    std::string* error);
  // Removes the target with the CHAP permissions of that target (those of every target stay).
  bool RemoveTarget(std::string_view name, std::string* error);
  // Adds initiators to, or takes them out of, the access record `record` of a target; an
  // emptied record goes. False for an unknown target.
  bool Allow(std::string_view target, std::string_view record,
             const std::vector<std::string>& initiators, std::string* error);
  bool Disallow(std::string_view target, std::string_view record,
                const std::vector<std::string>& initiators, std::string* error);
  // Adds a permission (its id must be new) or removes the one of that id, and saves. A CHAP name
  // may be held by more than one permission: a client changes a permission's secret by adding
  // the new permission before it removes the old one.
  bool AddChapPermission(const ChapPermission& permission, std::string* error);
  bool RemoveChapPermission(std::string_view id, std::string* error);

 private:
  ServiceConfig() = default;
  bool LoadDevices(std::string* error);
  bool LoadTargets(std::string* error);
  bool LoadPermissions(std::string* error);
  std::optional<std::string> Reveal(const std::string& stored) const;
  bool Save(const std::vector<DeviceRecord>& devices, std::string* error) const;
  bool Save(const std::vector<TargetRecord>& targets, std::string* error) const;
  bool Save(const std::vector<ChapPermission>& permissions, std::string* error) const;

  // Every change: `mutate` works on a copy of the records (false with `error` set refuses the
  // change); the copy is saved, and only a saved copy replaces what memory holds.
  template <typename Records, typename Mutate>
  bool Change(Records& records, Mutate&& mutate, std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    Records changed = records;
    if (!mutate(changed) || !Save(changed, error)) return false;
    records = std::move(changed);
    return true;
  }
  // A change of one configured target, found by name; false for an unknown target.
  template <typename Mutate>
  bool ChangeTarget(std::string_view name, Mutate&& mutate, std::string* error) {
    return Change(targets_, [&](std::vector<TargetRecord>& targets) {
      auto it = std::find_if(targets.begin(), targets.end(),
                             [name](const TargetRecord& t) { return ssc::EqualsNoCase(t.name, name); });
      if (it == targets.end()) {
        *error = "no target '" + std::string(name) + "' is configured";
        return false;
      }
      mutate(targets, it);
      return true;
    }, error);
  }

  std::string devices_path_;
  std::string targets_path_;
  std::string permissions_path_;
  os::SecretBox box_;

  mutable std::mutex lock_;
  std::vector<DeviceRecord> devices_;  // guarded by lock_, in creation order
  std::vector<TargetRecord> targets_;  // guarded by lock_
  std::vector<ChapPermission> permissions_;  // guarded by lock_, in the order they were added
};

}  // namespace storage_service
