// The server side of a new volume in a mirrored pool: the pool description names every node,
// and one creation sent to the first node makes the image, device and target of each. The
// provider reaches no partner itself; the automation library does.

#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/masking_rules.h"
#include "cim_provider/core/pool_parameters.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/text_functions.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint64_t kMirroredBytesPerMiB = 1048576;

// How a pool parameter's configured text becomes the text sent.
enum class SentForm { kAsConfigured, kLowerCase, kInverted };

// One pool parameter and the bag entry it fills.
struct NodeParameter {
  const char* parameter;
  const char* sentAs;
  SentForm form;
};

// Read in this order; each one must be there. "path" is the creation's folder, sent as no entry.
constexpr NodeParameter kRequiredParameters[] = {
    {"path", "", SentForm::kAsConfigured},
    {"AutoSynchEnabled", "firstNodeAutoSynchEnabled", SentForm::kAsConfigured},
    {"firstNodeALUAOptimized", "firstNodeALUAOptimized", SentForm::kInverted},
    {"SyncInterface", "firstNodeSyncInterface", SentForm::kAsConfigured},
    {"HBInterface", "firstNodeHBInterface", SentForm::kAsConfigured},
    {"AuthChapType", "firstNodeAuthChapType", SentForm::kAsConfigured},
    {"AuthChapLogin", "firstNodeAuthChapLogin", SentForm::kAsConfigured},
    {"AuthChapPassword", "firstNodeAuthChapPassword", SentForm::kAsConfigured},
    {"AuthMChapName", "firstNodeAuthMChapName", SentForm::kAsConfigured},
    {"AuthMChapSecret", "firstNodeAuthMChapSecret", SentForm::kAsConfigured},
    {"partnerPath", "secondNodeImagePath", SentForm::kAsConfigured},
    {"partnerHostName", "secondNodeHostName", SentForm::kLowerCase},
    {"partnerPortNumber", "secondNodePortNumber", SentForm::kAsConfigured},
    {"partnerUserName", "secondNodePartnerUserName", SentForm::kAsConfigured},
    {"partnerPassword", "secondNodePartnerPassword", SentForm::kAsConfigured},
    {"partnerAutoSynchEnabled", "secondNodeAutoSynchEnabled", SentForm::kAsConfigured},
    {"secondNodeALUAOptimized", "secondNodeALUAOptimized", SentForm::kInverted},
    {"partnerSyncInterface", "secondNodeSyncInterface", SentForm::kAsConfigured},
    {"partnerHBInterface", "secondNodeHBInterface", SentForm::kAsConfigured},
    {"partnerAuthChapType", "secondNodeAuthChapType", SentForm::kAsConfigured},
    {"partnerAuthChapLogin", "secondNodeAuthChapLogin", SentForm::kAsConfigured},
    {"partnerAuthChapPassword", "secondNodeAuthChapPassword", SentForm::kAsConfigured},
    {"partnerAuthMChapName", "secondNodeAuthMChapName", SentForm::kAsConfigured},
    {"partnerAuthMChapSecret", "secondNodeAuthMChapSecret", SentForm::kAsConfigured},
    {"syncSessionCount", "syncSessionCount", SentForm::kAsConfigured},
    {"CacheSizeMB", "CacheSizeMB", SentForm::kAsConfigured},
    {"CacheMode", "CacheMode", SentForm::kAsConfigured},
    {"InitializationMethod", "InitializationMethod", SentForm::kAsConfigured},
};

// The third node takes part only when every one of these is there.
constexpr NodeParameter kThirdNodeParameters[] = {
    {"thirdNodeImagePath", "thirdNodeImagePath", SentForm::kAsConfigured},
    {"thirdNodeAutoSynch", "thirdNodeAutoSynchEnabled", SentForm::kAsConfigured},
    {"thirdNodeIP", "thirdNodeHostName", SentForm::kLowerCase},
    {"thirdNodePort", "thirdNodePortNumber", SentForm::kAsConfigured},
    {"thirdNodeLogin", "thirdNodePartnerUserName", SentForm::kAsConfigured},
    {"thirdNodePassword", "thirdNodePartnerPassword", SentForm::kAsConfigured},
    {"thirdNodeALUAOptimized", "thirdNodeALUAOptimized", SentForm::kInverted},
    {"thirdNodeSyncInterface", "thirdNodeSyncInterface", SentForm::kAsConfigured},
    {"thirdNodeHBInterface", "thirdNodeHBInterface", SentForm::kAsConfigured},
    {"thirdNodeChapType", "thirdNodeAuthChapType", SentForm::kAsConfigured},
    {"thirdNodeChapLogin", "thirdNodeAuthChapLogin", SentForm::kAsConfigured},
    {"thirdNodeChapPassword", "thirdNodeAuthChapPassword", SentForm::kAsConfigured},
    {"thirdNodeMChapName", "thirdNodeAuthMChapName", SentForm::kAsConfigured},
    {"thirdNodeMChapSecret", "thirdNodeAuthMChapSecret", SentForm::kAsConfigured},
};

// The texts read from the pool description, by the name they are sent as.
class SentValues {
 public:
  // Reads `table` in order up to its first missing parameter: false then.
  bool Read(const std::string& poolName, const NodeParameter* begin, const NodeParameter* end) {
    for (const NodeParameter* p = begin; p != end; ++p) {
      std::string value;
      if (!GetConcretePoolParameter(poolName, p->parameter, &value)) return false;
      m_read.push_back({p, std::move(value)});
    }
    return true;
  }

  // Puts every text read into the form it is sent in; false, with a line, at an ALUA flag that
  // is no decimal integer, which could only be sent as a guess.
  bool Shape(const std::string& poolName) {
    for (auto& [parameter, value] : m_read) {
      if (parameter->form == SentForm::kLowerCase) {
        for (char& c : value) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
      } else if (parameter->form == SentForm::kInverted && !InvertFlagText(&value)) {
        LogLine(0, kFacilityResource,
                "Can't create Lumivane HA Device: the '%s' parameter of Storage Pool '%s' is not a decimal number "
                "('%s').",
                parameter->parameter, poolName.c_str(), value.c_str());
        return false;
      }
    }
    return true;
  }

  // The text sent as `sentAs` (which a table names), or of the pool parameter `parameter`.
  const std::string& Sent(const char* sentAs) const {
    return Find([&](const NodeParameter* p) { return std::string(p->sentAs) == sentAs; });
  }
  const std::string& Parameter(const char* parameter) const {
    return Find([&](const NodeParameter* p) { return std::string(p->parameter) == parameter; });
  }

 private:
  template <class Predicate>
  const std::string& Find(Predicate wanted) const {
    for (const auto& [parameter, value] : m_read) {
      if (wanted(parameter)) return value;
    }
    static const std::string kNone;
    return kNone;
  }

  std::vector<std::pair<const NodeParameter*, std::string>> m_read;
};

void Append(IParameters* bag, const char* name, const std::string& value) {
  const com::Bstr n(name);
  const com::Bstr v(value);
  com::Call(bag, &IParameters::AppendParam, n.get(), v.get());
}

// A child bag `name` of `bag` with one node's image: its size and its file.
void AppendImage(IParameters* bag, const char* name, const std::string& mib, const std::string& file) {
  const com::Bstr n(name);
  com::Ptr<IParameters> child;
  com::Call(bag, &IParameters::AppendParams, n.get(), child.Out());
  Append(child.get(), "Size", mib);
  Append(child.get(), "Vorlanset", file);
}

// The main bag of the creation in the order the automation library reads it.
com::Ptr<IParameters> CreationBag(const SentValues& values, bool thirdNode, const std::string& deviceName,
                                  const std::string& mib, const std::string& poolName, const std::string& sectorSize) {
  com::Ptr<IParameters> bag = NewBag({});
  const auto send = [&](const char* name) { Append(bag.get(), name, values.Sent(name)); };
  const auto image = [&](const std::string& folder) { return folder + "\\" + deviceName + ".img"; };
  AppendImage(bag.get(), "firstNodeCreateFile", mib, image(values.Parameter("path")));
  for (const char* name : {"secondNodeHostName", "secondNodePortNumber", "secondNodePartnerUserName",
                           "secondNodePartnerPassword"}) {
    send(name);
  }
  AppendImage(bag.get(), "secondNodeCreateFile", mib, image(values.Sent("secondNodeImagePath")));
  send("secondNodeImagePath");
  Append(bag.get(), "secondNodeImageName", deviceName);
  Append(bag.get(), "firstNodeTargetName", "");
  Append(bag.get(), "firstNodeTargetAlias", deviceName + "-ha1");
  Append(bag.get(), "secondNodeTargetName", "");
  Append(bag.get(), "secondNodeTargetAlias", deviceName + "-ha2");
  for (const char* name : {"firstNodeAutoSynchEnabled", "secondNodeAutoSynchEnabled", "firstNodeALUAOptimized",
                           "secondNodeALUAOptimized", "firstNodeSyncInterface", "firstNodeHBInterface",
                           "secondNodeSyncInterface", "secondNodeHBInterface", "syncSessionCount",
                           "firstNodeAuthChapType", "firstNodeAuthChapLogin", "firstNodeAuthChapPassword",
                           "firstNodeAuthMChapName", "firstNodeAuthMChapSecret", "secondNodeAuthChapType",
                           "secondNodeAuthChapLogin", "secondNodeAuthChapPassword", "secondNodeAuthMChapName",
                           "secondNodeAuthMChapSecret"}) {
    send(name);
  }
  if (thirdNode) {
    for (const char* name : {"thirdNodeHostName", "thirdNodePortNumber", "thirdNodePartnerUserName",
                             "thirdNodePartnerPassword"}) {
      send(name);
    }
    AppendImage(bag.get(), "thirdNodeCreateFile", mib, image(values.Sent("thirdNodeImagePath")));
    send("thirdNodeImagePath");
    Append(bag.get(), "thirdNodeImageName", deviceName);
    Append(bag.get(), "thirdNodeTargetName", "");
    Append(bag.get(), "thirdNodeTargetAlias", deviceName + "-ha3");
    for (const char* name : {"thirdNodeAutoSynchEnabled", "thirdNodeALUAOptimized", "thirdNodeSyncInterface",
                             "thirdNodeHBInterface", "thirdNodeAuthChapType", "thirdNodeAuthChapLogin",
                             "thirdNodeAuthChapPassword", "thirdNodeAuthMChapName", "thirdNodeAuthMChapSecret"}) {
      send(name);
    }
  }
  Append(bag.get(), "CacheBlockExpiryPeriodMS", "");
  for (const char* name : {"CacheSizeMB", "CacheMode", "InitializationMethod"}) send(name);
  Append(bag.get(), "PoolName", poolName);
  Append(bag.get(), "sectorSize", sectorSize);
  // Visible to SMI-S clients until a path is hidden.
  Append(bag.get(), "SMISHidden", "0");
  // Every node's target is masked before the node's device exists, behind the rule that admits
  // the mirror's partner links: the volume is reachable through none of them until its paths
  // are exposed, not even while it is made.
  Append(bag.get(), "maskingRulePrefix", kMaskingRulePrefix);
  return bag;
}

}  // namespace

int Resource::CreateLumivaneHADeviceWithTargets(std::string deviceName, uint64_t blockSize, uint64_t numberOfBlocks,
                                                std::string systemName, std::string poolName, std::string* deviceFile,
                                                std::string* deviceNameOut, std::string* deviceID,
                                                std::string* eui64ID, std::vector<LUMIVANE_HAPartner>* partners) {
  LUMIVANE_TRACE("cimple::Resource::CreateLumivaneHADeviceWithTargets");
  if (GetStorageSystemByName(systemName) == nullptr) {
    LogLine(0, kFacilityResource,
            "Storage System with given name NOT found. Can't proceed with creating volume. Name = %s",
            systemName.c_str());
    return 1;
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  const std::string mib = std::to_string(blockSize * numberOfBlocks / kMirroredBytesPerMiB);
  std::string sectorSize = "512";
  SentValues values;
  if (!values.Read(poolName, std::begin(kRequiredParameters), std::end(kRequiredParameters))) return 1;
  if (!GetConcretePoolParameter(poolName, "SectorSize", &sectorSize)) {
    LogLine(1, kFacilityResource, "Using default value for device Sector Size = %s ( Name '%s' ).",
            sectorSize.c_str(), deviceName.c_str());
  }
  // A partial third node is no error: the device then mirrors on two nodes.
  const bool thirdNode = values.Read(poolName, std::begin(kThirdNodeParameters), std::end(kThirdNodeParameters));
  if (!values.Shape(poolName)) return 1;
  try {
    com::Ptr<IParameters> bag = CreationBag(values, thirdNode, deviceName, mib, poolName, sectorSize);
    const com::Bstr folder(values.Parameter("path"));
    const com::Bstr name(deviceName);
    com::Ptr<IDevice> device;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::CreateDevice, folder.get(), name.get(), LUMIVANE_HA_DEVICE,
              bag.get(), device.Out());
    if (!device) {
      LogLine(0, kFacilityResource, "Failed to create Lumivane HA Device ( Name '%s' ).", deviceName.c_str());
      return 1;
    }
    LogLine(3, kFacilityResource, "Lumivane HA Device successfully created ( Name '%s' ).", deviceNameOut->c_str());
    *eui64ID = DevicePropertyOf(device.get(), "Eui64Id");
    *deviceFile = TextOf(device.get(), &IDevice::get_File);
    *deviceNameOut = TextOf(device.get(), &IDevice::get_Name);
    *deviceID = TextOf(device.get(), &IDevice::get_DeviceId);
    const std::string alias = deviceName + "-ha1";
    LUMIVANE_HAPartner own;
    own.TargetName = TextOf(device.get(), &IDevice::get_TargetName);
    own.TargetID = TextOf(device.get(), &IDevice::get_TargetId);
    own.TargetAlias = alias;
    AddHADeviceAndTargetDescriptor(*deviceNameOut, *eui64ID, *deviceID, *deviceFile, own.TargetName, own.TargetID,
                                   alias, false);
    partners->push_back(std::move(own));
    if (!GetHADevicePartners(*deviceID, partners)) {
      LogLine(0, kFacilityResource, "Can't get HA partners list for HADevice '%s'", deviceName.c_str());
      return 1;
    }
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "CreateLumivaneHADeviceWithTargets: LumivaneX Error: %s",
            error.description().c_str());
    return 1;
  }
}

}  // namespace cimple
