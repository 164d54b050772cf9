// Devices: their creation through a device plug-in of the host, their list and description,
// their removal, and the control requests that the console addresses to a device or to a
// plug-in module ("control <device or module> -Request:"value" ..."), which go to that plug-in
// as name/value pairs and come back as the reply's fields; the image-folder browser requests
// go to the mirror plug-in whichever browser name they are addressed to.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/task_schedule.h"
#include "platform/storage_service/control/commands/task_schedule_commands.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/control/commands/last_snapshot.h"
#include "platform/storage_service/control/commands/stored_data.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/plugin_module.h"

namespace storage_service::control {
namespace {

using Access = CommandTable::Access;

// The plug-in of plain devices, for an "add" that names no module.
// The one image-folder browser is the mirror plug-in's: the browser requests that clients
// address to these names go to it.
constexpr char kBrowserModule[] = "Duplane";
constexpr const char* kBrowserNames[] = {"FileBrowser", "Vorlanset"};
constexpr const char* kBrowserRequests[] = {"CheckExists",  "ImageDirs",   "ListDir",
                                            "CreateDir",    "Delete",      "GetFreeSpace",
                                            "GetDiskSize",  "GetImageSize", "DetectDefaultStoragePoolPath"};
// The request that makes an image header, and its option naming the plug-in whose header it is.
constexpr char kCreateHeaderRequest[] = "CreateHeader";
constexpr char kHeaderPluginOption[] = "Type";
// Options of "add" that describe the command, not the device.
constexpr const char* kAddOnlyOptions[] = {"module", "alias"};
constexpr char kEui64Key[] = "Eui64Id";
constexpr char kLastSnapshotKey[] = "LastSnapshotId";

// A new EUI-64 identifier of a device, as 16 hexadecimal digits: clients (the SMI-S provider
// among them) tell devices apart by it, so one is drawn at random for every device whose
// creator names none, and kept with its creation pairs.
std::string NewEui64Id() {
  std::random_device source;
  const uint64_t value = (uint64_t{source()} << 32) | source();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Held while a device is made or removed: the host opens one device name at a time, and a
// name is checked and taken in one step.
std::mutex& DevicesChanging() {
  static std::mutex lock;
  return lock;
}

bool Yes(const std::string& value) { return ssc::EqualsNoCase(value, "yes") || value == "1"; }

ControlReply NoHost() { return NotSupported("Devices without a device plug-in host"); }

std::string TargetOf(const std::vector<TargetRecord>& targets, std::string_view device) {
  for (const TargetRecord& target : targets) {
    for (const auto& [lun, name] : target.luns) {
      if (ssc::EqualsNoCase(name, device)) return target.name;
    }
  }
  return {};
}

// What the device's plug-in says of it, then the creation pairs it does not name (the
// properties its creator gave it, which a plug-in need not keep); the creation pairs alone when
// it is not open.
ssc::Pairs DescribedPairs(CommandServices& services, const DeviceRecord& record) {
  if (services.devices != nullptr) {
    if (const auto device = services.devices->FindDevice(record.name)) {
      if (auto info = services.devices->DeviceInfo(*device)) {
        ssc::Pairs pairs = std::move(info->pairs);
        const size_t described = pairs.size();
        // A named pair, not a structured binding: a lambda may not capture a binding in C++20.
        for (const auto& pair : record.pairs) {
          const auto end = pairs.begin() + static_cast<std::ptrdiff_t>(described);
          const bool named =
              std::any_of(pairs.begin(), end, [&](const auto& p) { return ssc::EqualsNoCase(p.first, pair.first); });
          if (!named) pairs.push_back(pair);
        }
        return pairs;
      }
    }
  }
  return record.pairs;
}

// The device that names `name` as its "storage" (the device stacked over it); empty for none.
std::string ParentOf(const std::vector<DeviceRecord>& devices, const std::string& name) {
  for (const DeviceRecord& other : devices) {
    for (const auto& [key, value] : other.pairs) {
      if (ssc::EqualsNoCase(key, "storage") && ssc::EqualsNoCase(value, name) && !ssc::EqualsNoCase(other.name, name)) {
        return other.name;
      }
    }
  }
  return {};
}

// One `Device` record of a reply: "DeviceName" first (it starts the record on the client's
// side), then the fixed parameters, then every pair of the plug-in's description, the device's
// last snapshot id where it keeps snapshots, and "parent" for a device another one is stacked
// over. The type is the plug-in's own word where it gives one, so a device knows its kind from
// its plug-in.
void AddDeviceFields(CommandServices& services, const DeviceRecord& record, const std::vector<TargetRecord>& targets,
                     const std::vector<DeviceRecord>& devices, ControlReply& reply) {
  const ssc::Pairs pairs = DescribedPairs(services, record);
  std::string type = record.type;
  for (const auto& [name, value] : pairs) {
    if ((ssc::EqualsNoCase(name, "DeviceType") || ssc::EqualsNoCase(name, "Type")) && !value.empty()) {
      type = value;
    }
  }
  const std::shared_ptr<HostedDevice> device =
      services.devices != nullptr ? services.devices->FindDevice(record.name) : nullptr;
  const bool open = device != nullptr;
  reply.Field("DeviceName", record.name).Field("DeviceId", record.name);
  // A target's id is its name.
  const std::string target = TargetOf(targets, record.name);
  reply.Field("DeviceType", type).Field("TargetName", target).Field("TargetId", target);
  // The console reads a state other than 0 as a device in error: one its plug-in did not open.
  reply.Field("state", open ? "0" : "1");
  // Read from the device's snapshots as they are now, never from what a creator wrote.
  const std::optional<std::string> lastSnapshot =
      open ? LastSnapshotId(*services.devices, *device) : std::nullopt;
  for (const auto& [name, value] : pairs) {
    const bool fixed = ssc::EqualsNoCase(name, "DeviceName") || ssc::EqualsNoCase(name, "DeviceId") ||
                       ssc::EqualsNoCase(name, "DeviceType") || ssc::EqualsNoCase(name, "TargetName") ||
                       ssc::EqualsNoCase(name, "TargetId") || ssc::EqualsNoCase(name, "state") ||
                       ssc::EqualsNoCase(name, "parent") ||
                       (lastSnapshot && ssc::EqualsNoCase(name, kLastSnapshotKey));
    if (!fixed) reply.Field(name, value);
  }
  if (lastSnapshot) reply.Field(kLastSnapshotKey, *lastSnapshot);
  if (const std::string parent = ParentOf(devices, record.name); !parent.empty()) reply.Field("parent", parent);
}

ControlReply DeviceReply(CommandServices& services, const DeviceRecord& record) {
  ControlReply reply;
  AddDeviceFields(services, record, services.config.Targets(), services.config.Devices(), reply);
  return reply;
}

// Puts `device` on `targetName` at its first free LUN, making the target when it is new.
bool MapToTarget(CommandServices& services, const std::string& targetName, const std::string& alias,
                 const std::string& device, std::string* error) {
  TargetRecord target = services.config.Target(targetName).value_or(TargetRecord{});
  const bool made = target.name.empty();
  if (made) {
    target.name = targetName;
    target.alias = alias;
  }
  uint64_t lun = 0;
  while (target.luns.count(lun) != 0) ++lun;
  target.luns[lun] = device;
  if (!services.config.PutTarget(target, error)) return false;
  services.TargetsChanged();
  if (made) RecordEvent(services, EventCode::kTargetAdded, EventSeverity::kInformation, targetName + ";" + device);
  return true;
}

// `type` and the first number from 1 on that makes the name of no configured or open device.
std::string FreeDeviceName(CommandServices& services, const std::string& type) {
  for (unsigned number = 1;; ++number) {
    const std::string name = type + std::to_string(number);
    if (!services.config.Device(name) && !services.devices->FindDevice(name)) return name;
  }
}

// "add <device> [<target>] -module:"<plug-in>" -<creation key>:"<value>" ...": the options
// other than the module and the target's alias are the device's creation pairs.
//
// "add -header:"<header>"" without a name opens the storage device that header describes, with
// the plug-in that names no module (the image-file device owns the plain image header), under
// a name of the service's choosing: the plug-in's type and the first number no device has.
ControlReply AddDevice(CommandServices& services, const CommandLine& line) {
  if (services.devices == nullptr) return NoHost();
  const std::string module = OptionText(line, "module").empty() ? kImageDeviceType : OptionText(line, "module");
  const std::string type = services.devices->PluginTypeNamed(module);
  if (type.empty()) return NotSupported("The device plug-in '" + module + "'");
  std::lock_guard<std::mutex> hold(DevicesChanging());
  const bool chosen = line.words.size() < 2 && !OptionText(line, "header").empty();
  const std::string name = chosen ? FreeDeviceName(services, type) : line.words.size() > 1 ? line.words[1] : "";
  if (!IsPlainName(name)) return ErrorReply(kStatusParameterError, "the device name '" + name + "' is invalid");
  // A target listing such a device would export the devices its name's parts name instead.
  if (name.find_first_of(kDeviceListSeparators) != std::string::npos) {
    return ErrorReply(kStatusParameterError, "the device name '" + name +
                                                 "' is invalid: a target's device list separates names at "
                                                 "',', ';' and '|'");
  }
  const std::string targetName = line.words.size() > 2 ? line.words[2] : "";
  if (!targetName.empty() && !IsPlainName(targetName)) {
    return ErrorReply(kStatusParameterError, "the target name '" + targetName + "' is invalid");
  }
  if (services.config.Device(name) || services.devices->FindDevice(name)) {
    return ErrorReply(kStatusFailed, "the device '" + name + "' exists already");
  }
  DeviceRecord record{name, type, {}};
  for (const auto& pair : line.options) {
    const bool own = std::any_of(std::begin(kAddOnlyOptions), std::end(kAddOnlyOptions),
                                 [&](const char* o) { return ssc::EqualsNoCase(pair.first, o); });
    if (!own) record.pairs.push_back(pair);
  }
  if (std::none_of(record.pairs.begin(), record.pairs.end(),
                   [](const auto& pair) { return ssc::EqualsNoCase(pair.first, kEui64Key); })) {
    record.pairs.emplace_back(kEui64Key, NewEui64Id());
  }
  AddOwnTargetName(record.pairs, targetName);
  std::string error;
  // A plug-in may file access records on the device's own target while it opens the device (the
  // mirror admits its partners there), so a new target is made first, without LUNs; it goes
  // again when the device cannot be made.
  const bool newTarget = !targetName.empty() && !services.config.Target(targetName);
  if (newTarget) {
    TargetRecord target;
    target.name = targetName;
    target.alias = OptionText(line, "alias");
    if (!services.config.PutTarget(target, &error)) return ErrorReply(kStatusFailed, error);
  }
  const auto unmade = [&](const std::string& why) {
    std::string ignored;
    if (newTarget) services.config.RemoveTarget(targetName, &ignored);
    return ErrorReply(kStatusFailed, why);
  };
  if (!services.devices->CreateDevice(type, name, record.pairs, &error)) {
    RecordEvent(services, EventCode::kDeviceCreateFailed, EventSeverity::kError, name);
    return unmade(error);
  }
  if (!services.config.PutDevice(record, &error)) {
    services.devices->CloseDevice(name, 0);
    return unmade(error);
  }
  if (newTarget) RecordEvent(services, EventCode::kTargetAdded, EventSeverity::kInformation, targetName + ";" + name);
  if (!targetName.empty() && !MapToTarget(services, targetName, OptionText(line, "alias"), name, &error)) {
    return ErrorReply(kStatusFailed, "the device '" + name + "' was made, but not put on '" +
                                         targetName + "': " + error);
  }
  if (targetName.empty()) {
    RecordEvent(services, EventCode::kDeviceAddedNoTarget, EventSeverity::kInformation, name);
  } else {
    RecordEvent(services, EventCode::kDeviceAdded, EventSeverity::kInformation, name + ";" + targetName);
  }
  return DeviceReply(services, record);
}

// "remove <device or target> -force:yes|no [-StoredData:"yes"] [-ServiceData:"..."]": a device leaves
// every target first (no new command reaches it), then its plug-in closes it, told that the
// device is removed (with or without force: the device leaves every target and its record goes
// either way, so what the plug-in keeps for it outside the service has to go too), then its
// record goes, and with StoredData its image files too.
ControlReply RemoveDevice(CommandServices& services, const CommandLine& line) {
  if (services.devices == nullptr) return NoHost();
  const std::string name = line.words.size() > 1 ? line.words[1] : "";
  std::lock_guard<std::mutex> hold(DevicesChanging());
  const auto record = services.config.Device(name);
  std::string error;
  if (!record && services.config.Target(name)) {
    // A target is removed by its id (its name) the same way; its devices stay.
    if (!RemoveTargetWithPermissions(services, name, &error)) return ErrorReply(kStatusFailed, error);
    services.TargetsChanged();
    RecordEvent(services, EventCode::kTargetRemoved, EventSeverity::kInformation, name);
    return ControlReply::Ok();
  }
  if (!record) return ErrorReply(kStatusFailed, "no device '" + name + "' is configured");
  for (TargetRecord target : services.config.Targets()) {
    const auto before = target.luns.size();
    std::erase_if(target.luns, [&](const auto& lun) { return ssc::EqualsNoCase(lun.second, name); });
    if (target.luns.size() != before && !services.config.PutTarget(target, &error)) {
      return ErrorReply(kStatusFailed, error);
    }
  }
  services.TargetsChanged();
  if (services.devices->FindDevice(name)) {
    const ssc::Status closed = services.devices->CloseDevice(name, ssc::kCloseDeviceRemoved);
    if (closed != ssc::kStatusSuccess) {
      return ErrorReply(kStatusFailed, "the plug-in refused to close the device '" + name +
                                           "' (status " + StatusText(closed) + ")");
    }
  }
  if (!services.config.RemoveDevice(record->name, &error)) return ErrorReply(kStatusFailed, error);
  RecordEvent(services, EventCode::kDeviceRemoved, EventSeverity::kInformation, record->name);
  if (services.schedule != nullptr) services.schedule->ForgetDevice(record->name);
  if (Yes(OptionText(line, "StoredData")) && !DeleteStoredData(services, *record, &error)) {
    return ErrorReply(kStatusFailed, "the device '" + record->name + "' was removed, but " + error);
  }
  return ControlReply::Ok();
}

// The description document of a device whose plug-in writes none of its own: its plug-in's
// pairs as the children of `device_info`, each pair whose name is a plain word.
std::string DescriptionDocument(const ssc::Pairs& pairs) {
  std::string body = "<response code=\"200\" ext_code=\"0\"><device_info>";
  for (const auto& [name, value] : pairs) {
    const bool word = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                      std::all_of(name.begin(), name.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                      });
    if (word) body += "<" + name + ">" + XmlEscaped(value) + "</" + name + ">";
  }
  return body + "</device_info></response>";
}

// A document answered by a plug-in, without its declaration (the reply writes its own).
std::string WithoutDeclaration(std::string document) {
  if (document.rfind("<?xml", 0) == 0) {
    const auto end = document.find("?>");
    document.erase(0, end == std::string::npos ? document.size() : end + 2);
  }
  return document;
}

// How the values of a forwarded answer go out: each on one line, or (the browser's listings,
// whose entries are lines separated by CR) as lines the client reads one by one.
enum class AnswerValues { kOneLine, kLines };

ControlReply Forwarded(const std::string& whom, const ssc::Pairs& request, ssc::Status status,
                       const ssc::Pairs& answer, AnswerValues values = AnswerValues::kOneLine) {
  const std::string name = request.empty() ? "" : request.front().first;
  if (status == ssc::kStatusNotImplemented) {
    return NotSupported("The request '" + name + "' of " + whom);
  }
  if (status != ssc::kStatusSuccess) {
    std::string reason;
    for (const auto& [key, value] : answer) {
      if (ssc::EqualsNoCase(key, ssc::kRefusalReason)) reason = ": " + value;
    }
    return ErrorReply(kStatusFailed, "the request '" + name + "' of " + whom + " failed (status " +
                                         StatusText(status) + ")" + reason);
  }
  ControlReply reply;
  for (const auto& [key, value] : answer) {
    if (values == AnswerValues::kLines && value.find('\r') != std::string::npos) {
      reply.LinesField(key, value);
    } else {
      reply.Field(key, value);
    }
  }
  return reply;
}

ControlReply DeviceControl(CommandServices& services, const HostedDevice& device,
                           const ssc::Pairs& request) {
  const std::string name = request.empty() ? "" : request.front().first;
  const auto record = services.config.Device(device.name());
  if (ssc::EqualsNoCase(name, "GetDeviceInfo")) {
    return DeviceReply(services, record.value_or(DeviceRecord{device.name(), device.module().type_name(), {}}));
  }
  // The service's own scheduler keeps the tasks of every device, whatever its plug-in.
  if (ssc::EqualsNoCase(name, kTaskSchedulerRequest)) {
    return TaskSchedulerReply(services, device.name(), request);
  }
  ssc::Pairs answer;
  const ssc::Status status = services.devices->ControlRequest("", &device, request, &answer);
  if (ssc::EqualsNoCase(name, "GetDeviceInfoInXML")) {
    // The client reads the description as the reply's document.
    ControlReply reply;
    if (status == ssc::kStatusNotImplemented) {
      auto info = services.devices->DeviceInfo(device);
      if (!info) return ErrorReply(kStatusFailed, "the plug-in cannot describe the device '" + device.name() + "'");
      reply.xmlBody = DescriptionDocument(info->pairs);
      return reply;
    }
    const auto xml = std::find_if(answer.begin(), answer.end(),
                                  [](const auto& pair) { return ssc::EqualsNoCase(pair.first, "xml"); });
    if (status == ssc::kStatusSuccess && xml != answer.end()) {
      reply.xmlBody = WithoutDeclaration(xml->second);
      return reply;
    }
  }
  return Forwarded("the device '" + device.name() + "'", request, status, answer);
}

bool IsOneOf(const std::string& name, const auto& names) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* known) { return ssc::EqualsNoCase(name, known); });
}

// A browser request addressed to one of the browser names (a device of that name comes first).
bool IsBrowserRequest(const std::string& subject, const ssc::Pairs& request) {
  return !request.empty() && IsOneOf(subject, kBrowserNames) &&
         IsOneOf(request.front().first, kBrowserRequests);
}

ControlReply ModuleControl(CommandServices& services, const std::string& type,
                           const ssc::Pairs& request, AnswerValues values = AnswerValues::kOneLine) {
  ssc::Pairs answer;
  const ssc::Status status = services.devices->ControlRequest(type, nullptr, request, &answer);
  return Forwarded("the module '" + type + "'", request, status, answer, values);
}

// "control <device or module> -<Request>:"<value>" -<name>:"<value>" ...".
ControlReply Control(CommandServices& services, const CommandLine& line) {
  if (line.words.size() < 2 || line.options.empty()) {
    return ErrorReply(kStatusParameterError, "control needs a device or module and a request");
  }
  if (services.devices == nullptr) return NoHost();
  const std::string& subject = line.words[1];
  const ssc::Pairs request(line.options.begin(), line.options.end());
  // An image header is made by the plug-in it names, whichever module the request addresses;
  // a header type no plug-in has (the mirror plug-in's own) stays with the module addressed.
  if (!request.empty() && ssc::EqualsNoCase(request.front().first, kCreateHeaderRequest)) {
    if (const std::string type = services.devices->PluginTypeNamed(OptionText(line, kHeaderPluginOption));
        !type.empty()) {
      return ModuleControl(services, type, request);
    }
  }
  if (const auto device = services.devices->FindDevice(subject)) {
    return DeviceControl(services, *device, request);
  }
  if (IsBrowserRequest(subject, request)) {
    const std::string browser = services.devices->PluginTypeNamed(kBrowserModule);
    if (browser.empty()) {
      return NotSupported(
          std::string("The image-folder browser (plug-in '").append(kBrowserModule).append("')"));
    }
    return ModuleControl(services, browser, request, AnswerValues::kLines);
  }
  if (const std::string type = services.devices->PluginTypeNamed(subject); !type.empty()) {
    return ModuleControl(services, type, request);
  }
  if (services.config.Device(subject)) {
    return ErrorReply(kStatusFailed, "the device '" + subject + "' is not open (its plug-in refused it at start)");
  }
  return NotSupported("The module or device '" + subject + "'");
}

}  // namespace

ControlReply ListDevices(CommandServices& services) {
  ControlReply reply;
  const auto targets = services.config.Targets();
  const std::vector<DeviceRecord> devices = services.config.Devices();
  for (const DeviceRecord& record : devices) AddDeviceFields(services, record, targets, devices, reply);
  return reply;
}

void AddDeviceCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("add", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return AddDevice(*s, line); });
  table.Add("remove", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return RemoveDevice(*s, line); });
  table.Add("control", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return Control(*s, line); });
}

}  // namespace storage_service::control
