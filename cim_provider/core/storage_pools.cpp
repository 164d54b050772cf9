// The pools of the storage system: the primordial pool, which stands for all of the server's
// disk space, and one concrete pool per named pool description of the configuration, a folder
// on the server whose sizes are those of the disk that holds it; with their capabilities,
// default settings and associations, and the lookups the other operations start from.

#include <string>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/pool_parameters.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "platform/com/bstr.h"
#include "platform/com/call_error.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr const char* kPathParameter = "path";
constexpr const char* kTypeParameter = "type";

LVStorageSettings& Settings() { return ConfigurationManager::GetInstance()->m_settings; }

// role + *ss*, and role + *ss* + "_" + *pool*.
std::string PoolText(const char* role, const std::string& system) { return std::string(role).append(system); }
std::string PoolText(const char* role, const std::string& system, const std::string& pool) {
  return std::string(role).append(system).append("_").append(pool);
}

// The "path" of the pool description at `index`; false, with a line, when it has none.
bool PoolPath(int index, std::string* path) {
  if (Settings().GetConcretePoolParameter(index, kPathParameter, path)) return true;
  LogLine(0, kFacilityResource, "Can't get '%s' parameter for Storage Pool with name '%s'", kPathParameter,
          Settings().GetConcretePoolName(index).c_str());
  return false;
}

// The server's file browser; null when the server refuses the request. A missing server
// object is an automation error (com::CallError).
com::Ptr<IFileBrowser> FileBrowserOf(ILumivaneServer* server) {
  if (server == nullptr) com::ThrowNullObject(IID_ILumivaneServer);
  com::Ptr<IFileBrowser> browser;
  if (FAILED(server->get_FileBrowser(browser.Out()))) browser.Reset();
  return browser;
}

// The class defaults a pool setting carries besides its names.
template <class Setting>
void SetDefaultSetting(Setting* setting, const std::string& instanceID, const std::string& elementName) {
  setting->InstanceID.set(instanceID);
  setting->ElementName.set(elementName);
  setting->ChangeableType.set(0);
  setting->ConfigurationName.set("Default");
}

// The first SATC of `map` from the capabilities with `instanceID` that is the default one: a
// copy of its setting, or null.
template <class Satc, class Setting>
Single_Instance<Setting> DefaultSettingOf(const Instance_Map<Satc>& map, const std::string& instanceID) {
  const Satc* satc = FirstWhere(map, [&](const Satc& s) {
    return s.Antecedent != nullptr && s.Antecedent->InstanceID.value == instanceID && !s.DefaultSetting.null &&
           s.DefaultSetting.value && s.Dependent != nullptr;
  });
  return Single_Instance<Setting>(satc == nullptr ? nullptr : clone(satc->Dependent));
}

}  // namespace

bool GetConcretePoolParameter(const std::string& poolName, const std::string& parameter, std::string* value) {
  if (Settings().GetConcretePoolParameter(poolName, parameter, value)) return true;
  LogLine(0, kFacilityResource, "Can't get '%s' parameter for Storage Pool with name '%s'", parameter.c_str(),
          poolName.c_str());
  return false;
}

bool Resource::CreatePrimordialPool(const LUMIVANE_StorageSystem* system, LUMIVANE_DiskPrimordialPool** primordial) {
  LUMIVANE_TRACE("cimple::Resource::CreatePrimordialPool");
  const std::string& ss = system->Name.value.str();
  auto* pool = LUMIVANE_DiskPrimordialPool::create(true);
  pool->InstanceID.set(PoolText("LUMIVANE:PrimordialPool_", ss));
  pool->ElementName.set(PoolText("PrimordialPool_", ss));
  pool->Name.set(ss + "_PrimordialPool");
  pool->PoolID.set(std::string("LUMIVANE_DiskPrimordialPool").append(std::to_string(m_DiskPrimordialPoolMap.size())));

  // The disks of all descriptions, named or not; the first failure makes the total unknown.
  uint64_t total = 0;
  for (int i = 0; i < Settings().GetConcretePoolCount(); ++i) {
    uint64_t size = 0;
    if (!GetConcretePoolTotalManagedSpace(i, &size)) {
      LogLine(0, kFacilityResource,
              "Error getting TotalManagedSpace of Concrete Pool '%s' for calculating of TotalManagedSpace for "
              "Primordial Pool.",
              Settings().GetConcretePoolName(i).c_str());
      total = 0;
      break;
    }
    total += size;
  }
  pool->TotalManagedSpace.set(total);
  pool->RemainingManagedSpace.set(0);
  pool->Usage.set(2);
  pool->OperationalStatus.set({2});
  pool->HealthState.set(5);
  *primordial = Kept(m_DiskPrimordialPoolMap, pool);

  auto* capabilities = LUMIVANE_PrimordialPoolCapabilities::create(true);
  capabilities->InstanceID.set(PoolText("LUMIVANE:PrimordialPoolCap_", ss));
  capabilities->ElementName.set(PoolText("PrimordialPoolCap_", ss));
  capabilities->ElementType.set(5);
  auto* setting = LUMIVANE_DiskPrimordialPoolSetting::create(true);
  SetDefaultSetting(setting, PoolText("LUMIVANE:PrimordialPoolCapDefSetting_", ss),
                    PoolText("PrimordialPoolCapDefSetting_", ss));
  auto* satc = Linked(&LUMIVANE_PrimordialPoolSATC::Antecedent, capabilities, &LUMIVANE_PrimordialPoolSATC::Dependent,
                      setting);
  satc->DefaultSetting.set(true);
  auto* pool_capabilities =
      Linked(&LUMIVANE_DiskPrimordialPoolCapabilities::ManagedElement, *primordial,
             &LUMIVANE_DiskPrimordialPoolCapabilities::Capabilities, capabilities);
  auto* hosted = LUMIVANE_HostedPrimordialPool::create(false);
  hosted->GroupComponent = clone(system);
  hosted->PartComponent = clone(*primordial);
  Keep(m_PrimordialPoolCapabilitiesMap, capabilities);
  Keep(m_DiskPrimordialPoolSettingMap, setting);
  Keep(m_PrimordialPoolSATCMap, satc);
  Keep(m_DiskPrimordialPoolCapabilitiesMap, pool_capabilities);
  Keep(m_HostedPrimordialPoolMap, hosted);
  return true;
}

bool Resource::CreateConcretePools(const LUMIVANE_StorageSystem* system, const LUMIVANE_DiskPrimordialPool* primordial,
                                   LUMIVANE_ConcretePool** concrete) {
  LUMIVANE_TRACE("cimple::Resource::CreateConcretePools");
  *concrete = nullptr;
  const int count = Settings().GetConcretePoolCount();
  if (count == 0) {
    LogLine(0, kFacilityResource, "None of Concrete Pool is configured.");
    return false;
  }
  const std::string& ss = system->Name.value.str();
  for (int i = 0; i < count; ++i) {
    const std::string name = Settings().GetConcretePoolName(i);
    if (name.empty()) {
      LogLine(0, kFacilityResource,
              "Misconfigured Concrete Pool (field 'Name' is empty or not found) skipping that entry.");
      continue;
    }
    auto* pool = LUMIVANE_ConcretePool::create(true);
    pool->InstanceID.set(PoolText("LUMIVANE:ConcretePool_", ss, name));
    pool->ElementName.set(PoolText("ConcretePool_", ss, name));
    pool->Name.set(PoolText("ConcretePool_", ss, name));
    pool->PoolID.set(std::to_string(m_ConcretePoolMap.size()));
    pool->ResourceSubType.set(name);
    bool healthy = true;
    uint64_t total = 0;
    if (!GetConcretePoolTotalManagedSpace(i, &total)) {
      LogLine(0, kFacilityResource, "Error getting TotalManagedSpace of Concrete Pool '%s'.", name.c_str());
      total = 0;
      healthy = false;
    }
    pool->TotalManagedSpace.set(total);
    uint64_t remaining = 0;
    if (!GetConcretePoolRemainingManagedSpace(i, &remaining)) {
      LogLine(0, kFacilityResource, "Error getting RemainingManagedSpace of Concrete Pool '%s'.", name.c_str());
      remaining = 0;
      healthy = false;
    }
    pool->RemainingManagedSpace.set(remaining);
    pool->Usage.set(2);
    pool->OperationalStatus.set({static_cast<uint16_t>(healthy ? 2 : 6)});
    pool->HealthState.set(healthy ? 5 : 20);
    *concrete = Kept(m_ConcretePoolMap, pool);

    auto* capabilities = LUMIVANE_ConcretePoolStorageCapabilities::create(true);
    capabilities->InstanceID.set(PoolText("LUMIVANE:ConcretePoolCap_", ss, name));
    capabilities->ElementName.set(PoolText("ConcretePoolCap_", ss, name));
    capabilities->ElementType.set(5);
    auto* setting = LUMIVANE_ConcretePoolSetting::create(true);
    SetDefaultSetting(setting, PoolText("LUMIVANE:ConcretePoolCapDefSetting_", ss, name),
                      PoolText("ConcretePoolCapDefSetting_", ss, name));
    auto* satc = Linked(&LUMIVANE_ConcretePoolSATC::Antecedent, capabilities, &LUMIVANE_ConcretePoolSATC::Dependent,
                        setting);
    satc->DefaultSetting.set(true);
    auto* pool_capabilities = Linked(&LUMIVANE_ConcretePoolCapabilities::ManagedElement, *concrete,
                                     &LUMIVANE_ConcretePoolCapabilities::Capabilities, capabilities);
    auto* allocated = Linked(&LUMIVANE_PoolAllocatedFromDiskPool::Antecedent, primordial,
                             &LUMIVANE_PoolAllocatedFromDiskPool::Dependent, *concrete);
    auto* hosted = Linked(&LUMIVANE_HostedConcretePool::GroupComponent, system,
                          &LUMIVANE_HostedConcretePool::PartComponent, *concrete);
    Keep(m_ConcretePoolStorageCapabilitiesMap, capabilities);
    Keep(m_ConcretePoolSettingMap, setting);
    Keep(m_ConcretePoolSATCMap, satc);
    Keep(m_ConcretePoolCapabilitiesMap, pool_capabilities);
    Keep(m_PoolAllocatedFromDiskPoolMap, allocated);
    Keep(m_HostedConcretePoolMap, hosted);
  }
  return true;
}

bool Resource::GetConcretePoolTotalManagedSpace(int index, uint64_t* size) {
  LUMIVANE_TRACE("cimple::Resource::GetConcretePoolTotalManagedSpace");
  std::string path;
  if (!PoolPath(index, &path)) return true;
  try {
    const com::Ptr<IFileBrowser> browser = FileBrowserOf(m_LumivaneServer.get());
    if (!browser) return true;
    const com::Bstr folder(path);
    LONGLONG bytes = 0;
    com::Call(browser.get(), &IFileBrowser::GetDiskSize, folder.get(), &bytes);
    *size = static_cast<uint64_t>(bytes);
    return true;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "LumivaneX Error: %s", error.description().c_str());
    *size = 0;
    return false;
  }
}

bool Resource::GetConcretePoolRemainingManagedSpace(int index, uint64_t* size) {
  LUMIVANE_TRACE("cimple::Resource::GetConcretePoolRemainingManagedSpace");
  const bool connectedBefore = IsServerConnected();
  std::string path;
  if (!PoolPath(index, &path)) return true;
  bool result = true;
  try {
    if (connectedBefore) {
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::Refresh);
    } else {
      ConnectToServer();
      // A server that cannot be reached tells no free space, which is not a full pool.
      if (!IsServerConnected()) result = false;
    }
    const com::Ptr<IFileBrowser> browser = IsServerConnected() ? FileBrowserOf(m_LumivaneServer.get()) : com::Ptr<IFileBrowser>();
    if (browser) {
      const com::Bstr folder(path);
      LONGLONG bytes = 0;
      com::Call(browser.get(), &IFileBrowser::GetDiskFreeSpace, folder.get(), &bytes);
      *size = static_cast<uint64_t>(bytes);
    }
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "LumivaneX Error: %s", error.description().c_str());
    *size = 0;
    result = false;
  }
  if (!connectedBefore) DisconnectFromServer();
  return result;
}

bool Resource::GetConcretePoolRemainingManagedSpaceByName(const std::string& name, uint64_t* size) {
  for (int i = 0; i < Settings().GetConcretePoolCount(); ++i) {
    if (Settings().GetConcretePoolName(i) == name) return GetConcretePoolRemainingManagedSpace(i, size);
  }
  LogLine(0, kFacilityResource, "Storage Pool with name '%s' is not configured.", name.c_str());
  return false;
}

bool Resource::GetConcretePoolByName(const std::string& name, Single_Instance<LUMIVANE_ConcretePool>* pool) {
  LUMIVANE_TRACE("cimple::Resource::GetConcretePoolByName");
  const LUMIVANE_ConcretePool* found = FirstWhere(
      m_ConcretePoolMap, [&](const LUMIVANE_ConcretePool& p) { return p.ResourceSubType.value == name; });
  pool->reset(found == nullptr ? nullptr : clone(found));
  return found != nullptr;
}

LUMIVANE_DEVICE_TYPE Resource::GetConcretePoolTypeByName(const std::string& name) {
  LUMIVANE_TRACE("cimple::Resource::GetConcretePoolTypeByName");
  std::string text;
  if (!GetConcretePoolParameter(name, kTypeParameter, &text)) return kUnknownDeviceType;
  LUMIVANE_FILE_TYPE file = LUMIVANE_IMAGE_FILE;
  LUMIVANE_DEVICE_TYPE device = kUnknownDeviceType;
  if (!ParseDeviceType(text, &file, &device)) {
    LogLine(0, kFacilityResource, "Can't parse device type read from config file (\"%s\")", text.c_str());
  }
  return device;
}

Single_Instance<LUMIVANE_DiskPrimordialPoolSetting> Resource::GetDefSettingOfPrimPoolCap(
    const LUMIVANE_PrimordialPoolCapabilities* capabilities) {
  LUMIVANE_TRACE("cimple::Resource::GetDefSettingOfPrimPoolCap");
  const std::string id = capabilities == nullptr ? "" : capabilities->InstanceID.value.str();
  auto setting = DefaultSettingOf<LUMIVANE_PrimordialPoolSATC, LUMIVANE_DiskPrimordialPoolSetting>(
      m_PrimordialPoolSATCMap, id);
  if (!setting) {
    LogLine(2, kFacilityResource,
            "Default DiskPrimordialPoolSetting NOT found (for PrimordialPoolCapabilities.InstanceID = '%s').",
            id.c_str());
  }
  return setting;
}

Single_Instance<LUMIVANE_ConcretePoolSetting> Resource::GetDefSettingOfConcretePoolCap(
    const LUMIVANE_ConcretePoolStorageCapabilities* capabilities) {
  LUMIVANE_TRACE("cimple::Resource::GetDefSettingOfConcretePoolCap");
  const std::string id = capabilities == nullptr ? "" : capabilities->InstanceID.value.str();
  auto setting =
      DefaultSettingOf<LUMIVANE_ConcretePoolSATC, LUMIVANE_ConcretePoolSetting>(m_ConcretePoolSATCMap, id);
  if (!setting) {
    LogLine(2, kFacilityResource,
            "Default ConcretePoolSetting NOT found (for ConcretePoolStorageCapabilities.InstanceID = '%s').",
            id.c_str());
  }
  return setting;
}

}  // namespace cimple
