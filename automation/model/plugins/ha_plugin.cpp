// The mirrored-device creation: the checks of the creation parameters, the order of the whole
// sequence over the nodes, and the partners' server objects.
#include <cstdlib>
#include <optional>
#include <string>

#include "automation/core/log/library_log.h"
#include "automation/model/plugins/ha_creation_run.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/model/servers/server_storage.h"
#include "automation/objects/authentication/authentication_info.h"
#include "automation/objects/object_making.h"
#include "control_client/response.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

namespace lumivanex {
namespace {

constexpr char kSerialRefusal[] = "Serial id value is incorrect, should be between 16 and 31 symbols";
constexpr char kSectorRefusal[] =
    "Invalid sector size! Possible values: 512 and 4096(May be incompatible with some clients!)";
constexpr char kNoDriver[] = "MS iSCSI Initiator is not detected";
constexpr char kAluaRefusal[] = "Invalid settings for ALUA! All nodes cannot be Non-Optimized";
constexpr char kSizeRefusal[] = "Invalid image size! The image of each node needs a size of at least 1 MB";
constexpr size_t kShortestSerial = 16;
constexpr size_t kLongestSerial = 31;

// The number of characters of a UTF-8 text.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// "" and "0" mean 512; otherwise the decimal number the text starts with must be 512 or 4096,
// and the text is kept as given. Nothing for a refused text.
std::optional<std::string> SectorSizeText(const std::string& given) {
  if (given.empty() || given == "0") return std::string("512");
  if (given[0] < '0' || given[0] > '9') return std::nullopt;
  const long size = std::strtol(given.c_str(), nullptr, 10);
  if (size != 512 && size != 4096) return std::nullopt;
  return given;
}

// Whether `text` is a size an image can be made of: a whole number of MB from 1 up.
bool IsImageSize(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
         text.find_first_not_of('0') != std::string::npos;
}

// A node's target name: the given one, or "<authority>:<address>-<alias>" joined as they are.
std::string TargetNameOf(const std::string& given, const std::string& address, const std::string& alias) {
  if (!given.empty()) return given;
  return CLumivaneServer::IqnNamingAuthority().append(":").append(address).append("-").append(alias);
}

// A command of the creation's own, named `name`; null when it cannot be made.
com::Ptr<com::Instance<CParameters>> Command(const char* name) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  command->SetCommandName(name);
  return command;
}

}  // namespace

std::string NodeKey(int node, const char* suffix) {
  static const char* const kNodes[kNodeCount] = {"firstNode", "secondNode", "thirdNode"};
  return std::string(kNodes[node]).append(suffix);
}

std::string HACreationRun::TargetName(int node) const {
  if (!targets[node].get()) return {};
  com::Bstr name;
  if (FAILED(targets[node]->get_Name(name.Out()))) return {};
  return name.Utf8();
}

long HACreationRun::ChapType(int node) const {
  const std::string text = FromNode(node, "AuthChapType");
  return std::strtol(text.c_str(), nullptr, 10);
}

LVHostID HACreationRun::PartnerHostID(int node) const { return partners[node].get() ? partners[node]->hostId() : LVHostID(); }

CParameters* HACreationRun::CreateFileChild(int node) const {
  CParameters* child = nullptr;
  return builder.FindChildParameters(NodeKey(node, "CreateFile"), &child) ? child : nullptr;
}

int HACreationRun::Refuse(const std::string& text) {
  reply.SetResult(200, true, text);
  return LVPlugin::kRefused;
}

int LVHAPlugin::CreateDevice(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  return CreateHADevice(bag, reply);
}

int LVHAPlugin::CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) {
  bag.AppendParam("pluginname", "Duplane");
  bag.SetCommandName("createDuplaneFile");
  return LVPlugin::CreateImage(path, name, bag, reply);
}

int LVHAPlugin::CreateHADevice(CParameters& builder, CLVResponse& reply) {
  HACreationRun run(builder, reply);
  if (CParameters* child = run.CreateFileChild(0)) builder.AppendParam("Size", child->GetParamValue("Size"));
  run.threeNodes = !builder.GetParamValue("thirdNodeHostName").empty();
  // An image of no size would be made on every node before the mirror over it failed.
  for (int node = 0; node <= run.LastNode(); ++node) {
    CParameters* child = run.CreateFileChild(node);
    if (child && !IsImageSize(child->GetParamValue("Size"))) return run.Refuse(kSizeRefusal);
  }
  builder.AppendParam("firstNodeTargetNameParam",
                      TargetNameOf(builder.GetParamValue("firstNodeTargetName"), GetHostID().GetAddress(),
                                   builder.GetParamValue("firstNodeTargetAlias")));
  for (int node = 1; node <= run.LastNode(); ++node) {
    builder.AppendParam(NodeKey(node, "TargetNameParam"),
                        TargetNameOf(builder.GetParamValue(NodeKey(node, "TargetName")),
                                     builder.GetParamValue(NodeKey(node, "HostName")),
                                     builder.GetParamValue(NodeKey(node, "TargetAlias"))));
  }
  run.serial = builder.GetParamValue("serialID");
  if (run.serial.empty()) {
    run.serial = CLumivaneServer::GenerateDeviceSerialID();
  } else if (const size_t length = CharacterCount(run.serial); length < kShortestSerial || length > kLongestSerial) {
    return run.Refuse(kSerialRefusal);
  }
  const std::optional<std::string> sectorSize = SectorSizeText(builder.GetParamValue("sectorSize"));
  if (!sectorSize) return run.Refuse(kSectorRefusal);
  builder.RemoveParam("sectorSize");
  builder.AppendParam("sectorSize", *sectorSize);
  builder.SetCommandName("root");
  run.document.Create();
  if (builder.SendRefusal() || !run.document.LoadXml(builder.GetCommandText())) return run.Refuse("Bad parameters");
  run.view = run.document.GetRoot();
  if (!run.view.IsValid() || run.view.GetName() != "cmd") return run.Refuse("Bad parameters");

  // The marks are the caller's values alone: refused before any server is asked anything.
  if (const int hr = ValidateAluaSettings(run); hr != 0) return hr;
  const int hr = CreateOnEveryNode(run);
  if (hr != 0) {
    // The removal's own calls on the partners must not replace the failure's error
    // information, which the caller reports.
    com::Ptr<IErrorInfo> failure;
    GetErrorInfo(0, failure.Out());
    RemoveMaskingOfUnmadeNodes(run);
    RemoveWhatPartnersHold(run);
    SetErrorInfo(0, failure.get());
  }
  return hr;
}

int LVHAPlugin::CreateOnEveryNode(HACreationRun& run) {
  if (const int hr = CheckInitiatorDriver(run); hr != 0) return hr;
  if (const int hr = CheckTargetIsFree(run, 0); hr != 0) return hr;
  for (int node = 1; node <= run.LastNode(); ++node) {
    if (const int hr = SetUpPartner(run, node); hr != 0) return hr;
  }
  if (const int hr = MaskNodeTarget(run, 0, GetHostID()); hr != 0) return hr;
  if (run.CreateFileChild(0)) {
    if (const int hr = CreateFirstNodeImage(run); hr != 0) return hr;
    if (const int hr = CreateFirstNodeImageHeader(run); hr != 0) return hr;
  }
  std::string storageName;
  if (const int hr = AddFirstNodeStorageDevice(run, &storageName); hr != 0) return hr;
  if (const int hr = PrepareFirstNode(run, storageName); hr != 0) return hr;
  std::string deviceName;
  if (const int hr = CreateFirstNodeDevice(run, storageName, &deviceName); hr != 0) return hr;
  if (const int hr = CreateNodeTarget(run, 0, deviceName); hr != 0) return hr;

  // A masked creation gave every node its rules before its device.
  if (run.MaskingRulePrefix().empty()) {
    if (const int hr = AddFirstNodeAccessRule(run); hr != 0) return hr;
    for (int node = 1; node <= run.LastNode(); ++node) {
      if (const int hr = AddPartnerAccessRule(run, node); hr != 0) return hr;
    }
  }
  // The partners' rules went out on their logins; their server objects are done.
  for (auto& partner : run.partners) partner.Reset();
  if (run.ChapType(0) != 0) {
    if (const int hr = AddFirstNodePermission(run); hr != 0) return hr;
  }
  return StartSynchronization(run);
}

void LVHAPlugin::RemoveWhatPartnersHold(HACreationRun& run) {
  LogManager& log = LogManager::Instance();
  for (int node = 1; node <= run.LastNode(); ++node) {
    CLumivaneServer* partner = run.partners[node].get();
    if (partner == nullptr) continue;
    const HACreationRun::Made& made = run.made[node];
    const std::string address = run.PartnerHostID(node).GetAddress();
    // A target is removed by its name, a device with its files.
    const auto remove = [&](const std::string& name, bool storedData) {
      const auto command = Command("remove");
      if (name.empty() || !command.get()) return;
      command->AppendParam("deviceID", name);
      command->AppendParam("force", "yes");
      if (storedData) command->AppendParam("deleteStoredData", "yes");
      CLVResponse reply(Profile::kAutomation);
      if (FAILED(partner->ExecuteCommand(*command.get(), reply))) {
        log.LogError(LUMIVANE_ERR_ERROR, "The failed creation left '%s' on %s", name.c_str(), address.c_str());
      }
    };
    remove(run.TargetName(node), false);
    remove(made.mirrorDevice, true);
    remove(made.storageDevice, true);
    if (made.image && made.storageDevice.empty()) {
      const std::string image = NodeFiles(run, node).childImage;
      if (FAILED(partner->RemoveFile(com::Bstr(image).get(), LUMIVANE_IMAGE_DEVICE))) {
        log.LogError(LUMIVANE_ERR_ERROR, "The failed creation left '%s' on %s", image.c_str(), address.c_str());
      }
    }
  }
}

int LVHAPlugin::ValidateAluaSettings(HACreationRun& run) {
  for (int node = 0; node <= run.LastNode(); ++node) {
    if (run.FromNode(node, "ALUAOptimized") != "1") return 0;
  }
  return run.Refuse(kAluaRefusal);
}

int LVHAPlugin::CheckInitiatorDriver(HACreationRun& run) {
  const auto command = Command("checkIsDravolinDriverInstalled");
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.SetResultKey("IsDravolinDriverInstalled");
  if (Send(*command.get(), run.reply) != 0) return kNotSent;
  if (!run.reply.IsOK() || run.reply.GetResultValue() != "Yes") {
    return run.Refuse(std::string(kNoDriver).append(" on ").append(GetHostID().GetAddress()));
  }
  run.reply.SetResultKey("");
  return 0;
}

int LVHAPlugin::CheckPartnerInitiatorDriver(HACreationRun& run, int node) {
  const auto command = Command("checkIsDravolinDriverInstalled");
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.Reset();
  run.reply.SetResultKey("IsDravolinDriverInstalled");
  // The answer is read here, not judged by the server object: the client marks every value of
  // this field but "Completed" as a failure, and a partner without the driver cannot carry the
  // mirror.
  const LVHostID partner = run.PartnerHostID(node);
  if (SendTo(partner, *command.get(), run.reply) != 0) return kNotSent;
  if (!run.reply.IsOK() || run.reply.GetResultValue() != "Yes") {
    return run.Refuse(std::string(kNoDriver).append(" on ").append(partner.GetAddress()));
  }
  run.reply.Reset();
  run.reply.SetResultKey("");
  return 0;
}

// The node's new device goes on a target of that name: on one that exists it would join the
// LUNs of another device, whose clients would then see a disk that is not synchronised.
int LVHAPlugin::CheckTargetIsFree(HACreationRun& run, int node) {
  CLumivaneServer* server = node == 0 ? GetServer() : run.partners[node].get();
  // A partner's server object has just read its lists; the script's may be older.
  if (node == 0) {
    if (const HRESULT hr = server->Refresh(); FAILED(hr)) return hr;
  }
  const std::string name = run.FromNode(node, "TargetNameParam");
  if (!server->GetTarget(name).Get()) return 0;
  const std::string host = node == 0 ? GetHostID().GetAddress() : run.FromNode(node, "HostName");
  return run.Refuse("Target " + name + " already exists on " + host);
}

int LVHAPlugin::SetUpPartner(HACreationRun& run, int node) {
  LogManager& log = LogManager::Instance();
  com::Ptr<com::Instance<CLumivaneServer>>& partner = run.partners[node];
  if (FAILED(MakeObject(&partner))) return run.Refuse(kNoComObject);
  const std::string host = run.FromNode(node, "HostName");
  const long port = std::strtol(run.FromNode(node, "PortNumber").c_str(), nullptr, 10);
  const LVHostID hostId("", host, std::to_string(port));
  ServerStorage::Instance().AddServer(hostId);
  partner->SetCreatedFor(com::Bstr(host).get(), static_cast<LONG>(port), hostId);
  log.LogInfo("Added host to ServerStorage %s", hostId.GetLogKey().c_str());

  com::Ptr<IAuthentificationInfo> credentials;
  if (FAILED(partner->get_AuthentificationInfo(credentials.Out())) || !credentials.get()) {
    return run.Refuse(kNoComObject);
  }
  credentials->put_Login(com::Bstr(run.FromNode(node, "PartnerUserName")).get());
  credentials->put_Password(com::Bstr(run.FromNode(node, "PartnerPassword")).get());
  credentials.Reset();
  if (FAILED(partner->Connect())) {
    // The partner's own reason (a login it refused, a service it could not find), after the
    // line of its code's text.
    const std::string failure = partner->error_text().Utf8();
    const std::size_t line = failure.find('\n');
    std::string reason = line == std::string::npos ? std::string() : failure.substr(line + 1);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    return run.Refuse(reason.empty() ? "Can't connect to the server " + host : host + ": " + reason);
  }
  if (const int hr = CheckPartnerInitiatorDriver(run, node); hr != 0) return hr;
  if (const int hr = CheckTargetIsFree(run, node); hr != 0) return hr;
  if (const int hr = MaskNodeTarget(run, node, run.PartnerHostID(node)); hr != 0) return hr;

  std::string storageName;
  if (const int hr = CreatePartnerStorage(run, node, &storageName); hr != 0) return hr;
  if (const int hr = PreparePartnerNode(run, node, storageName); hr != 0) return hr;
  std::string deviceName;
  if (const int hr = CreatePartnerNodeDevice(run, node, storageName, &deviceName); hr != 0) return hr;
  if (const int hr = CreateNodeTarget(run, node, deviceName); hr != 0) return hr;
  if (run.ChapType(node) != 0) return AddPartnerPermission(run, node);
  return 0;
}

}  // namespace lumivanex
