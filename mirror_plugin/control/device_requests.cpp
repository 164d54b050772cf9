// A device's requests: synchronisation, partners and channels, storage and notifications,
// information and flags (the snapshot and mount requests are in snapshot_requests.cpp).
#include <string.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/browser/path_resolution.h"
#include "mirror_plugin/control/change_partner_chap.h"
#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/device_request_scan.h"
#include "mirror_plugin/control/header_bridge.h"
#include "mirror_plugin/control/operation_status_request.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr char kPartnerInvalid[] = "Failed: connection with partner node is invalid.";
constexpr char kInitSyncRunning[] =
    "Failed: operation cannot be completed. Running of initial synchronization is in progress.";
constexpr char kUnsupportedSync[] = "Failed: unsupported synchronization type.";
constexpr uint16_t kEventRestorePartnerManually = 0x331;

// `format` must take exactly one text; callers with a fixed line pass "%s" and the line.
void TraceHa(const char* format, const char* text) {
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, format, text);
}

// A synchronisation setting: refused when a partner could not be told, failed when the header
// could not keep it (the value is applied all the same).
const char* SettingText(uint32_t result) {
  if (result == 0) return kCompleted;
  return result == 1229 ? kPartnerInvalid : kCannotComplete;
}

// Success is result 1 here, not 0, and 2 means still pending. `detail` refines a success (2: the
// start comes later) and otherwise names the cause of a failure, so result 0 with detail 3 reads
// "storage is invalid". It is not looked at for results 2 and 1630.
const char* InitialSyncText(uint32_t result, uint32_t detail) {
  if (result == 1) {
    return detail == 2 ? "Completed: storage initialization in progress. The nodes initial "
                         "synchronization will be started later."
                       : kCompleted;
  }
  if (result == 2) return "Pending";
  if (result == 1630) return kUnsupportedSync;
  switch (detail) {
    case 1: return "Failed: can't establish connection with the partner(s).";
    case 3: return "Failed: storage is invalid.";
    case 4: return "Failed: error occurred while initial synchronization process was running.";
    case 5: return kInternalError;
    case 6: return "Failed: Operation cannot be completed. Can't send command to the partner node.";
    case 7: return "Failed: synchronization command isn't supported by this node.";
    case CHADevice::kReasonServedData:
      return "Failed: the mirror has served clients and a clearing would remove their data; ask "
             "for the clearing with RemoveData set to yes to remove it.";
    default: return kCannotComplete;
  }
}

// Maps the device's result to the console's text. A code without a case becomes the internal error
// text, so a new result of SynchronizeCurrentNode needs its own line here to be told apart.
const char* SynchronizeText(uint32_t result) {
  switch (result) {
    case 0: return kCompleted;
    case 5: return "Failed: synchronization command isn't supported by this node.";
    case 19: return "Failed: storage is read-only(write protected).";
    case 21: return "Failed: storage is not ready.";
    case 170: return "Failed: another snapshot operation is in progress.";
    case 183: return "Failed: node already in synchronizing state.";
    case 1168: return "Failed: can't find available or valid partner for synchronization.";
    case 1201:
      return "Failed: connection with one of partner node is invalid. Partner node has higher "
             "priority or partner node has synchronized/synchronizing state.";
    case 1229: return "Failed: connection with the synchronizer or partner node is invalid.";
    case 1242: return "Failed: some partner node is already starting synchronization for current node.";
    case 1247: return "Failed: node already synchronized.";
    case 1352: return "Failed: synchronizer has invalid state.";
    case 1630: return kUnsupportedSync;
    case 4320: return "Failed: synchronization failed on the partner side.";
    case 5023: return "Failed: node has invalid synchronization state.";
    default: return kInternalError;
  }
}

const char* RestorePartnerText(uint32_t result) {
  switch (result) {
    case 0: return kCompleted;
    case 87: return kIncompleteParameters;
    case 1168: return "Failed: can't find partner node.";
    case 1229: return kPartnerInvalid;
    case 1627: return "Failed: command was not sent, or command was failed on the partner side.";
    case 1630: return "Failed: unsupported partner node version.";
    default: return kInternalError;
  }
}

ScanResult AuthChapChange(DeviceRequestScan& s) {
  LogDetail("Received change authentication CHAP request");
  s.state.request = "AuthChapChange";
  // The fields are looked for behind the first pair, which is expected to be the request itself.
  const uint32_t from = 1;
  const char* partner = s.Find("PartnerTargetName", from);
  const char* type = s.Find("AuthChapType", from);
  const char* login = s.Find("AuthChapLogin", from);
  const char* password = s.Find("AuthChapPassword", from);
  const char* mutual_name = s.Find("AuthMChapName", from);
  const char* mutual_secret = s.Find("AuthMChapSecret", from);
  // A field that was not sent goes on as a null pointer and one sent without a value as "", so
  // ChangePartnerAuthChap can tell the two apart.
  const uint32_t result = ChangePartnerAuthChap(&s.device, partner, type, login, password,
                                                mutual_name, mutual_secret);
  s.state.text = result == 0 ? kCompleted : kCannotComplete;
  return {ScanNext::kEnd};
}

ScanResult PairPartnerLinks(DeviceRequestScan& s) {
  s.state.request = "PairPartnerLinks";
  std::string partner;
  if (!s.Text("PartnerTargetName", 1, &partner)) return {ScanNext::kEnd};
  // The secret is checked before the device is asked, so a malformed one changes nothing. The log
  // line below names the partner but not the value.
  std::optional<std::string> secret = LinkSecretOfRequest(s.Find("LinkSecret", 1));
  if (!secret) {
    LogAlways("The pairing with the partner '%s' was refused: its link secret is not 64 "
              "hexadecimal digits.",
              partner.c_str());
    s.state.text = "Failed: the link secret is not 64 hexadecimal digits.";
    return {ScanNext::kEnd};
  }
  const uint32_t result = s.device.PairWithPartner(partner, *secret);
  // Clears this copy before the result is looked at, so it happens on every outcome of the
  // pairing. explicit_bzero is used because a plain memset on a string that is not read again may
  // be dropped by the compiler.
  explicit_bzero(secret->data(), secret->size());
  switch (result) {
    case 0: s.state.text = kCompleted; break;
    case 1168: s.state.text = "Failed: can't find partner node."; break;
    default: s.state.text = kCannotComplete; break;
  }
  return {ScanNext::kEnd};
}

ScanResult InitSynchronize(DeviceRequestScan& s) {
  s.state.request = "InitSynchronize";
  uint32_t auto_mount = 0;
  uint32_t type = 0;
  std::string synchronizer;
  // The first field that cannot be read ends the request, with the failure text already set by the
  // reader. Fields that are missing count as 0 or "".
  if (!s.Number("AutoMount", 0, 0, &auto_mount) || !s.Number("SynchronizationType", 0, 0, &type) ||
      !s.Text("SynchronizerTargetName", 0, &synchronizer)) {
    return {ScanNext::kEnd};
  }
  // A clearing of a mirror that has served is the removal of its data, asked for by name.
  const char* removal = s.Find("RemoveData", 0);
  // A missing pair or any value other than "yes" leaves this false; the device can then refuse
  // with kReasonServedData, which InitialSyncText words as a request for RemoveData.
  const bool remove_data = removal != nullptr && ssc::EqualsNoCase(removal, "yes");
  LogInfo("Event: Received initial synchronization command from console (Type: %d, "
          "Synchronizer: '%s')",
          static_cast<int>(type), synchronizer.c_str());
  // Preset to the code that InitialSyncText words as an unsupported type, so a type that fails the
  // check below gets that answer without the device being called.
  uint32_t result = 1630;
  uint32_t detail = 0;
  if (IsInitialSynchronizationType(type)) {
    result = s.device.InitialSynchronization(type, auto_mount, synchronizer, &detail, remove_data);
  } else {
    LogAlways("Unknown or unsupported type of initial synchronization (%d)!", static_cast<int>(type));
  }
  s.state.text = InitialSyncText(result, detail);
  // The default result lets the scan go on. The request's own fields, such as "AutoMount", are
  // then looked at as possible requests too and passed over, as no handler takes them.
  return {};
}

ScanResult Synchronize(DeviceRequestScan& s) {
  s.state.request = "Synchronize";
  uint32_t type = 0;
  uint32_t snapshot = 0;
  std::string synchronizer;
  if (!s.Number("SynchronizationType", 0, 0, &type) || !s.Number("SnapshotID", 0, 0, &snapshot) ||
      !s.Text("SynchronizerTargetName", 0, &synchronizer)) {
    return {ScanNext::kEnd};
  }
  LogInfo("Event: Received Synchronize command from console (SynchType = %d, Synchronizer = "
          "'%s', snapshot = %u)",
          static_cast<int>(type), synchronizer.c_str(), snapshot);
  // Tested before the type, so while an initial synchronisation is starting even an unsupported
  // type is answered with that text.
  if (s.device.IsInitSyncStartInProgress()) {
    s.state.text = kInitSyncRunning;
  } else if (type == 1 || type == 2 || type == 6 || type == 7) {
    s.state.text = SynchronizeText(s.device.SynchronizeCurrentNode(synchronizer, type, snapshot));
  } else {
    LogAlways("Unknown or unsupported synchronization type(%d)!", static_cast<int>(type));
    s.state.text = kUnsupportedSync;
  }
  return {ScanNext::kEnd};
}

ScanResult SetDelay(DeviceRequestScan& s) {
  s.state.request = "SetDelayForSynchronization";
  uint32_t delay = 0;
  if (!s.OwnNumber(&delay)) return {ScanNext::kEnd};
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Received setting synchronization delay(%u ms) command\n", delay);
  s.state.text = SettingText(s.device.SetSynchronizationDelay(delay, true));
  return {};
}

ScanResult SyncTrafficShare(DeviceRequestScan& s) {
  s.state.request = "SyncTrafficShare";
  // The share is the "share" pair's when there is one, else the request's own value.
  uint32_t share = 0;
  // Find returns null only when there is no "share" pair, so a pair with an unreadable value is
  // refused and does not fall back to the request's own. "SyncTrafficShare" = "30" alone gives 30;
  // with "share" = "50" beside it, 50.
  if (s.Find("share", 0) != nullptr ? !s.Number("share", 0, 0, &share) : !s.OwnNumber(&share)) {
    return {ScanNext::kEnd};
  }
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Received synchronization traffic share: %u%%.\n", share);
  s.state.text = SettingText(s.device.SetSynchronizationTrafficShare(share, true));
  return {};
}

ScanResult SetAutoSyncPriority(DeviceRequestScan& s) {
  s.state.request = "SetAutoSyncPriority";
  uint32_t priority = 0;
  if (!s.OwnNumber(&priority)) return {ScanNext::kEnd};
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Received set auto sync priority (%u) command\n", priority);
  // A static call: the priority is not set through this request's device object. It returns no
  // result here, so once the number can be read the answer is "completed".
  CHADevice::SetAutoSyncPriority(priority);
  s.state.text = kCompleted;
  return {};
}

ScanResult SetFailoverConfType(DeviceRequestScan& s) {
  s.state.request = "SetFailoverConfType";
  uint32_t type = 0;
  if (!s.OwnNumber(&type)) return {ScanNext::kEnd};
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Failover configuration type(%u) command has been received.\n", type);
  s.state.text = s.device.SetFailoverConfigType(type) == 0 ? kCompleted : kCannotComplete;
  return {};
}

ScanResult RemovePartner(DeviceRequestScan& s) {
  LogInfo("Received \"Remove partner\" command.");
  s.state.request = "RemovePartner";
  const std::string partner = s.pairs[0].value != nullptr ? s.pairs[0].value : "";
  // An empty or overlong name is refused here, so the device is asked only with a name of 1 to 259
  // characters.
  if (partner.empty()) {
    LogAlways("Unable to execute command. Partner name was not specified.");
    s.state.text = kCannotComplete;
  } else if (partner.size() > kPairTextCapacity) {
    s.state.text = kCannotComplete;
  } else {
    s.state.text = s.device.RemovePartner(partner) == 0 ? kCompleted : kCannotComplete;
  }
  return {};
}

ScanResult AddPartner(DeviceRequestScan& s) {
  LogInfo("Received \"Add partner\" command.");
  s.state.request = "AddPartner";
  bool parsed = false;
  // `parsed` tells whether the pairs could be read at all; `result` counts only when it is true.
  // Unreadable pairs end the scan, while a failure of the device itself leaves it running.
  const uint32_t result = AddPartnersFromPairs(s.device, s.pairs, s.count, &parsed);
  if (!parsed) {
    s.state.text = "Failed: invalid partner info.";
    return {ScanNext::kEnd};
  }
  switch (result) {
    case 0: s.state.text = kCompleted; break;
    case 13: s.state.text = "Failed: invalid partner info."; break;
    case 6628: s.state.text = "Failed: There is not enough space on the snapshots storage."; break;
    default: s.state.text = kCannotComplete; break;
  }
  return {};
}

// Reads all fields first, then checks channel type, action and port in that order; the first one
// that fails decides the answer. The device is called only when all three are good.
ScanResult AddRemovePartnerInterface(DeviceRequestScan& s) {
  s.state.request = "AddRemovePartnerInterface";
  std::string action, partner, channel, ip;
  if (!s.Text("Action", 1, &action) || !s.Text("PartnerTargetName", 1, &partner) ||
      !s.Text("ChannelType", 1, &channel) || !s.Text("IP", 1, &ip)) {
    return {ScanNext::kEnd};
  }
  // Read this early so that the trace below can show it; 0 stands for a missing or unusable port
  // and is refused further down.
  const uint16_t port = DeviceRequestScan::TcpPort(s.Find("Port", 1));
  uint32_t priority = 0;
  // Read for both actions, so a malformed "Priority" also refuses a removal, although
  // RemovePartnerInterface does not take it.
  if (!s.Number("Priority", 1, 0, &priority)) return {ScanNext::kEnd};
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Add interface: action:%s, partner:'%s', channelType:%s, ip:%s, port:%u, priority:%d.\n",
          action.c_str(), partner.c_str(), channel.c_str(), ip.c_str(), static_cast<unsigned>(port),
          static_cast<int>(priority));
  uint32_t type = 0;
  // The channel type is compared exactly, so "Sync" is unknown, while the action below is taken in
  // any case. Type 0 stays as the mark of an unknown channel.
  if (channel == "sync") type = 1;
  if (channel == "heartbeat") type = 2;
  if (type == 0) {
    LvTrace(kTraceErrorLevel, kTraceHaError, kControlRequest, "Unknown channel type '%s'\n",
            channel.c_str());
    s.state.text = "Failed: unknown channel type.";
    return {ScanNext::kEnd};
  }
  const bool add = ssc::EqualsNoCase(action, "add");
  if (!add && !ssc::EqualsNoCase(action, "remove")) {
    LvTrace(kTraceErrorLevel, kTraceHaError, kControlRequest, "Unknown action type '%s'\n",
            action.c_str());
    s.state.text = "Failed: unknown action type.";
    return {ScanNext::kEnd};
  }
  // A value that is no TCP port is refused, never cut to one that the link would then name (nor
  // read up to a character that is no digit).
  if (port == 0) {
    LvTrace(kTraceErrorLevel, kTraceHaError, kControlRequest, "Invalid port '%s'\n",
            s.Find("Port", 1) != nullptr ? s.Find("Port", 1) : "");
    s.state.text = kCannotComplete;
    return {ScanNext::kEnd};
  }
  const uint32_t result =
      add ? s.device.AddPartnerInterface(partner, type, ip, port, priority)
          : s.device.RemovePartnerInterface(partner, type, ip, port);
  if (result != 0) {
    s.state.text = kCannotComplete;
    return {ScanNext::kEnd};
  }
  s.state.text = kCompleted;
  return {};
}

ScanResult DeleteTargetDevicesAtPartners(DeviceRequestScan& s) {
  s.state.request = "DeleteTargetDevicesAtPartners";
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, "Delete target and its devices at partners\n");
  uint32_t target = 0, devices = 0, stored = 0, service = 0;
  // A flag that is missing counts as 0, so what the client does not ask for is sent to the
  // partners as not asked for.
  if (!s.Number("IsDeleteTarget", 1, 0, &target) || !s.Number("IsDeleteDevices", 1, 0, &devices) ||
      !s.Number("StoredData", 1, 0, &stored) || !s.Number("ServiceData", 1, 0, &service)) {
    return {ScanNext::kEnd};
  }
  // Every result other than 0 is shown as an invalid connection with the partner, whatever the
  // cause.
  const uint32_t sent = s.device.SendDeleteTargetDevicesToPartners(target, devices, stored, service);
  s.state.text = sent == 0 ? kCompleted : kPartnerInvalid;
  return {};
}

ScanResult GetOneTimeAuthToPartner(DeviceRequestScan& s) {
  s.state.request = "GetOneTimeAuthToPartner";
  const std::string partner = s.Own();
  LogInfo("Event: Received get one time auth to the partner node '%s'.", partner.c_str());
  std::string login, password;
  // The length is tested first, so an overlong name never reaches the partner request. The log
  // line above names the partner; the login and password go into the answer alone.
  if (partner.size() > kPairTextCapacity ||
      s.device.SendOneTimeAuthRequestToPartner(partner, &login, &password) != 0) {
    s.state.text = kCannotComplete;
    return {};
  }
  return {ScanNext::kAnswered,
          ssc::WriteAnswer({{"login", login}, {"password", password}}, s.answer, s.length)};
}

// Serves both requests, which differ in their name, the log line and the device call. The size is
// the request's own value, read as a 64-bit decimal number.
ScanResult ResizeOrReserve(DeviceRequestScan& s, bool reserve) {
  const std::string own = s.Own();
  s.state.request = reserve ? "Reserve" : "Resize";
  if (reserve) {
    LogInfo("Received Reserve command: %s\n", own.c_str());
  } else {
    LogInfo("Received Extend command: %s\n", own.c_str());
  }
  uint64_t size = 0;
  // The reader has set the failure text; the scan goes on, and the text stands unless a later
  // request in the same list replaces it.
  if (!s.OwnNumber64(&size)) return {};
  // Zero is refused before the device is called.
  if (size == 0) {
    s.state.text = kCannotComplete;
    return {};
  }
  const uint32_t result = reserve ? s.device.Reserve(size) : s.device.Resize(size);
  s.state.text = result == 0     ? kCompleted
                 : result == 112 ? "Failed: There is not enough space on the disk."
                                 : kCannotComplete;
  return {};
}

ScanResult DisksInfo(DeviceRequestScan& s) {
  s.state.request = "DisksInfo";
  LvTrace(kTraceWarningLevel, kTraceHaWarning, kControlRequest, "Received DisksInfo command.\n");
  // The device writes straight into the caller's buffer. It gets the length by value, so `*length`
  // stays as given on success; ListDeviceFiles below passes the pointer instead.
  if (s.device.GetDisksInfo(s.answer, *s.length) == 0) return {ScanNext::kAnswered};
  s.state.text = kCannotComplete;
  return {};
}

ScanResult ListDeviceFiles(DeviceRequestScan& s) {
  s.state.request = "ListDeviceFiles";
  LvTrace(kTraceDetailLevel, kTraceHaInfo, kControlRequest, "Received ListDeviceFiles command.\n");
  if (s.device.TrackStorages(s.answer, s.length) == 0) return {ScanNext::kAnswered};
  s.state.text = kCannotComplete;
  return {};
}

ScanResult LogDir(DeviceRequestScan& s) {
  // A null result means that the path does not resolve within the folder table. The table is
  // dereferenced, so the context must carry one when this request arrives.
  if (Browser_ParsePath(s.Own(), *s.context.folders, nullptr) == nullptr) {
    LogAlways("Only paths specified in 'imgdir' allowed");
    s.state.text = kInvalidPath;
  }
  return {};
}

// The last branch takes any name that is not one of the first three as the attach notice, so Run
// must pass only the four notification names. The device calls give no result, and the answer is
// "completed" in each case.
ScanResult Notify(DeviceRequestScan& s, const char* name) {
  s.state.request = name;
  if (ssc::EqualsNoCase(name, "PreCloseDeviceNotify")) {
    TraceHa("%s", "Received pre-close device notify\n");
    s.device.PreCloseDeviceNofify();
  } else if (ssc::EqualsNoCase(name, "PreStopServiceNotify")) {
    TraceHa("%s", "Received pre-stop service notify\n");
    s.device.PreStopServiceNofify();
  } else if (ssc::EqualsNoCase(name, "PreDetachDeviceNotify")) {
    TraceHa("%s", "Received pre-detach device notify\n");
    s.device.PreDetachDeviceNofify();
  } else {
    TraceHa("%s", "Received attach device notify\n");
    s.device.AttachDeviceNofify();
  }
  s.state.text = kCompleted;
  return {};
}

ScanResult RestoreCurrentNode(DeviceRequestScan& s) {
  s.state.request = "RestoreCurrentNode";
  TraceHa("%s", "Received restore current node command\n");
  // Two states are refused before anything is changed: a starting initial synchronisation, which
  // also ends the scan, and a partner that is already synchronised.
  if (s.device.IsInitSyncStartInProgress()) {
    s.state.text = kInitSyncRunning;
    return {ScanNext::kEnd};
  }
  if (s.device.IsExistSynchronizedPartner()) {
    s.state.text = "Failed: Operation cannot be completed. Current node has the partner node(s) "
                   "in synchronized state.";
  } else if (s.device.RestoreCurrentNode(nullptr) != 0) {
    s.state.text = kCannotComplete;
  } else {
    // The event and the switching off of fast synchronisation follow only a restore that
    // succeeded; a failed one leaves both undone.
    s.device.ReportEventA(kEventRestorePartnerManually, {s.device.TargetName()});
    s.device.DisableFastSyncForPartners();
    s.state.text = kCompleted;
  }
  return {};
}

ScanResult RestorePartnerNode(DeviceRequestScan& s) {
  s.state.request = "RestorePartnerNode";
  TraceHa("%s", "Received restore partner node command\n");
  const std::string partner = s.Own();
  // Own() sets no limit on the length, so it is checked here. An empty name is passed on for the
  // device to judge.
  s.state.text = partner.size() > kPairTextCapacity
                     ? kCannotComplete
                     : RestorePartnerText(s.device.RestorePartnerNode(partner));
  return {};
}

ScanResult GetDeviceInfoInXML(DeviceRequestScan& s) {
  s.state.request = "GetDeviceInfoInXML";
  uint32_t size = 0;
  // The first call has no buffer and serves to learn the size.
  uint32_t result = s.device.GetDeviceInformationXML(nullptr, &size);
  std::unique_ptr<char[]> text;
  // Result 122 means that the buffer was too small and `size` now holds what is needed. It is a
  // loop because the information can grow between two calls: if 5000 bytes were asked for and 5200
  // are needed by then, it allocates again.
  while (result == 122 && size > 0) {
    text.reset(new (std::nothrow) char[size]);
    // Leaves `result` at 122, so a failed allocation ends in the internal error text below and not
    // in an exception.
    if (!text) break;
    result = s.device.GetDeviceInformationXML(text.get(), &size);
  }
  if (result != 0 || !text) {
    s.state.text = kInternalError;
    return {};
  }
  return {ScanNext::kAnswered, ssc::WriteAnswer({{"xml", text.get()}}, s.answer, s.length)};
}

// Writes one line per action behind a leading line break. An available action "A" gives
// "name:A,available:yes"; an unavailable one goes on with its error source, quoted error text and
// message key, then one ",IDSparam:" per message parameter. Without records the text is empty and
// has no line break either.
std::string FormatAvailableActions(const std::vector<ActionRecord>& records) {
  if (records.empty()) return "";
  std::string text = "\n";
  for (const ActionRecord& r : records) {
    std::string line = "name:" + r.name + ",available:" + (r.available ? "yes" : "no");
    if (!r.available) {
      line += ",errorsource:" + r.error_source + ",errorstring:\"" + r.error_string +
              "\",errorIDS:" + r.error_message_key;
      for (const std::string& p : r.message_parameters) line += ",IDSparam:" + p;
    }
    text += line + "\n";
  }
  return text;
}

ScanResult AvailableActions(DeviceRequestScan& s) {
  s.state.request = "AvailableActions";
  std::vector<ActionRecord> records;
  s.device.GetAvailbaleActions(&records);
  return {ScanNext::kAnswered,
          ssc::WriteAnswer({{"AvailableActions", FormatAvailableActions(records)}}, s.answer,
                           s.length)};
}

ScanResult SetFlag(DeviceRequestScan& s) {
  s.state.request = "SetFlag";
  const char* value = s.Find("FlagValue", 1);
  // Checked apart from the number, because Number would take a missing pair as 0 and the flag
  // would be set to 0 unasked. It also comes before the check of the flag's name, so a request
  // that lacks the value is answered with that first.
  if (value == nullptr) {
    s.state.text = kIncompleteParameters;
    return {ScanNext::kEnd};
  }
  if (!ssc::EqualsNoCase(s.Own(), "SMISHidden")) {
    s.state.text = "Failed: unknown flag name.";
    return {ScanNext::kEnd};
  }
  uint32_t flag = 0;
  if (!s.Number("FlagValue", 1, 0, &flag)) return {ScanNext::kEnd};
  s.device.SetFlag(kFlagSmisHidden, flag);
  s.state.text = kCompleted;
  return {};
}

// Picks the handler by name, in any case. `handled` is set to true up front and is left to
// SnapshotRequest to take back, which is tried last and so also sees the names that are mere
// fields. A new request must be listed before that call.
ScanResult Run(DeviceRequestScan& s, const char* name, bool* handled) {
  auto is = [&](const char* request) { return ssc::EqualsNoCase(name, request); };
  *handled = true;
  if (is("AuthChapChange")) return AuthChapChange(s);
  if (is("PairPartnerLinks")) return PairPartnerLinks(s);
  if (is("InitSynchronize")) return InitSynchronize(s);
  if (is("Synchronize")) return Synchronize(s);
  if (is("SetDelayForSynchronization")) return SetDelay(s);
  if (is("GetOperationStatus")) return GetOperationStatus(s);
  if (is("SyncTrafficShare")) return SyncTrafficShare(s);
  if (is("SetAutoSyncPriority")) return SetAutoSyncPriority(s);
  if (is("SetFailoverConfType")) return SetFailoverConfType(s);
  if (is("RemovePartner")) return RemovePartner(s);
  if (is("AddPartner")) return AddPartner(s);
  if (is("AddRemovePartnerInterface")) return AddRemovePartnerInterface(s);
  if (is("DeleteTargetDevicesAtPartners")) return DeleteTargetDevicesAtPartners(s);
  if (is("GetOneTimeAuthToPartner")) return GetOneTimeAuthToPartner(s);
  if (is("Resize")) return ResizeOrReserve(s, false);
  if (is("Reserve")) return ResizeOrReserve(s, true);
  if (is("DisksInfo")) return DisksInfo(s);
  if (is("ListDeviceFiles")) return ListDeviceFiles(s);
  if (is("LogDir")) return LogDir(s);
  if (is("PreCloseDeviceNotify") || is("PreStopServiceNotify") || is("PreDetachDeviceNotify") ||
      is("AttachDeviceNotify")) {
    return Notify(s, name);
  }
  if (is("RestoreCurrentNode")) return RestoreCurrentNode(s);
  if (is("RestorePartnerNode")) return RestorePartnerNode(s);
  if (is("GetType")) {
    return {ScanNext::kAnswered, ssc::WriteAnswer({{"Type", "Duplane"}}, s.answer, s.length)};
  }
  if (is("StorageFeaturesInfo")) {
    return {ScanNext::kAnswered,
            ssc::WriteAnswer({{"StorageIsExtendSupported", "No"}}, s.answer, s.length)};
  }
  if (is("GetDeviceInfoInXML")) return GetDeviceInfoInXML(s);
  if (is("AvailableActions")) return AvailableActions(s);
  if (is("SetFlag")) return SetFlag(s);
  return SnapshotRequest(s, name, handled);
}

}  // namespace

// Looks at each pair as a possible request, so one list can carry several that run in order. They
// share `state`: a later request overwrites the name and text of an earlier one, and the single
// final answer tells of the last.
ssc::Status DeviceControlRequest(const ControlContext& context, CHADevice& device,
                                 const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                 uint32_t* length) {
  // Kept because a handler may change `*length` and still fail; the final answer needs the room
  // that the caller gave.
  const uint32_t entry_length = *length;
  RequestState state;
  uint32_t n = 0;
  while (pairs != nullptr && n < count && pairs[n].name != nullptr) ++n;
  // The scan refers to `state` and does not copy it, so what the handlers set there is what
  // FinishSinglePair writes at the end.
  DeviceRequestScan scan{context, device, pairs, n, 0, answer, length, state};
  for (uint32_t i = 0; i < n; ++i) {
    scan.index = i;
    bool handled = false;
    const ScanResult result = Run(scan, pairs[i].name, &handled);
    // A name that no handler takes is a field of some other request and is not an error.
    if (!handled) continue;
    // The handler has written the buffer itself, so the single-pair answer must not follow and
    // overwrite it. Later pairs are not looked at.
    if (result.next == ScanNext::kAnswered) return result.status;
    if (result.next == ScanNext::kEnd) break;
  }
  return FinishSinglePair(state, answer, length, entry_length);
}

}  // namespace duplane
