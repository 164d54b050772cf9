// The registration of the provider's profiles: the two Array profiles, their sixteen
// subprofiles, which subprofile each Array version requires, the agent software's association
// to each of them, and every storage system's conformance to both Array versions.

#include <string>

#include "cim_provider/classes/schema/CIM_ComputerSystem.h"
#include "cim_provider/classes/schema/CIM_RegisteredProfile.h"
#include "cim_provider/core/model_helpers.h"
#include "cim_provider/core/namespaces.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"

namespace cimple {
namespace {

constexpr uint16_t kOrganizationOfTheArrayProfiles = 11;
constexpr uint16_t kAdvertisedBySlp = 3;
constexpr uint16_t kNotAdvertised = 2;

// The values are single bits, so one row can name both versions: kBoth is 1 | 2 = 3, and
// InitServerProfile tests each bit on its own.
enum Requirement { kArray12 = 1, kArray14 = 2, kBoth = kArray12 | kArray14 };

// A row's name and version together form its InstanceID, so no two rows may share both. The same
// name may return with another version, as "Software" does with "1.2.0" and "1.4.0".
struct SubProfileRow {
  const char* name;
  const char* version;
  Requirement required_by;
};

// In creation order.
constexpr SubProfileRow kSubProfiles[] = {
    {"iSCSI Target Ports", "1.2.0", kArray12},   {"iSCSI Target Ports", "1.4.0", kArray14},
    {"Software", "1.2.0", kArray12},             {"Software", "1.4.0", kArray14},
    {"Multiple Computer System", "1.2.0", kArray14},
    {"Block Server Performance", "1.2.0", kArray12}, {"Block Server Performance", "1.4.0", kArray14},
    {"Block Services", "1.2.0", kArray12},       {"Block Services", "1.4.0", kArray14},
    {"Health", "1.2.0", kBoth},                  {"Job Control", "1.3.0", kArray14},
    {"Physical Package", "1.2.0", kArray12},     {"Physical Package", "1.3.0", kArray14},
    {"Copy Services", "1.4.0", kArray14},        {"Masking and Mapping", "1.2.0", kArray12},
    {"Masking and Mapping", "1.4.0", kArray14},
};

// Builds the InstanceID under which profiles and subprofiles are registered: "Health" with "1.2.0"
// gives "LUMIVANE:Health:1.2.0". FindProfile rebuilds the same text to search, so a change of
// format here reaches both sides.
std::string ProfileId(const std::string& name, const std::string& version) {
  return std::string("LUMIVANE:").append(name).append(":").append(version);
}

// Searches with a temporary instance on which just the InstanceID is set. `version` must be
// spelled as at registration, "1.4" and not "1.4.0", or the ID differs and nothing matches. The
// result belongs to the map, while the temporary is released on return.
const LUMIVANE_RegisteredProfile* FindProfile(const Instance_Map<LUMIVANE_RegisteredProfile>& profiles,
                                              const char* version) {
  Single_Instance<LUMIVANE_RegisteredProfile> model(LUMIVANE_RegisteredProfile::create(false));
  model->InstanceID.set(ProfileId("Array", version));
  return profiles.lookup(model.get());
}

}  // namespace

// The steps depend on each other: the Array profiles go in first because the requirement loop
// looks them up, and the subprofiles next because that loop walks the two version maps.
// m_SMIAgentSoftware has to exist before the call, since each profile and subprofile is tied to
// it.
bool Resource::InitServerProfile() {
  LUMIVANE_TRACE("cimple::Resource::InitServerProfile");
  Single_Instance<LUMIVANE_RegisteredProfile> profile_template(LUMIVANE_RegisteredProfile::create(false));
  profile_template->RegisteredName.set("Array");
  profile_template->AgentVersion.set("1.0");
  profile_template->RegisteredOrganization.set(kOrganizationOfTheArrayProfiles);
  profile_template->AdvertiseTypes.set({kAdvertisedBySlp});
  for (const char* version : {"1.4", "1.2"}) {
    // Each version gets its own clone, so the values set below never reach the template or the
    // other version. The pointer is used again after Keep, which therefore has to leave it valid.
    LUMIVANE_RegisteredProfile* profile = clone(profile_template.get());
    profile->RegisteredVersion.set(version);
    profile->InstanceID.set(ProfileId("Array", version));
    Keep(m_RegisteredProfileMap, profile);
    AssociateAgentSoftwareWithProfile(profile);
  }

  Single_Instance<LUMIVANE_RegisteredSubProfile> subprofile_template(LUMIVANE_RegisteredSubProfile::create(false));
  subprofile_template->AdvertiseTypes.set({kNotAdvertised});
  subprofile_template->RegisteredOrganization.set(kOrganizationOfTheArrayProfiles);
  for (const SubProfileRow& row : kSubProfiles) {
    LUMIVANE_RegisteredSubProfile* subprofile = clone(subprofile_template.get());
    subprofile->RegisteredVersion.set(row.version);
    subprofile->InstanceID.set(ProfileId(row.name, row.version));
    subprofile->RegisteredName.set(row.name);
    Keep(m_RegisteredSubProfileMap, subprofile);
    // The version maps receive clones, so no instance sits in two maps. "Health" is the one row
    // that passes both tests and ends up in all three maps under the same InstanceID.
    if (row.required_by & kArray12) Keep(m_RegisteredSubProfile12Map, clone(subprofile));
    if (row.required_by & kArray14) Keep(m_RegisteredSubProfile14Map, clone(subprofile));
    AssociateAgentSoftwareWithProfile(subprofile);
  }

  // Pairs each version map with the Array version that requires its content. The maps are held by
  // reference, so the loop sees the subprofiles added above.
  const struct {
    const Instance_Map<LUMIVANE_RegisteredSubProfile>& required;
    const char* version;
  } requirements[] = {{m_RegisteredSubProfile12Map, "1.2"}, {m_RegisteredSubProfile14Map, "1.4"}};
  for (const auto& requirement : requirements) {
    // There is no null test here: both versions were registered by the first loop of this method.
    const LUMIVANE_RegisteredProfile* array = FindProfile(m_RegisteredProfileMap, requirement.version);
    for (size_t i = 0; i < requirement.required.size(); ++i) {
      // The table puts 7 subprofiles in the 1.2 map and 10 in the 1.4 map, so starting from empty
      // maps 17 associations are made, two of them for "Health".
      Keep(m_SubProfileRequiresProfileMap,
           Linked(&LUMIVANE_SubProfileRequiresProfile::Antecedent, array,
                  &LUMIVANE_SubProfileRequiresProfile::Dependent, requirement.required[i]));
    }
  }
  return true;
}

// Takes the base type Instance so that InitServerProfile can pass profiles and subprofiles alike.
bool Resource::AssociateAgentSoftwareWithProfile(const Instance* profile) {
  Keep(m_ProfileSoftwareIdentityMap, Linked(&LUMIVANE_ProfileSoftwareIdentity::Antecedent, m_SMIAgentSoftware.get(),
                                            &LUMIVANE_ProfileSoftwareIdentity::Dependent, profile));
  return true;
}

void Resource::AssociateStorageSystemWithProfiles(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::AssociateStorageSystemWithProfiles");
  const LUMIVANE_RegisteredProfile* array12 = FindProfile(m_RegisteredProfileMap, "1.2");
  const LUMIVANE_RegisteredProfile* array14 = FindProfile(m_RegisteredProfileMap, "1.4");
  for (const LUMIVANE_RegisteredProfile* profile : {array14, array12}) {
    // A version that is not registered is skipped, and the other one still gets its association.
    if (profile == nullptr) continue;
    auto* conformance = Linked(&LUMIVANE_StorageSystemConformsToProfile::ConformantStandard, profile,
                               &LUMIVANE_StorageSystemConformsToProfile::ManagedElement, system);
    // The profiles live in the interop namespace, the system in the provider's own.
    conformance->ConformantStandard->name_space = kInteropNamespace;
    // Both namespaces are set before Keep, so the association enters the map with references that
    // already say where each end is found.
    conformance->ManagedElement->name_space = kProviderNamespace;
    Keep(m_StorageSystemConformsToProfileMap, conformance);
  }
}

}  // namespace cimple
