/*
 * Builds a mirrored storage by sending each node's server a chain of commands, stopping at the
 * first that fails. CreateNodeStorage runs the chain for one node; CreateFirstTwoNodes runs it for
 * two and starts their synchronisation, while the partner steps serve a third node joining later.
 * The steps share the node records: AddStorageDevice writes the storage device's name and
 * CreateMirroredDevice the device's id, and later commands read both. The partner fields and link
 * secrets must be in a record before its chain starts.
 */
#include "console/wizards/cluster/creation_steps.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <cstdint>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/partner_connection_rules.h"
#include "console/model/acl_rule.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/cluster/cluster_creation_ui.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "platform/os/clock.h"

namespace {

// The plugin name must match in all commands of one storage: the thick steps send this one, the
// thin steps the next.
constexpr char kThickPlugin[] = "Vorlanset";
constexpr char kThinPlugin[] = "lsfs";
// Ends in a space because the server's description, or a sentence of our own, is appended to it.
constexpr char kCreationFailed[] = "Storage creation failed. ";
constexpr char kCompleted[] = "Completed";
constexpr char kCacheMode[] = "wb";
constexpr char kCacheSizeMB[] = "128";
constexpr char kPhysicalSectorSize[] = "4096";
constexpr char kLogicalSectorSize[] = "512";

std::string AddressOf(const Connection& node) { return node.GetHostID().GetIPAddressText(); }

// A decimal reply value; nothing when it is not a whole number that fits 64 bits.
std::optional<uint64_t> Unsigned(const std::string& text) {
  // from_chars takes no leading space or plus sign and stops at the first non-digit, so the end
  // check is what refuses a partial number: "12" gives 12, while "12 MB" stops after two
  // characters and gives nothing. A value over 64 bits comes back as an error.
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The text of the Device/DeviceId element of a reply body; nothing when it does not parse.
std::optional<std::string> DeviceIdOf(const std::string& body) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(body)) return std::nullopt;
  const xml::XmlElement root = document.GetRoot();
  // Each level is looked up only if the one above exists. A missing element therefore ends as an
  // empty string, which the caller can tell from a body that did not parse.
  const xml::XmlElement device = root.IsValid() ? root.GetChild("Device") : xml::XmlElement();
  const xml::XmlElement id = device.IsValid() ? device.GetChild("DeviceId") : xml::XmlElement();
  return id.IsValid() ? id.GetText() : std::string();
}

// The other nodes' target names, as the record lists them.
std::vector<std::string> PartnerTargets(const NodeDescription& record) {
  std::vector<std::string> targets;
  std::string rest = record.aclPartnerTargets;
  while (!rest.empty()) {
    // Splits at each bar and drops empty parts. "a||b" gives "a", then a rest of "|b" whose bar is
    // at 0 and adds nothing, then "b", which has no bar and is taken whole.
    const size_t bar = rest.find('|');
    if (bar != 0) targets.push_back(rest.substr(0, bar));
    rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
  }
  return targets;
}

}  // namespace

ClusterCreationSteps::ClusterCreationSteps(NodeDescriptionMap& nodes, ICreateClusteredStorageController& controller,
                                           IClusterCreationUi& ui)
    : nodes_(nodes), controller_(controller), ui_(ui) {}

SharedPtr<NodeDescription> ClusterCreationSteps::Record(const Connection& node) {
  // The key is the host's value text, the same one the creation dialog files the records under. A
  // null entry counts as missing. The box is shown here, so callers just return false.
  const auto found = nodes_.find(node.GetHostID().GetValueText());
  if (found != nodes_.end() && found->second.Get() != nullptr) return found->second;
  ui_.ShowError("Unexpected error occurred. nodeDescription == null");
  return {};
}

std::string ClusterCreationSteps::Format(const char* pattern, const Connection& node) const {
  std::string text = pattern;
  const size_t at = text.find("%s");
  // Only the first %s is replaced, and by plain text replacement, so a percent sign in the address
  // is never read as a format. A pattern without %s comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, AddressOf(node));
  return text;
}

// Returns false only when no response came, after telling the front controller that the host is
// lost; no error box is shown from here. True means only that there is a reply to look at, so the
// caller must still check whether the command succeeded.
bool ClusterCreationSteps::SendStepCommand(const Connection& node, const LVCommandBuilder& command,
                                           const std::string& progress, CLVResponse& reply) {
  ui_.ShowProgress(progress);
  const int sent = LumivaneFacade::SendCommandOnChannel(node.GetHostID(), &reply, command.GetXml(), 0);
  if (sent == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(node.GetHostID(), true, 0);
    }
    return false;
  }
  // A command refused unsent (a value its line cannot carry) leaves the server connected: the
  // step's own failure shows the reason.
  return true;
}

bool ClusterCreationSteps::RunStep(const Connection& node, const LVCommandBuilder& command, const Step& step,
                                   CLVResponse& reply) {
  if (!SendStepCommand(node, command, step.progress, reply)) return false;
  // Both checks are needed for success: the reply as a whole must be OK and the command's own
  // result must be a success. Otherwise the box joins the step's failure text and the server's
  // description.
  if (reply.IsOK() && reply.IsSucceeded()) return true;
  ui_.ShowError(step.failure + reply.GetDescription());
  return false;
}

bool ClusterCreationSteps::CreateThickImage(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("createDuplaneFile");
  command.AddParam("pluginname", kThickPlugin);
  command.AddParam("Vorlanset", record.dataFile);
  command.AddParam("Size", record.storageSize);
  CLVResponse reply;
  reply.SetResultKey("CreateImage");
  // Set before the command goes out, because the server may have made the file even if the reply
  // is lost or the call throws. The dialog reads this after an exception to choose between "step
  // failed" and "nothing made".
  createdAnything_ = true;
  return RunStep(node, command, {Format("Creating image file on %s...", node), kCreationFailed}, reply);
}

// Needs the image file from CreateThickImage: the header names that data file and repeats its
// size. AddStorageDevice then opens the storage through this header.
bool ClusterCreationSteps::CreateThickHeader(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("CreateHeader");
  command.AddParam("pluginName", kThickPlugin);
  command.AddParam("headerPath", record.storageHeaderFile);
  command.AddParam("file", record.dataFile);
  command.AddParam("size", record.storageSize);
  command.AddParam("asyncmode", "yes");
  command.AddParam("CacheMode", kCacheMode);
  command.AddParam("CacheSizeMB", kCacheSizeMB);
  command.AddParam("PhysicalSectorSize", kPhysicalSectorSize);
  command.AddParam("LogicalSectorSize", kLogicalSectorSize);
  CLVResponse reply;
  return RunStep(node, command, {Format("Creating image file header on %s...", node), kCreationFailed}, reply);
}

// Shared by the thick and thin chains, which differ only in the texts of `step`. The header file
// must exist by now.
bool ClusterCreationSteps::AddStorageDevice(const Connection& node, NodeDescription& record, const Step& step) {
  LVCommandBuilder command("AddDevice");
  command.AddParam("header", record.storageHeaderFile);
  CLVResponse reply;
  if (!RunStep(node, command, step, reply)) return false;
  // The device's name comes inside its description, or as a field of its own.
  record.storageDeviceName = reply.GetParam("Device.DeviceName");
  // The name is kept in the record because prepareHADevice and createHADevice both refer to the
  // underlying storage by it.
  if (record.storageDeviceName.empty()) record.storageDeviceName = reply.GetParam("DeviceName");
  return true;
}

// Runs first in the thin chain, before any file is made, so a server short of memory is refused
// with nothing left behind on it.
bool ClusterCreationSteps::CheckStorageCacheMemory(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("QueryStorageCacheInfo");
  command.AddParam("pluginname", kThinPlugin);
  command.AddParam("StorageSize", record.storageSize);
  command.AddParam("BlockSize", record.blockSize);
  CLVResponse reply;
  reply.SetResultKey("Query");
  if (!RunStep(node, command, {"Requesting available Memory for Core..." + AddressOf(node),
                               "Failed to get Information from Storage. "},
               reply)) {
    return false;
  }
  const std::optional<uint64_t> needed = Unsigned(reply.GetParam("SPCacheSize"));
  const std::optional<uint64_t> available = Unsigned(reply.GetParam("AvailMemorySize"));
  // Figures the reply does not give prove nothing about the memory: the storage is not made.
  if (!needed || !available) {
    ui_.ShowError("Failed to get Information from Storage. The server " + AddressOf(node) +
                  " named no memory figures.");
    return false;
  }
  // The raw figures are compared, and equal is enough. Dividing by 1024 is for the message only:
  // needed 3145728 against available 2097152 is refused as "required 3072 MB, available 2048 MB".
  if (*needed <= *available) return true;
  ui_.ShowError("Specified Storage cannot be mounted as there is not enough free Memory available for Device "
                "Metadata Cache, required " +
                std::to_string(*needed / 1024) + " MB, available " + std::to_string(*available / 1024) + " MB");
  return false;
}

bool ClusterCreationSteps::CreateThinStorage(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("createDDStorage");
  command.AddParam("pluginname", kThinPlugin);
  command.AddParam("DataPath", record.dataFile);
  command.AddParam("StorageSize", record.storageSize);
  command.AddParam("BlockSize", record.blockSize);
  command.AddParam("DefferedCreation", "yes");
  CLVResponse reply;
  reply.SetResultKey("CreateDDStorage");
  // Marked before sending, as for the thick image. The memory query before it makes nothing and so
  // leaves the mark alone.
  createdAnything_ = true;
  return RunStep(node, command, {Format("Creating Storage File on %s...", node), kCreationFailed}, reply);
}

bool ClusterCreationSteps::CreateThinHeader(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("CreateHeader");
  command.AddParam("pluginName", kThinPlugin);
  command.AddParam("headerPath", record.storageHeaderFile);
  command.AddParam("DataPath", record.dataFile);
  command.AddParam("size", record.storageSize);
  command.AddParam("BlockSize", record.blockSize);
  command.AddParam("CacheMode", kCacheMode);
  command.AddParam("CacheSizeMB", kCacheSizeMB);
  command.AddParam("VLun", "0");
  command.AddParam("AutoDefrag", "yes");
  // Read from the wizard's state, unlike the paths and sizes around it, which come from the node's
  // record.
  command.AddParam("DeduplicationEnabled", controller_.GetDeduplication() ? "yes" : "no");
  command.AddParam("SnapshotsDisabled", "no");
  command.AddParam("SupportDeletion", "yes");
  command.AddParam("PhysicalSectorSize", kPhysicalSectorSize);
  command.AddParam("LogicalSectorSize", kLogicalSectorSize);
  CLVResponse reply;
  return RunStep(node, command,
                 {Format("Creating Storage Header on %s...", node), Format("Failed to create Header on %s. ", node)},
                 reply);
}

// Writes the mirror's header over the storage device, so it needs the device name from
// AddStorageDevice. The partner lists, CHAP fields and link secrets go out as the record holds
// them; whoever fills the record must do so before this step.
bool ClusterCreationSteps::PrepareMirroredDevice(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("prepareHADevice");
  command.AddParam("partnerVorlanset", record.mirrorHeaderFile);
  command.AddParam("storageName", record.storageDeviceName);
  command.AddParam("size", record.storageSize);
  command.AddParam("partnerPriority", record.priorities);
  command.AddParam("nodeType", record.nodeType);
  command.AddParam("partnerTargetName", record.partnerTargetNames);
  command.AddParam("haPartnerInterface", record.partnerInterfaces);
  command.AddParam("IsAutoSynchEnabled", "1");
  command.AddParam("AuthChapType", record.chapTypes);
  command.AddParam("AuthChapLogin", record.chapLogins);
  command.AddParam("AuthChapPassword", record.chapPasswords);
  command.AddParam("AuthMChapName", record.mutualChapNames);
  command.AddParam("AuthMChapSecret", record.mutualChapSecrets);
  command.AddParam("linkSecret", record.linkSecrets);
  command.AddParam("SynchSessionsCount", "1");
  command.AddParam("Offset", "0");
  command.AddParam("CacheMode", kCacheMode);
  command.AddParam("CacheSizeMB", kCacheSizeMB);
  CLVResponse reply;
  reply.SetResultKey("CreateHeader");
  return RunStep(node, command, {Format("Creating HA header on %s...", node), kCreationFailed}, reply);
}

bool ClusterCreationSteps::CreateMirroredDevice(const Connection& node, NodeDescription& record) {
  LVCommandBuilder command("createHADevice");
  command.AddParam("DeviceName", record.deviceName);
  command.AddParam("TargetName", record.targetName);
  // The header file that PrepareMirroredDevice has just had made, so the two steps cannot change
  // places.
  command.AddParam("vorlanset", record.mirrorHeaderFile);
  command.AddParam("TargetAlias", record.targetAlias);
  command.AddParam("DeviceSerialID", record.serialId);
  command.AddParam("CacheBlockExpiryPeriodMS", "0");
  command.AddParam("CacheSizeMB", kCacheSizeMB);
  command.AddParam("CacheMode", kCacheMode);
  command.AddParam("AluaNodeGroupStates", "");
  command.AddParam("Storage", record.storageDeviceName);
  CLVResponse reply;
  if (!RunStep(node, command, {Format("Creating HA device on %s...", node), kCreationFailed}, reply)) return false;
  // The id is read from the reply's XML body, not through GetParam as the storage device's name
  // is.
  const std::optional<std::string> id = DeviceIdOf(reply.GetXmlText());
  if (!id) return false;
  // The partner and synchronisation commands address the device by its id: without one they
  // would go to no device.
  if (id->empty()) {
    ui_.ShowError(kCreationFailed + Format("The server %s named no id for the mirrored device ", node) +
                  record.deviceName + ".");
    return false;
  }
  // AddPartner, PairWith and StartSynchronization send this id, so they work only for a node that
  // has passed this step.
  record.deviceId = *id;
  return true;
}

bool ClusterCreationSteps::AddClusteredTarget(const Connection& node, NodeDescription& record) {
  // The mirrored device's creation made its own target (the device admits its partners there):
  // this step defines it anew as the clustered target of the device.
  LVCommandBuilder command("redefineTarget");
  command.AddParam("TargetName", record.targetName);
  // The target is tied to the device by the name given at its creation, so the device must exist
  // first.
  command.AddParam("Devices", record.deviceName);
  command.AddParam("TargetAlias", record.targetAlias);
  command.AddParam("clustered", "yes");
  CLVResponse reply;
  return RunStep(node, command, {Format("Creating target on %s...", node), kCreationFailed}, reply);
}

// Tells an existing node about a new partner. The record's partner fields must by then describe
// the newcomer: for a third node the dialog refills node 0's record before this call. The command
// carries no link secret; PairWith delivers that.
bool ClusterCreationSteps::AddPartner(const SharedPtr<Connection>& node) {
  const SharedPtr<NodeDescription> record = Record(*node);
  if (record.Get() == nullptr) return false;
  LVCommandBuilder command("cmdAddPartner");
  command.AddParam("deviceID", record->deviceId);
  command.AddParam("partnetTargetName", record->partnerTarget);
  command.AddParam("partnetPriority", record->priorities);
  command.AddParam("nodeType", record->nodeType);
  command.AddParam("partnetIP", record->partnerInterfaces);
  command.AddParam("partnetAuthChapType", record->chapTypes);
  command.AddParam("partnerAuthChapLogin", record->chapLogins);
  command.AddParam("partnerAuthChapPassword", record->chapPasswords);
  command.AddParam("partnerAuthMChapName", record->mutualChapNames);
  command.AddParam("partnerAuthMChapSecret", record->mutualChapSecrets);
  CLVResponse reply;
  reply.SetResultKey("AddPartner");
  return RunStep(*node, command, {Format("Add partner to %s...", *node), kCreationFailed}, reply);
}

// Gives an existing device the secret of its link to one partner. With three nodes, nodes 0 and 1
// are each called with the third's target name, but with different secrets, since each pair has
// its own.
bool ClusterCreationSteps::PairWith(const SharedPtr<Connection>& node, const std::string& partnerTarget,
                                    const std::string& secret) {
  const SharedPtr<NodeDescription> record = Record(*node);
  if (record.Get() == nullptr) return false;
  LVCommandBuilder command("pairPartnerLinks");
  command.AddParam("deviceID", record->deviceId);
  command.AddParam("partnerTargetName", partnerTarget);
  command.AddParam("linkSecret", secret);
  CLVResponse reply;
  reply.SetResultKey("PairPartnerLinks");
  return RunStep(*node, command, {Format("Pairing %s with the new node...", *node), kCreationFailed}, reply);
}

bool ClusterCreationSteps::StartSynchronization(const SharedPtr<Connection>& node, const SharedPtr<Connection>& source) {
  const SharedPtr<NodeDescription> record = Record(*node);
  // The source is looked up only when the node has a record, so a failure shows one box and not
  // two.
  const SharedPtr<NodeDescription> from = record.Get() != nullptr ? Record(*source) : SharedPtr<NodeDescription>();
  if (from.Get() == nullptr) return false;
  for (int attempt = 1; attempt <= kSynchronizationAttempts; ++attempt) {
    LVCommandBuilder command("syncDuplanesFromSource");
    // The command goes to the source and names the source's own device and target.
    command.AddParam("deviceID", from->deviceId);
    command.AddParam("SynchType", "1");
    command.AddParam("TargetName", from->targetName);
    CLVResponse reply;
    reply.SetResultKey("InitSynchronize");
    if (!SendStepCommand(*source, command, "Initialize storage...", reply)) return false;
    // A reply that is not OK ends the step at once. Only an OK reply whose result is something
    // other than "Completed" is worth another try.
    if (!reply.IsOK()) {
      ui_.ShowError(kCreationFailed + reply.GetDescription());
      return false;
    }
    if (reply.GetResultValue() == kCompleted) return true;
    // No pause follows the last attempt: n attempts wait n - 1 times.
    if (attempt < kSynchronizationAttempts) os::Sleep(kSynchronizationPauseMs);
  }
  ui_.ShowError(GetLocalizationManager().GetText("IDS_WIZARD_CREATE_CLUSTERED_STORAGEE_SYNCHRONIZATION_START_FAILED"));
  // Running out of attempts shows a message but still counts as success, so the run goes on, to
  // the third node if there is one, and ends as created. A lost connection or a refused command
  // returns false instead.
  return true;
}

bool ClusterCreationSteps::AddPartnerConnectionRule(const SharedPtr<Connection>& node) {
  const SharedPtr<NodeDescription> record = Record(*node);
  if (record.Get() == nullptr) return false;
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  const ACLRule rule =
      PartnerConnectionRule(record->targetAlias + kPartnerRuleSuffix, record->targetName, PartnerTargets(*record));
  const HostID host = node->GetHostID();
  bool added = false;
  // The work runs on the UI thread while this one waits, which is what lets it capture locals by
  // reference. If it cannot be delivered, `added` stays false and the step fails.
  ui_.RunOnUi([&] { added = ReplaceRulesNamed(*controller, host, 0, rule); });
  return added;
}

bool ClusterCreationSteps::CreateNodeStorage(const SharedPtr<Connection>& node) {
  const SharedPtr<NodeDescription> record = Record(*node);
  if (record.Get() == nullptr) return false;
  NodeDescription& r = *record;
  // The && chains fix the order and stop at the first failure. Thick goes image, header, device;
  // thin goes memory check, storage file, header, device. Both end with the storage device's name
  // in the record, so the mirror steps below are the same for either.
  const bool storageMade =
      controller_.GetThickProvisioning()
          ? CreateThickImage(*node, r) && CreateThickHeader(*node, r) &&
                AddStorageDevice(*node, r, {Format("Creating image file device on %s...", *node), kCreationFailed})
          : CheckStorageCacheMemory(*node, r) && CreateThinStorage(*node, r) && CreateThinHeader(*node, r) &&
                AddStorageDevice(*node, r,
                                 {Format("Creating LSFS device on %s...", *node),
                                  Format("LSFS Device cannot be created on %s. ", *node)});
  // Each step needs the one before: the header for the mirrored device, the device for its target,
  // the target for its access rule.
  if (!storageMade || !PrepareMirroredDevice(*node, r) || !CreateMirroredDevice(*node, r) ||
      !AddClusteredTarget(*node, r) || !AddPartnerConnectionRule(node)) {
    return false;
  }
  if (Record(*node).Get() == nullptr) return false;
  // Reached only when every step has passed, so a node that failed halfway is not listed among the
  // targets made.
  controller_.AddResult(node, r.targetName);
  return true;
}

bool ClusterCreationSteps::CreateFirstTwoNodes(const std::vector<SharedPtr<Connection>>& servers) {
  // Stops at two even when three servers are given; the dialog brings in the third afterwards
  // through CreateNodeStorage and the partner steps.
  for (size_t n = 0; n < 2 && n < servers.size(); ++n) {
    if (!CreateNodeStorage(servers[n])) return false;
  }
  // Both nodes must exist before synchronisation starts, with servers[0] as the source. With fewer
  // than two servers there is no pair, and the result is true.
  return servers.size() < 2 || StartSynchronization(servers[1], servers[0]);
}
