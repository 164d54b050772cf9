// The mirror wizard's parameters of the device itself: its target, the case of the run, its
// local node, its identity and its inquiry texts.
#include "console/dialogs/replication/mirror_wizard_parameters.h"

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/services/log_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr char kMirrorModule[] = "Duplane";
constexpr char kSeparateTargetPage[] = "WZ_PAGE_SEPARETE_TARGET";
// The creation options of a plain image device that its put-back after a refused conversion
// gives it again, each as the wizard parameter "_plainDevice_<option>".
constexpr const char* kPlainDeviceOptions[] = {"buffering", "asyncmode", "readonly", "CacheMode", "CacheSizeMB",
                                               "CacheBlockExpiryPeriodMS"};
// "VVVVVVVV PPPPPPPPPPPPPPPP RRRR": vendor, product and revision with one separator between.
constexpr size_t kInquiryLength = 30;

}  // namespace

// Works on the caller's model rather than on a copy: SetDeviceParameters may write a host name
// into it, which RunMirrorWizard reads back afterwards. No target is looked up until FindTarget is
// called.
MirrorWizardParameters::MirrorWizardParameters(MirrorWizardNodes& model, const SharedPtr<Device>& device,
                                               WizardAddDeviceSettings& settings)
    : model_(model), device_(device), settings_(settings) {}

MirrorWizardParameters::~MirrorWizardParameters() = default;

// Separates the two cases of the run, a mirrored device that gains a node and a plain one being
// converted. Without a device the answer is false.
bool MirrorWizardParameters::IsMirrored() const {
  return device_.Get() != nullptr && EqualsIgnoringCase(device_->GetModuleIdText(), kMirrorModule);
}

void MirrorWizardParameters::Set(const std::string& name, const std::string& value) {
  settings_.SetParameter(name, value);
}

// Reads the copied node model, whereas Param reads the device object itself.
std::string MirrorWizardParameters::Local(const std::string& key) const {
  return model_.nodes.GetNodeProperty(model_.localNodeId, key);
}

std::string MirrorWizardParameters::Param(const char* name) const {
  return device_.Get() != nullptr ? device_->GetParameter(name) : std::string();
}

// Having a connection object is not enough, since it may be in another state than connected.
bool MirrorWizardParameters::IsConnected() const {
  return connection_.Get() != nullptr && connection_->GetState() == Connection::kConnected;
}

// Has to run before the other steps, which use the connection, target and names it finds. If the
// server or the target is not found the names are left alone, and the later steps check for a null
// target.
void MirrorWizardParameters::FindTarget() {
  // A failed lookup clears the pointer, so the next line cannot search an object left from
  // elsewhere.
  if (!GetConnectionsStorage().GetConnection(model_.server, connection_)) connection_ = {};
  if (connection_.Get() != nullptr) target_ = connection_->FindTarget(Param("TargetName"));
  if (target_.Get() == nullptr) return;
  targetName_ = target_->GetName();
  targetAlias_ = target_->GetAlias();
  targetId_ = target_->GetTargetId();
}

// Fills in the device's own side of the wizard. RunMirrorWizard calls it after FindTarget and
// before SetNodeChains, which may replace the target name stored here with a chain.
void MirrorWizardParameters::SetDeviceParameters() {
  const bool mirrored = IsMirrored();
  const size_t luns = target_.Get() != nullptr && target_->GetDevices().Get() != nullptr ? target_->GetDevices()->size() : 0;
  // The separate target page is hidden only for LUN 0, and then only if the device is mirrored or
  // alone on its target. A plain device on LUN 0 beside a second device keeps the page. A LUN that
  // is not a number reads as 0.
  if (StrToInt(device_->GetLun(), 0) == 0 && ((target_.Get() != nullptr && luns == 1) || mirrored)) {
    settings_.AddHiddenPage(kSeparateTargetPage);
    Set("_deviceTargetClustered", "yes");
  }
  if (!mirrored) {
    Set("_convertDeviceToHA", "1");
    Set("RunCommandName", "createHADevice");
    Set("_deviceSerialID", Param("SerialId"));
    // The plain device's identity and options: the mirrored device keeps its EUI-64 id, and a
    // refused conversion puts it back on its target as it was.
    Set("_deviceEui64Id", Param("Eui64Id"));
    for (const char* option : kPlainDeviceOptions) Set(std::string("_plainDevice_") + option, Param(option));
  } else {
    // A mirrored device keeps its serial id under a different property than a plain one.
    Set("_deviceSerialID", Param("ha_serialid_string"));
  }

  const HANodesDescription& nodes = model_.nodes;
  Set("_deviceFileSize", nodes.GetDeviceSize());
  Set("_deviceFileName", nodes.GetImagePath());
  Set("_deviceCacheSize", nodes.GetCacheSize());
  Set("_deviceCacheMode", nodes.GetCacheMode());
  Set("_deviceCacheBlockExpiry", nodes.GetCacheBlockExpiryPeriod());
  // The partner's cache starts out with the same size and mode as the local device's.
  Set("_partnerDeviceCacheSize", nodes.GetCacheSize());
  Set("_partnerDeviceCacheMode", nodes.GetCacheMode());
  Set("_deviceSynchDelay", nodes.GetSyncDelay());

  // The missing name is written into the model, not just into the parameter, so that later readers
  // of the model such as NodeAddresses find it too. The connection's host name is preferred and
  // its address is the fallback.
  if (Local("host_name").empty() && connection_.Get() != nullptr) {
    const HostID& host = connection_->GetHostID();
    model_.nodes.SetHostName(model_.localNodeId, !host.GetHostName().empty() ? host.GetHostName() : host.GetIPAddressText());
  }
  Set("_deviceHostName", Local("host_name"));
  Set("_deviceAuthType", Local("auth_chap_type"));
  Set("_deviceALUAParam", nodes.GetAluaGroupNodeState());

  Set("_deviceTargetName", targetName_);
  Set("_deviceTargetAlias", targetAlias_);
  Set("_deviceTargetID", targetId_);
  // This is only the starting choice: ChooseSynchronisationSource, which runs later, may put a
  // partner's target here.
  Set("_synchSourceTarget", targetName_);
  Set("_deviceID", Param("DeviceId"));
  Set("_deviceName", Param("DeviceName"));
  Set("_partnersCount", IntToString(static_cast<int32_t>(model_.partnerTargets.size())));
  Set("_devicePriority", Local("node_priority"));
  // Set to "1" only for a plain device that is on a target; otherwise the value is empty.
  Set("_deviceDetachFromTarget", !mirrored && !targetName_.empty() ? "1" : "");
}

// Stores the lists gathered behind the wait dialog unchanged; their entries each begin with ";".
void MirrorWizardParameters::SetChannels(const std::string& synchronous, const std::string& asynchronous,
                                         const std::string& heartbeat) {
  Set("_deviceSynchChannel", synchronous);
  Set("_deviceAsynchChannel", asynchronous);
  Set("_deviceHearbeatChannel", heartbeat);
}

// Builds five parallel lists, the local node first. It belongs after the partners have been
// reached, because NodeKnownAs gives only a reported host name for a partner without an entry in
// reachedAt.
void MirrorWizardParameters::SetNodeListsAndInquiry() {
  std::string hosts, priorities, types, ids, targets;
  bool asynchronous = false;
  const auto note = [&](const std::string& id, const std::string& target, const char* separator) {
    ::AppendNodeValues(model_.nodes, id, NodeKnownAs(model_, id), separator, hosts, priorities, types, ids);
    targets += separator + target;
    // One node of type 2 is enough to set the flag, and later nodes cannot clear it.
    asynchronous = asynchronous || EqualsIgnoringCase(model_.nodes.GetNodeType(id), "2");
  };
  // The empty separator keeps the lists from starting with ";": local node 1 and partner 2 give
  // the ids "1;2".
  note(model_.localNodeId, model_.deviceTarget, "");
  for (const auto& [id, target] : model_.partnerTargets) note(id, target, ";");

  const std::string inquiry = Param("ScsiInquiry");
  // The fixed offsets below hold for this exact length only, and substr throws when its start lies
  // beyond the end of the text. With any other length the problem is logged, the three parameters
  // stay unset and the run continues.
  if (inquiry.size() != kInquiryLength) {
    GetLogManager().LogError(0, "Replication manager>>Inquiry property has bad format. ScsiInquiry='%s'", inquiry.c_str());
  } else {
    // The 30 characters divide as 8 + 1 + 16 + 1 + 4, so the product starts at 9 and the revision
    // at 26. Padding spaces within a field are kept.
    Set("_paramVendor", inquiry.substr(0, 8));
    Set("_paramProduct", inquiry.substr(9, 16));
    Set("_paramRevision", inquiry.substr(inquiry.size() - 4));
  }
  Set("_paramSerialId", Param("SerialId"));
  Set("_paramEui64Id", Param("Eui64Id"));
  if (EqualsIgnoringCase(device_->GetModuleIdText(), "lsfs")) {
    Set("_paramSnapshotsMaxCount", "");
    Set("_paramRepeatPeriod", "");
    Set("_paramAutoSnapshotsStartTime", "");
  }
  Set("_disableAsyncReplica", asynchronous ? "yes" : "no");
  Set("_nodes", hosts);
  Set("_nodesPriority", priorities);
  Set("_nodesType", types);
  Set("_nodesId", ids);
  Set("_nodesTarget", targets);
  // Must be the same separator that the partners' entries were joined with above.
  Set("_nodesSeparator", ";");
  const std::string file = Param("file");
  // Keeps the last backslash, so "D\images\a.img" gives "D\images\"; a file without any backslash
  // gives an empty location.
  const size_t slash = file.rfind('\\');
  Set("_devicesFileLocation", slash == std::string::npos ? std::string() : file.substr(0, slash + 1));
}
