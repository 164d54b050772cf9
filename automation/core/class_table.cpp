#include "automation/core/class_table.h"

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/root/lumivane_x.h"
#include "automation/objects/access_rules/acl_rule_object.h"
#include "automation/objects/collections/object_collection.h"
#include "automation/objects/devices/device_object.h"
#include "automation/objects/devices/ha_device_object.h"
#include "automation/objects/devices/tape_library_object.h"
#include "automation/objects/file_browser/file_browser.h"
#include "automation/objects/file_browser/listing_items.h"
#include "automation/objects/initiators/initiator_object.h"
#include "automation/objects/network/network_interface_object.h"
#include "automation/objects/parameters/parameters_object.h"
#include "automation/objects/performance/performance_record_object.h"
#include "automation/objects/permissions/permission_object.h"
#include "automation/objects/plugins/plugin_object.h"
#include "automation/objects/snapshots/snapshot_object.h"
#include "automation/objects/tapes/tape_objects.h"
#include "automation/objects/targets/target_object.h"
#include "platform/com/class_factory.h"

namespace lumivanex {
namespace {

// The application ID that the AppID registration carries.
constexpr GUID kAppId = com::MakeGuid("C14DBECD-01A5-434B-813F-48010A2C9E57");

enum class Registered { kWithProgId, kPerformanceRecord };

struct ClassRow {
  const CLSID* clsid;
  const char* name;  // the coclass
  bool apartment;    // ThreadingModel "Apartment", else none
  HRESULT (*make_class_object)(IClassFactory**);
  Registered registered = Registered::kWithProgId;
};

com::RegistryScript ScriptOf(const ClassRow& row) {
  com::ClassScript script;
  script.clsid = *row.clsid;
  const std::string name = row.name;
  script.description = name == "LumivaneServer" ? "This class represents specific Lumivane server." : name + " Class";
  if (row.registered == Registered::kWithProgId) {
    script.progid = "LumivaneX." + name + ".1";
    script.version_independent_progid = "LumivaneX." + name;
  } else {
    script.version = "COMPONENT_VERSION.0";
  }
  script.threading_model = row.apartment ? "Apartment" : "";
  script.type_library = LIBID_LumivaneXLib;
  return com::StandardClassScript(script);
}

}  // namespace

com::ModuleDescription DescribeModule() {
  // A null class object: clients cannot create the class (CLASS_E_CLASSNOTAVAILABLE), as for
  // LumivaneServer and AuthentificationInfo, which only the root and server objects make. Device,
  // LSFSDevice, Snapshot, Target and ACLRule objects that a client makes hold no record and say
  // so (codes 12, 19, 13 and "ACL rule does not exists"); a REZPlugin or FileBrowser made so has
  // no server ("Connection lost"); a NetworkInterface made so shows 0.0.0.0, port 0 and no MAC
  // address, an Initiator an empty name, the listing elements 0 and empty texts, and every
  // collection made so is empty.
  constexpr auto kNone = nullptr;
  const ClassRow rows[] = {
      {&CLSID_Snapshots, "Snapshots", true, &com::MakeClassFactory<CSnapshots>},
      {&CLSID_Device, "Device", true, &com::MakeClassFactory<CDevice>},
      {&CLSID_LSFSDevice, "LSFSDevice", true, &com::MakeClassFactory<CLSFSDevice>},
      {&CLSID_PerformanceRecords, "PerformanceRecords", false, &com::MakeClassFactory<CPerformanceRecords>,
       Registered::kPerformanceRecord},
      {&CLSID_PerformanceRecord, "PerformanceRecord", false, &com::MakeClassFactory<CPerformanceRecord>,
       Registered::kPerformanceRecord},
      {&CLSID_AuthentificationInfo, "AuthentificationInfo", true, kNone},
      {&CLSID_ACLRule, "ACLRule", true, &com::MakeClassFactory<CACLRule>},
      {&CLSID_ACLRules, "ACLRules", true, &com::MakeClassFactory<CACLRules>},
      {&CLSID_Parameters, "Parameters", true, &com::MakeClassFactory<CParameters>},
      {&CLSID_REZPlugin, "REZPlugin", false, &com::MakeClassFactory<CIBVPlugin>},
      {&CLSID_Snapshot, "Snapshot", false, &com::MakeClassFactory<CSnapshot>},
      {&CLSID_NetworkInterface, "NetworkInterface", true, &com::MakeClassFactory<CNetworkInterface>},
      {&CLSID_NetworkInterfaces, "NetworkInterfaces", true,
       &com::MakeClassFactory<CNetworkInterfaces>},
      {&CLSID_Permission, "Permission", true, &com::MakeClassFactory<CPermission>},
      {&CLSID_Permissions, "Permissions", true, &com::MakeClassFactory<CPermissions>},
      {&CLSID_LumivaneX, "LumivaneX", true, &com::MakeSingletonFactory<CLumivaneX>},
      {&CLSID_Devices, "Devices", true, &com::MakeClassFactory<CDevices>},
      {&CLSID_Target, "Target", true, &com::MakeClassFactory<CTarget>},
      {&CLSID_Targets, "Targets", true, &com::MakeClassFactory<CTargets>},
      {&CLSID_Initiators, "Initiators", false, &com::MakeClassFactory<CInitiators>},
      {&CLSID_ImageDirs, "ImageDirs", false, &com::MakeClassFactory<CImageDirs>},
      {&CLSID_FilesList, "FilesList", false, &com::MakeClassFactory<CFilesList>},
      {&CLSID_DiskList, "DiskList", false, &com::MakeClassFactory<CDiskList>},
      {&CLSID_FileBrowser, "FileBrowser", false, &com::MakeClassFactory<CFileBrowser>},
      {&CLSID_LumivaneServer, "LumivaneServer", true, kNone},
      {&CLSID_HADevice, "HADevice", true, &com::MakeClassFactory<CHADevice>},
      {&CLSID_VirtualTapes, "VirtualTapes", false, &com::MakeClassFactory<CVirtualTapes>},
      {&CLSID_VTLSlots, "VTLSlots", false, &com::MakeClassFactory<CVTLSlots>},
      {&CLSID_VTLDevice, "VTLDevice", false, &com::MakeClassFactory<CVTLDevice>},
      {&CLSID_DiskInfo, "DiskInfo", false, &com::MakeClassFactory<CDiskInfo>},
      {&CLSID_ImageDirInfo, "ImageDirInfo", true, &com::MakeClassFactory<CImageDirInfo>},
      {&CLSID_FileData, "FileData", false, &com::MakeClassFactory<CFileData>},
      {&CLSID_Initiator, "Initiator", true, &com::MakeClassFactory<CInitiator>},
      {&CLSID_Plugin, "Plugin", true, &com::MakeClassFactory<CPlugin>},
      {&CLSID_VTLPlugin, "VTLPlugin", false, &com::MakeClassFactory<CVTLPlugin>},
      {&CLSID_VirtualTape, "VirtualTape", false, &com::MakeClassFactory<CVirtualTape>},
      {&CLSID_VTLSlot, "VTLSlot", false, &com::MakeClassFactory<CVTLSlot>},
  };
  com::ModuleDescription d;
  for (const ClassRow& row : rows) d.classes.push_back({*row.clsid, row.make_class_object, ScriptOf(row)});
  d.app_id = kAppId;
  d.app_registration = com::StandardAppIdScript("LumivaneX", "LumivaneX.DLL");
  d.type_library = &com::OwnTypeLibrary;
  return d;
}

}  // namespace lumivanex
