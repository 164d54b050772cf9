/*
 * Builds the module's COM description from one table. Each row ties a CLSID to a name, a threading
 * model, a maker of class objects and a form of registration. DescribeModule walks the rows in
 * order, lets ScriptOf turn each one into a registration script, and then adds the application ID,
 * its registration and the type library. Because ScriptOf derives the ProgIDs from the row's name,
 * a row is all that ties a class to its registration.
 */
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

// Chooses what ScriptOf writes for a class: a versioned and a version-independent ProgID, or a
// version text and no ProgID.
enum class Registered { kWithProgId, kPerformanceRecord };

// One class of the module. The rows are aggregates filled by position, so the order of these
// fields must match the order of the values in the table.
struct ClassRow {
  // ScriptOf and DescribeModule both dereference this without a test, so a row must not leave it
  // null.
  const CLSID* clsid;
  // Becomes part of the ProgIDs and of the description, so renaming a row changes the name by
  // which clients find the class.
  const char* name;  // the coclass
  com::ThreadingModel model;  // kApartment or kSingle (no value: the main apartment)
  // May be null, which makes a class that is registered but that clients cannot create.
  HRESULT (*make_class_object)(IClassFactory**);
  // Rows that leave out the fifth value get ProgIDs; PerformanceRecords and PerformanceRecord name
  // the other form.
  Registered registered = Registered::kWithProgId;
};

com::RegistryScript ScriptOf(const ClassRow& row) {
  com::ClassScript script;
  script.clsid = *row.clsid;
  const std::string name = row.name;
  // The comparison is between characters, not pointers, because name is a std::string. Device, for
  // example, gets "Device Class".
  script.description = name == "LumivaneServer" ? "This class represents specific Lumivane server." : name + " Class";
  if (row.registered == Registered::kWithProgId) {
    // Device becomes "LumivaneX.Device.1" here and "LumivaneX.Device" below. ReportComError looks
    // up the registered ProgID for the source of an error, so a change here also shows in error
    // information.
    script.progid = "LumivaneX." + name + ".1";
    script.version_independent_progid = "LumivaneX." + name;
  } else {
    // With no ProgID set, errors reported for these classes carry an empty source.
    script.version = "COMPONENT_VERSION.0";
  }
  script.threading_model = row.model;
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
  using enum com::ThreadingModel;
  // The name text and the C++ class are independent: REZPlugin is made by CIBVPlugin. LumivaneX is
  // the one row that uses MakeSingletonFactory instead of MakeClassFactory.
  const ClassRow rows[] = {
      {&CLSID_Snapshots, "Snapshots", kApartment, &com::MakeClassFactory<CSnapshots>},
      {&CLSID_Device, "Device", kApartment, &com::MakeClassFactory<CDevice>},
      {&CLSID_LSFSDevice, "LSFSDevice", kApartment, &com::MakeClassFactory<CLSFSDevice>},
      {&CLSID_PerformanceRecords, "PerformanceRecords", kSingle, &com::MakeClassFactory<CPerformanceRecords>,
       Registered::kPerformanceRecord},
      {&CLSID_PerformanceRecord, "PerformanceRecord", kSingle, &com::MakeClassFactory<CPerformanceRecord>,
       Registered::kPerformanceRecord},
      {&CLSID_AuthentificationInfo, "AuthentificationInfo", kApartment, kNone},
      {&CLSID_ACLRule, "ACLRule", kApartment, &com::MakeClassFactory<CACLRule>},
      {&CLSID_ACLRules, "ACLRules", kApartment, &com::MakeClassFactory<CACLRules>},
      {&CLSID_Parameters, "Parameters", kApartment, &com::MakeClassFactory<CParameters>},
      {&CLSID_REZPlugin, "REZPlugin", kSingle, &com::MakeClassFactory<CIBVPlugin>},
      {&CLSID_Snapshot, "Snapshot", kSingle, &com::MakeClassFactory<CSnapshot>},
      {&CLSID_NetworkInterface, "NetworkInterface", kApartment, &com::MakeClassFactory<CNetworkInterface>},
      {&CLSID_NetworkInterfaces, "NetworkInterfaces", kApartment,
       &com::MakeClassFactory<CNetworkInterfaces>},
      {&CLSID_Permission, "Permission", kApartment, &com::MakeClassFactory<CPermission>},
      {&CLSID_Permissions, "Permissions", kApartment, &com::MakeClassFactory<CPermissions>},
      {&CLSID_LumivaneX, "LumivaneX", kApartment, &com::MakeSingletonFactory<CLumivaneX>},
      {&CLSID_Devices, "Devices", kApartment, &com::MakeClassFactory<CDevices>},
      {&CLSID_Target, "Target", kApartment, &com::MakeClassFactory<CTarget>},
      {&CLSID_Targets, "Targets", kApartment, &com::MakeClassFactory<CTargets>},
      {&CLSID_Initiators, "Initiators", kSingle, &com::MakeClassFactory<CInitiators>},
      {&CLSID_ImageDirs, "ImageDirs", kSingle, &com::MakeClassFactory<CImageDirs>},
      {&CLSID_FilesList, "FilesList", kSingle, &com::MakeClassFactory<CFilesList>},
      {&CLSID_DiskList, "DiskList", kSingle, &com::MakeClassFactory<CDiskList>},
      {&CLSID_FileBrowser, "FileBrowser", kSingle, &com::MakeClassFactory<CFileBrowser>},
      {&CLSID_LumivaneServer, "LumivaneServer", kApartment, kNone},
      {&CLSID_HADevice, "HADevice", kApartment, &com::MakeClassFactory<CHADevice>},
      {&CLSID_VirtualTapes, "VirtualTapes", kSingle, &com::MakeClassFactory<CVirtualTapes>},
      {&CLSID_VTLSlots, "VTLSlots", kSingle, &com::MakeClassFactory<CVTLSlots>},
      {&CLSID_VTLDevice, "VTLDevice", kSingle, &com::MakeClassFactory<CVTLDevice>},
      {&CLSID_DiskInfo, "DiskInfo", kSingle, &com::MakeClassFactory<CDiskInfo>},
      {&CLSID_ImageDirInfo, "ImageDirInfo", kApartment, &com::MakeClassFactory<CImageDirInfo>},
      {&CLSID_FileData, "FileData", kSingle, &com::MakeClassFactory<CFileData>},
      {&CLSID_Initiator, "Initiator", kApartment, &com::MakeClassFactory<CInitiator>},
      {&CLSID_Plugin, "Plugin", kApartment, &com::MakeClassFactory<CPlugin>},
      {&CLSID_VTLPlugin, "VTLPlugin", kSingle, &com::MakeClassFactory<CVTLPlugin>},
      {&CLSID_VirtualTape, "VirtualTape", kSingle, &com::MakeClassFactory<CVirtualTape>},
      {&CLSID_VTLSlot, "VTLSlot", kSingle, &com::MakeClassFactory<CVTLSlot>},
  };
  com::ModuleDescription d;
  // A null maker is passed on as it stands, so LumivaneServer and AuthentificationInfo still get
  // their registration scripts. The order of the rows becomes the order of the classes.
  for (const ClassRow& row : rows) d.classes.push_back({*row.clsid, row.make_class_object, ScriptOf(row)});
  // The script call below receives two names but not this GUID, so the GUID reaches the module
  // through this field.
  d.app_id = kAppId;
  d.app_registration = com::StandardAppIdScript("LumivaneX", "LumivaneX.DLL");
  d.type_library = &com::OwnTypeLibrary;
  return d;
}

}  // namespace lumivanex
