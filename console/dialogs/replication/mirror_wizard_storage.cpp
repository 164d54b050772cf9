// The mirror wizard's parameters of the storage under the device: the name and folder proposed
// for the new node's storage, the storage's kind, an existing log-structured storage, the
// cache and the sector sizes.
#include <cinttypes>
#include <cstdio>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/mirror_wizard_parameters.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr char kNoConnection[] = "An unexpected error has occurred! pConnection = NULL!";

// The whole text has to match with case ignored, so "RAMDRIVE" is a "RamDrive" but a longer text
// that merely contains it is not.
bool Is(const std::string& module, const char* kind) { return EqualsIgnoringCase(module, kind); }

}  // namespace

std::string JoinServerPath(const std::string& root, const std::string& path) {
  // The separator is added unconditionally, so a path that itself starts with a backslash yields
  // two in a row.
  std::string joined = root + "\\";
  for (char c : path) {
    if (c != ':') joined.push_back(c);
  }
  return joined;
}

uint64_t ScaleSizeToMiB(uint64_t bytes) {
  constexpr uint64_t kMiB = 1048576;
  // In whole hundredths of a MiB, without overflow for any size a server may report.
  const uint64_t hundredths = bytes / kMiB * 100 + bytes % kMiB * 100 / kMiB;
  // The added hundredth lifts a size just short of a whole MiB: 1038091 bytes make 99 hundredths
  // and (99 + 1) / 100 gives 1, while 1572864 bytes make 150 and 151 / 100 stays at 1. Zero bytes
  // give 0.
  return (hundredths + 1) / 100;
}

SharedPtr<Device> MirrorWizardParameters::UnderlyingDevice() const {
  // connection_ is dereferenced below without a further test, so this check has to come first.
  if (!IsConnected()) return {};
  // With a front controller each call refreshes before it searches, so two steps that call this
  // method may get different objects, or one of them none. Callers therefore test the result each
  // time.
  if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshTargetsAndDevices(model_.server);
  const std::string storage = Param("storage");
  const SharedPtr<Connection::Devices> devices = connection_->GetDevices();
  if (devices.Get() == nullptr) return {};
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() != nullptr && EqualsIgnoringCase(device->GetDeviceName(), storage)) return device;
  }
  return {};
}

// Splits at the last backslash and then cuts the extension from the name alone, so a dot in a
// folder does not count: My Computer\D\vm.old\disk.v2.img gives the name "disk.v2" and the folder
// My Computer\D\vm.old. Without a backslash the folder is set to empty.
void MirrorWizardParameters::SetNameAndFolder(const std::string& path) {
  const size_t slash = path.rfind('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name without an extension gives no name.
  const size_t dot = name.rfind('.');
  name = dot == std::string::npos ? std::string() : name.substr(0, dot);
  Set("_replicationStorageName", name);
  Set("_localDeviceLocationFolder", slash == std::string::npos ? std::string() : path.substr(0, slash));
}

bool MirrorWizardParameters::SetStorageNames() {
  // The device's own mode is the starting value; it is replaced only for a mirrored device whose
  // storage device is found and is not a RAM disk.
  std::string l2 = Param("L2CacheMode");
  const std::string module = device_->GetModuleIdText();
  const auto poolPath = [this] {
    const SharedPtr<AdvancedServerOptions> options =
        connection_.Get() != nullptr ? connection_->GetAdvancedServerOptions() : SharedPtr<AdvancedServerOptions>();
    return options.Get() != nullptr ? options->GetDefaultStoragePoolPath() : std::string();
  };
  if (IsMirrored()) {
    // Without a storage name the mirrored device's own file supplies the name and folder. With a
    // name that UnderlyingDevice cannot find, neither is set, and only the cache mode is written.
    if (Param("storage").empty()) {
      SetNameAndFolder(Param("file"));
    } else if (const SharedPtr<Device> underlying = UnderlyingDevice(); underlying.Get() != nullptr) {
      const std::string kind = underlying->GetModuleIdText();
      if (Is(kind, "RamDrive")) {
        // A RAM disk offers no file path to split, so its device name and the server's default
        // pool path are used; the path is empty when the server's advanced options are not
        // available.
        Set("_replicationStorageName", underlying->GetParameter("DeviceName"));
        Set("_localDeviceLocationFolder", poolPath());
      } else {
        SetNameAndFolder(Is(kind, "lsfs") ? underlying->GetParameter("DataPath") : underlying->GetFilePath());
        l2 = underlying->GetParameter("L2CacheMode");
      }
    }
  } else if (Is(module, "lsfs")) {
    SetNameAndFolder(Param("DataPath"));
  } else if (Is(module, "RamDrive")) {
    Set("_format", "raw");
    Set("_useawe", "no");
    Set("_replicationStorageName", Param("DeviceName"));
    // FindTarget has to run before this step, since it supplies connection_. On this failure the
    // three parameters set just above stay in the settings and "_L2CacheMode" is not written.
    if (connection_.Get() == nullptr) {
      GetLogManager().LogError(0, "%s", kNoConnection);
      GetNotificationManager().ShowError("", kNoConnection, nullptr);
      return false;
    }
    Set("_localDeviceLocationFolder", poolPath());
  } else {
    SetNameAndFolder(Param("file"));
  }
  Set("_L2CacheMode", l2);
  return true;
}

void MirrorWizardParameters::SetStorageType() {
  const bool mirrored = IsMirrored();
  const std::string storageName = mirrored ? Local("storage_device_name") : Param("DeviceName");
  std::string type = Local("storage_device_type");
  // Detection from the storage's name is only the fallback for a node that records no type.
  if (type.empty()) type = DetectStorageType(storageName);
  Set("_deviceStorageType", type);
  // The fallback number is deliberately far from 0, so a partner count that cannot be read does
  // not pass for "no partners".
  if (Param("ha_node_type") == "2" && StrToInt(Param("ha_partner_nodes_count"), 2147483647) == 0) {
    Set("_syncNodeDiskTypeSelection", "yes");
  }
  // The first two kinds are searched for inside the type text with exact case and count only for a
  // mirrored device. The log-structured kind has to be the whole text, case ignored, and counts
  // for a plain device too.
  if (mirrored && type.find("Vorlanset") != std::string::npos) {
    if (const SharedPtr<Device> underlying = UnderlyingDevice(); underlying.Get() != nullptr) {
      Set("_deviceFileName", underlying->GetFilePath());
    }
    if (const std::string journal = Param("ha_tracker_snapshots_storage"); !journal.empty()) {
      Set("_localNodeJournalStorages", JoinServerPath("My Computer", journal));
    }
  } else if (mirrored && type.find("RamDrive") != std::string::npos) {
    Set("_deviceFileName", "");
  } else if (EqualsIgnoringCase(type, "lsfs")) {
    const uint64_t bytes = ParseUInt64Pair(Param("ImageSizeLow"), Param("ImageSizeHigh"));
    Set("_existLSFSStorageSize", std::to_string(ScaleSizeToMiB(bytes)));
    SharedPtr<Device> source = mirrored ? UnderlyingDevice() : device_;
    // When the storage device is not found, the size above is already written but none of the six
    // fields below are.
    if (source.Get() == nullptr) return;
    const std::pair<const char*, const char*> fields[] = {
        {"_existLSFSBlockSize", "BlockSize"},
        {"_existLSFSLun", "lun"},
        {"_existLSFSAutoDefrag", "AutoDefrag"},
        {"_existLSFSDeduplicationEnabled", "DeduplicationEnabled"},
        {"_existLSFSSupportDeletion", "SupportDeletion"},
        {"_existLSFSSnapshotsDisabled", "SnapshotsDisabled"},
    };
    for (const auto& [name, parameter] : fields) Set(name, source->GetParameter(parameter));
  }
}

void MirrorWizardParameters::SetSectorSizes() {
  Set("_physicalSectorSize", Param("PhySectorSize"));
  Set("_logicalSectorSize", Param("SectorSize"));
  SharedPtr<Connection> known;
  // A plain device, or one whose server the console does not know, keeps the two sizes written
  // above and gets no cache parameters.
  if (!IsMirrored() || !GetConnectionsStorage().GetConnection(model_.server, known)) return;
  if (const SharedPtr<Device> underlying = UnderlyingDevice(); underlying.Get() != nullptr) {
    char size[32];
    std::snprintf(size, sizeof size, "%" PRId64, underlying->GetCacheSizeMB());
    Set("_partnerDeviceCacheSize", size);
    Set("_partnerDeviceCacheMode", underlying->GetParameter("CacheMode"));
    // Setting the names again replaces the mirrored device's sizes with those of the storage
    // beneath it.
    Set("_physicalSectorSize", underlying->GetParameter("PhySectorSize"));
    Set("_logicalSectorSize", underlying->GetParameter("SectorSize"));
  }
  // These two are written even when the storage device was not found.
  Set("_deviceCacheSize", "0");
  Set("_deviceCacheMode", "none");
}
