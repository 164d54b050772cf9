// Targets, their LUNs, the devices the service opens, initiator permissions with CHAP, and
// ending initiators' sessions.
#include <algorithm>

#include "platform/os/starred_secret.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/access_rules.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

constexpr char kPermissions[] = "permissions";  // rows: id, target, initiator, access, chap name
constexpr char kTargetAccess[] = "";            // a target's own access record

using Access = CommandTable::Access;
enum PermissionColumn { kPermissionId, kPermissionTarget, kPermissionInitiator, kPermissionAccess,
                        kPermissionChapName, kPermissionColumns };

// The row of a CHAP permission.
ControlStore::Row PermissionRow(const ChapPermission& permission) {
  return {permission.id, permission.target, "", "allow", permission.local.name};
}

// The permissions, each with every column (a hand-edited file may hold short rows). A CHAP
// permission is saved in the configuration before its row: one whose row a crash between the
// two saves lost is still in force, so it is listed (and can be removed) with the row it had.
std::vector<ControlStore::Row> Permissions(CommandServices& services) {
  auto rows = services.store.Rows(kPermissions);
  for (auto& row : rows) row.resize(kPermissionColumns);
  for (const ChapPermission& permission : services.config.ChapPermissions()) {
    const bool hasRow = std::any_of(rows.begin(), rows.end(),
                                    [&](const auto& row) { return row[kPermissionId] == permission.id; });
    if (!hasRow) rows.push_back(PermissionRow(permission));
  }
  return rows;
}

// A permission id used by no row and no CHAP permission (after such a crash, the counter saved
// with the rows may be behind the configuration's ids).
std::string NewPermissionId(CommandServices& services) {
  std::string id = services.store.NextId(kPermissions);
  while (services.config.FindChapPermission(id)) id = services.store.NextId(kPermissions);
  return id;
}

ControlReply Saved(bool saved, const std::string& error, ControlReply ok = ControlReply::Ok()) {
  return saved ? ok : ErrorReply(kStatusFailed, error);
}

// The LUNs of a target defined anew with `devices`: a device it exports already keeps its LUN
// (an initiator's disk at a LUN never turns into another one because a client listed the devices
// in another order), the others take the lowest free LUNs in the order listed, and the devices
// not listed leave.
std::map<uint64_t, std::string> LunsKeepingTheirNumbers(const std::map<uint64_t, std::string>& current,
                                                        const std::vector<std::string>& devices) {
  const auto listed = [&](const std::string& device) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const std::string& name) { return ssc::EqualsNoCase(name, device); });
  };
  std::map<uint64_t, std::string> luns;
  for (const auto& [lun, device] : current) {
    if (listed(device)) luns[lun] = device;
  }
  uint64_t free = 0;
  for (const std::string& device : devices) {
    const bool kept = std::any_of(luns.begin(), luns.end(),
                                  [&](const auto& lun) { return ssc::EqualsNoCase(lun.second, device); });
    if (kept) continue;
    while (luns.count(free) != 0) ++free;
    luns[free] = device;
  }
  return luns;
}

// "addtarget -name:"<target>" [-alias:"<alias>"] [-clustered:yes|no] [-devices:"<d1>,<d2>"]"
// makes a new target; a name in use is refused and that target stays as it is (a client that
// meant to create must never take another's disks away). "redefinetarget" with the same options
// is the new definition of an existing target: clients change a target's alias, devices and
// connection mode by sending its whole definition again; its CHAP credentials and access records
// stay, also those other clients change while it is defined, and so do the LUNs of the devices
// it exported already. A redefinition without -clustered keeps the mode it had, and one without
// -devices keeps its devices: a client that only renames a target must not take every disk away
// from the initiators using them (an empty -devices:"" is how a client empties it).
ControlReply DefineTarget(CommandServices& services, const CommandLine& line, ServiceConfig::Definition definition) {
  ControlReply reply;
  std::string name;
  if (!RequireOption(line, "name", &name, &reply)) return reply;
  if (!IsPlainName(name)) return ErrorReply(kStatusParameterError, "the target name '" + name + "' is invalid");
  std::optional<bool> clustered;
  if (line.Option("clustered")) {
    const std::string mode = OptionText(line, "clustered");
    if (mode != "yes" && mode != "no") {
      return ErrorReply(kStatusParameterError, "-clustered must be yes or no, not '" + mode + "'");
    }
    clustered = mode == "yes";
  }
  const std::vector<std::string> listed = SplitItems(OptionText(line, "devices"), kDeviceListSeparators);
  for (auto device = listed.begin(); device != listed.end(); ++device) {
    if (!services.config.Device(*device)) {
      return ErrorReply(kStatusParameterError, "no device '" + *device + "' is configured");
    }
    // One device on two LUNs of a target is two disks to an initiator, which writes each as
    // its own.
    const auto same = [&](const std::string& before) { return ssc::EqualsNoCase(before, *device); };
    if (std::any_of(listed.begin(), device, same)) {
      return ErrorReply(kStatusParameterError, "the device '" + *device + "' is listed twice");
    }
  }
  const std::string alias = OptionText(line, "alias");
  TargetRecord target;
  std::string error;
  const bool defined = services.config.DefineTarget(name, definition, [&](TargetRecord& record) {
    record.alias = alias;
    if (clustered) record.clustered = *clustered;
    if (line.Option("devices")) record.luns = LunsKeepingTheirNumbers(record.luns, listed);
  }, &target, &error);
  if (!defined) return ErrorReply(kStatusFailed, error);
  services.TargetsChanged();
  if (definition == ServiceConfig::Definition::kNew) {
    std::string devices;
    for (const auto& lun : target.luns) devices += (devices.empty() ? "" : ",") + lun.second;
    if (target.luns.empty()) {
      RecordEvent(services, EventCode::kTargetAddedEmpty, EventSeverity::kInformation, target.name);
    } else {
      RecordEvent(services, EventCode::kTargetAdded, EventSeverity::kInformation, target.name + ";" + devices);
    }
  }
  return ControlReply::Ok().Field("TargetName", target.name);
}

// "targetdevices -cmd:add|remove -target:"<target>" -device:"<device>"", or the short form
// "targetdevices <target id> -add:"<device>"" (or -remove:); a target's id is its name.
ControlReply TargetDevices(CommandServices& services, const CommandLine& line) {
  ControlReply reply;
  std::string targetName, device, cmd;
  if (line.Option("cmd")) {
    if (!RequireOption(line, "target", &targetName, &reply) ||
        !RequireOption(line, "device", &device, &reply)) {
      return reply;
    }
    cmd = OptionText(line, "cmd");
  } else {
    targetName = line.words.size() > 1 ? line.words[1] : "";
    if (targetName.empty()) return ErrorReply(kStatusParameterError, "targetdevices needs a target");
    for (const char* form : {"add", "remove"}) {
      if (line.Option(form)) cmd = form;
    }
    if (cmd.empty() || !RequireOption(line, cmd, &device, &reply)) {
      return cmd.empty() ? ErrorReply(kStatusParameterError, "targetdevices needs -add or -remove") : reply;
    }
  }
  auto target = services.config.Target(targetName);
  if (!target) return ErrorReply(kStatusFailed, "no target '" + targetName + "' is configured");
  const auto mappedOf = [&](const std::string& name) {
    return std::find_if(target->luns.begin(), target->luns.end(),
                        [&](const auto& lun) { return ssc::EqualsNoCase(lun.second, name); });
  };
  const auto mapped = mappedOf(device);
  if (cmd == "add") {
    // The console attaches several devices at once, each name followed by ","; every one is
    // checked before the first is added, so a refused list changes nothing.
    const std::vector<std::string> devices = SplitItems(device, ",;|");
    if (devices.empty()) return ErrorReply(kStatusParameterError, "targetdevices -cmd:add needs a device");
    for (const std::string& name : devices) {
      if (!services.config.Device(name)) {
        return ErrorReply(kStatusParameterError, "no device '" + name + "' is configured");
      }
      if (mappedOf(name) != target->luns.end()) {
        return ErrorReply(kStatusFailed, "the device '" + name + "' is on the target already");
      }
    }
    for (const std::string& name : devices) {
      uint64_t lun = 0;
      while (target->luns.count(lun) != 0) ++lun;
      target->luns[lun] = name;
    }
  } else if (cmd == "remove") {
    if (mapped == target->luns.end()) {
      return ErrorReply(kStatusFailed, "the device '" + device + "' is not on the target '" + targetName + "'");
    }
    target->luns.erase(mapped);
  } else {
    return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of targetdevices");
  }
  std::string error;
  if (!services.config.PutTarget(*target, &error)) return ErrorReply(kStatusFailed, error);
  services.TargetsChanged();
  return ControlReply::Ok();
}

// The CHAP permission of the automation library's form, "permission -cmd:add -target:"<target
// or empty for every target>" -chapName:"<name>" -chapSecret:"<secret>" [-peerName:"<name>"
// -peerSecret:"<secret>"]": initiators log in under those credentials, and with the peer the
// target proves itself.
ControlReply AddChapPermission(CommandServices& services, const CommandLine& line) {
  const std::string targetName = OptionText(line, "target");
  const std::string chapName = OptionText(line, "chapName");
  const std::string chapSecret = OptionText(line, "chapSecret");
  const std::string peerName = OptionText(line, "peerName");
  const std::string peerSecret = OptionText(line, "peerSecret");
  if (chapName.empty() || chapSecret.empty()) {
    return ErrorReply(kStatusParameterError, "a CHAP permission needs its CHAP name and secret");
  }
  if (peerName.empty() != peerSecret.empty()) {
    return ErrorReply(kStatusParameterError, "a peer name needs its secret and a secret its name");
  }
  std::optional<TargetRecord> target;
  if (!targetName.empty() && !(target = services.config.Target(targetName))) {
    return ErrorReply(kStatusFailed, "no target '" + targetName + "' is configured");
  }
  ChapPermission permission{NewPermissionId(services), target ? target->name : "", {chapName, chapSecret},
                            std::nullopt};
  if (!peerName.empty()) permission.peer = ChapCredential{peerName, peerSecret};
  std::string error;
  if (!services.config.AddChapPermission(permission, &error)) return ErrorReply(kStatusFailed, error);
  auto rows = Permissions(services);
  if (!services.store.SetRows(kPermissions, rows, &error)) {
    std::string ignored;
    services.config.RemoveChapPermission(permission.id, &ignored);
    return ErrorReply(kStatusFailed, error);
  }
  services.TargetsChanged();
  return ControlReply::Ok().Field("Id", permission.id).Field("target", permission.target);
}

// A permission lets one initiator (or "*") use a target, with CHAP credentials when given; the
// credentials are the permission's own (with a peer name and secret, the target proves itself
// under them to whoever logs in with them), so that each permission's initiators log in with
// their own secret whatever other permissions the target has; the initiator joins its access
// list.
ControlReply AddPermission(CommandServices& services, const CommandLine& line) {
  if (line.Option("target")) return AddChapPermission(services, line);
  ControlReply reply;
  std::string targetName, initiator;
  if (!RequireOption(line, "TargetName", &targetName, &reply) ||
      !RequireOption(line, "initiator", &initiator, &reply)) {
    return reply;
  }
  auto target = services.config.Target(targetName);
  if (!target) return ErrorReply(kStatusFailed, "no target '" + targetName + "' is configured");
  const std::string access = OptionText(line, "access").empty() ? "allow" : OptionText(line, "access");
  if (access != "allow" && access != "deny") {
    return ErrorReply(kStatusParameterError, "the access '" + access + "' is neither allow nor deny");
  }
  const std::string chapName = OptionText(line, "chapName");
  const std::string chapSecret = OptionText(line, "chapSecret");
  if (chapName.empty() != chapSecret.empty()) {
    return ErrorReply(kStatusParameterError, "a CHAP name needs its secret and a secret its name");
  }
  // The target's own name and secret, which it proves to initiators that ask (mutual CHAP).
  const std::string peerName = OptionText(line, "peerName");
  const std::string peerSecret = OptionText(line, "peerSecret");
  if (peerName.empty() != peerSecret.empty()) {
    return ErrorReply(kStatusParameterError, "a peer name needs its secret and a secret its name");
  }
  if (!peerName.empty() && chapName.empty()) {
    return ErrorReply(kStatusParameterError, "mutual CHAP needs the initiator's CHAP name and secret");
  }
  std::string error;
  const std::string id = NewPermissionId(services);
  if (!chapName.empty()) {
    ChapPermission permission{id, target->name, {chapName, chapSecret}, std::nullopt};
    if (!peerName.empty()) permission.peer = ChapCredential{peerName, peerSecret};
    if (!services.config.AddChapPermission(permission, &error)) return ErrorReply(kStatusFailed, error);
  }
  const bool saved = access == "allow"
                         ? services.config.Allow(targetName, kTargetAccess, {initiator}, &error)
                         : services.config.Disallow(targetName, kTargetAccess, {initiator}, &error);
  if (!saved) {
    std::string ignored;
    if (!chapName.empty()) services.config.RemoveChapPermission(id, &ignored);
    return ErrorReply(kStatusFailed, error);
  }
  // The row keeps the initiator: a CHAP permission saved without its row lists without it.
  auto rows = Permissions(services);
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& row) { return row[kPermissionId] == id; }),
             rows.end());
  rows.push_back({id, target->name, initiator, access, chapName});
  services.TargetsChanged();
  return Saved(services.store.SetRows(kPermissions, rows, &error), error,
               ControlReply::Ok().Field("Id", id));
}

// Sessions logged in with a CHAP name no longer admitted on a target (`target` empty: on every
// target) end: the credentials they proved no longer let anyone in, and an administrator who
// takes a permission away means it at once. A permission still there that covers the target
// under the same CHAP name keeps them.
void EndSessionsOfRemovedChap(CommandServices& services, const std::string& target, const std::string& chapName) {
  if (!services.endChapSessions || chapName.empty()) return;
  const std::vector<ChapPermission> left = services.config.ChapPermissions();
  for (const TargetRecord& record : services.config.Targets()) {
    if (!target.empty() && !ssc::EqualsNoCase(record.name, target)) continue;
    const bool stillAdmitted = std::any_of(left.begin(), left.end(), [&](const ChapPermission& p) {
      return p.CoversTarget(record.name) && p.local.name == chapName;
    }) || (record.initiator_chap && record.initiator_chap->name == chapName);
    if (!stillAdmitted) services.endChapSessions(record.name, chapName);
  }
}

ControlReply RemovePermission(CommandServices& services, const CommandLine& line) {
  ControlReply reply;
  std::string id;
  if (!RequireOption(line, "Id", &id, &reply)) return reply;
  auto rows = Permissions(services);
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row[0] == id; });
  if (found == rows.end()) return ErrorReply(kStatusFailed, "no permission '" + id + "'");
  const ControlStore::Row removed = *found;
  rows.erase(found);
  std::string error;
  const std::optional<ChapPermission> own = services.config.FindChapPermission(id);
  const bool ownCredentials = own.has_value();
  if (ownCredentials) {
    if (!services.config.RemoveChapPermission(id, &error)) return ErrorReply(kStatusFailed, error);
    services.TargetsChanged();
    EndSessionsOfRemovedChap(services, own->target, own->local.name);
  }
  if (auto target = services.config.Target(removed[kPermissionTarget]);
      target && !removed[kPermissionInitiator].empty()) {
    // A row of an initiator (a CHAP permission of the automation library's form has none).
    if (!services.config.Disallow(removed[kPermissionTarget], kTargetAccess, {removed[kPermissionInitiator]},
                                  &error)) {
      return ErrorReply(kStatusFailed, error);
    }
    // An older file kept the CHAP of such rows as the target's one credential: it goes with
    // the last row that named a CHAP user.
    const bool chapLeft = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
      return row[kPermissionTarget] == removed[kPermissionTarget] && !row[kPermissionChapName].empty() &&
             !services.config.FindChapPermission(row[kPermissionId]);
    });
    target = services.config.Target(removed[kPermissionTarget]);
    if (!ownCredentials && !removed[kPermissionChapName].empty() && !chapLeft && target) {
      target->initiator_chap.reset();
      target->target_chap.reset();
      if (!services.config.PutTarget(*target, &error)) return ErrorReply(kStatusFailed, error);
    }
    services.TargetsChanged();
    if (!ownCredentials) EndSessionsOfRemovedChap(services, target ? target->name : std::string(), removed[kPermissionChapName]);
  }
  return Saved(services.store.SetRows(kPermissions, rows, &error), error);
}

// "disconnect -targetID:<target> -initiator:<name>", or the short form "disconnect <target id>
// -initiator:<name>": ends the initiator's sessions on the target. The service knows a target
// by its name, which is the id the client sends.
ControlReply Disconnect(CommandServices& services, const CommandLine& line) {
  ControlReply reply;
  std::string targetId;
  std::string initiator;
  if (line.Option("targetID")) {
    if (!RequireOption(line, "targetID", &targetId, &reply)) return reply;
  } else {
    targetId = line.words.size() > 1 ? line.words[1] : "";
    if (targetId.empty()) return ErrorReply(kStatusParameterError, "disconnect needs a target");
  }
  if (!RequireOption(line, "initiator", &initiator, &reply)) return reply;
  if (!services.endSessions) return NotSupported("Disconnecting initiators without an iSCSI engine");
  const auto target = services.config.Target(targetId);
  if (!target) return ErrorReply(kStatusFailed, "no target '" + targetId + "' is configured");
  const std::vector<std::string> ended = services.endSessions(target->name, {initiator});
  if (ended.empty()) {
    return ErrorReply(kStatusFailed,
                      "the initiator '" + initiator + "' has no session on the target '" + target->name + "'");
  }
  RecordEvent(services, EventCode::kInitiatorDisconnected, EventSeverity::kWarning,
              ended.front() + ";" + target->name);
  return ControlReply::Ok();
}

}  // namespace

bool RemoveTargetWithPermissions(CommandServices& services, std::string_view name, std::string* error) {
  const auto hold = services.store.HoldForChange();
  if (!services.config.RemoveTarget(name, error)) return false;
  auto rows = services.store.Rows(kPermissions);
  const auto before = rows.size();
  std::erase_if(rows, [&](const ControlStore::Row& row) {
    return !row.empty() && row.size() > kPermissionTarget && !row[kPermissionTarget].empty() &&
           ssc::EqualsNoCase(row[kPermissionTarget], name);
  });
  if (rows.size() != before && !services.store.SetRows(kPermissions, rows, error)) return false;
  // The access rules lose the gone target from their destinations; a rule it was the only
  // destination of goes with it: left with none, it would match every target (an allow rule
  // would admit its initiators everywhere), and a new target of the name would find it.
  std::vector<ControlStore::Row> rules = AccessRules(services.store);
  bool changed = false;
  std::erase_if(rules, [&](ControlStore::Row& rule) {
    std::vector<std::string> destinations = SplitItems(rule[kRuleDestinations], "|");
    const auto removed = std::erase_if(destinations, [&](const std::string& d) { return ssc::EqualsNoCase(d, name); });
    if (removed == 0) return false;
    changed = true;
    std::string joined;
    for (const std::string& destination : destinations) joined += (joined.empty() ? "" : "|") + destination;
    rule[kRuleDestinations] = joined;
    return destinations.empty();
  });
  return !changed || services.store.SetRows(kAccessRulesTable, rules, error);
}

bool CopyTargetPermissions(CommandServices& services, std::string_view from, std::string_view to,
                           std::string* error) {
  const auto hold = services.store.HoldForChange();
  for (ChapPermission permission : services.config.ChapPermissions()) {
    if (permission.target.empty() || !permission.CoversTarget(from)) continue;
    permission.id = NewPermissionId(services);
    permission.target = std::string(to);
    if (!services.config.AddChapPermission(permission, error)) return false;
  }
  std::vector<ControlStore::Row> rules = AccessRules(services.store);
  bool changed = false;
  for (ControlStore::Row& rule : rules) {
    const std::vector<std::string> destinations = SplitItems(rule[kRuleDestinations], "|");
    const auto names = [&](std::string_view target) {
      return std::any_of(destinations.begin(), destinations.end(),
                         [&](const std::string& d) { return ssc::EqualsNoCase(d, target); });
    };
    if (!names(from) || names(to)) continue;
    rule[kRuleDestinations] += "|" + std::string(to);
    changed = true;
  }
  return !changed || services.store.SetRows(kAccessRulesTable, rules, error);
}

ControlReply ListTargets(CommandServices& services) {
  ControlReply reply;
  for (const TargetRecord& target : services.config.Targets()) {
    reply.Field("TargetName", target.name).Field("TargetAlias", target.alias).Field("TargetId", target.name);
    reply.Field("InitiatorCHAP", target.initiator_chap ? target.initiator_chap->name : "");
    reply.Field("clustered", target.clustered ? "yes" : "no");
    // The console gives each device its LUN from these two lists, position by position: an
    // entry of "TargetLuns" begins with the LUN, then "-" and the device.
    std::string luns, devices;
    for (const auto& [lun, device] : target.luns) {
      luns += (luns.empty() ? "" : ",") + std::to_string(lun) + "-" + device;
      devices += (devices.empty() ? "" : ",") + device;
    }
    reply.Field("TargetLuns", luns).Field("TargetDevices", devices);
    for (const auto& [lun, device] : target.luns) {
      reply.Field("LUN", std::to_string(lun)).Field("Device", device);
    }
  }
  return reply;
}

ControlReply ListPermissions(CommandServices& services) {
  ControlReply reply;
  for (const auto& row : Permissions(services)) {
    reply.Field("Id", row[0]).Field("TargetName", row[1]).Field("initiator", row[2]);
    reply.Field("access", row[3]).Field("chapName", row[4]);
    // The automation library's names of the target and the credentials. A secret stays in the
    // configuration: the list shows one star per character, which is as much as a client needs
    // to judge the secret's length.
    reply.Field("target", row[1]).Field("chapLocalName", row[4]);
    std::string secret, peerName, peerSecret;
    if (const auto permission = services.config.FindChapPermission(row[0])) {
      secret = permission->local.secret;
      if (permission->peer) {
        peerName = permission->peer->name;
        peerSecret = permission->peer->secret;
      }
    } else if (const auto target = services.config.Target(row[1]);
               target && target->initiator_chap && !row[4].empty() && target->initiator_chap->name == row[4]) {
      secret = target->initiator_chap->secret;
      if (target->target_chap) {
        peerName = target->target_chap->name;
        peerSecret = target->target_chap->secret;
      }
    }
    reply.Field("chapLocalSecret", os::StarredSecret(secret)).Field("chapPeerName", peerName);
    reply.Field("chapPeerSecret", os::StarredSecret(peerSecret));
  }
  return reply;
}

void AddTargetCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("addtarget", Access::kLoggedIn, [s](ControlSession&, const CommandLine& line) {
    return DefineTarget(*s, line, ServiceConfig::Definition::kNew);
  });
  table.Add("redefinetarget", Access::kLoggedIn, [s](ControlSession&, const CommandLine& line) {
    return DefineTarget(*s, line, ServiceConfig::Definition::kExisting);
  });
  table.Add("targetdevices", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return TargetDevices(*s, line); });
  table.Add("disconnect", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return Disconnect(*s, line); });
  table.Add("permission", Access::kLoggedIn, [s](ControlSession&, const CommandLine& line) {
    const auto hold = s->store.HoldForChange();
    const std::string cmd = OptionText(line, "cmd");
    if (cmd == "add") return AddPermission(*s, line);
    if (cmd == "remove") return RemovePermission(*s, line);
    return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of permission");
  });
}

}  // namespace storage_service::control
