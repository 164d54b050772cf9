// lumivane-regsvr on Snapwright.so: its COM keys, its registration with the coordinator and the
// log lines of each outcome.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/guid.h"
#include "platform/com/ptr.h"
#include "platform/os/registry.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/module/identifiers.h"
#include "shadow_provider/tests/log_lines.h"

namespace {

using snapwright_test::HasLogLine;
using vss_test::kLib;
using vss_test::RunProgram;

// Used both as the argument of lumivane-regsvr and as the text expected under InprocServer32, so
// the path must be registered exactly as given.
const std::string kModule = kLib + "Snapwright.so";
const std::string kClassKey = "CLSID\\" + com::GuidText(CLSID_LumivaneProvider);

// Tells two kinds of absence apart: "(missing)" when the key cannot be opened, "(no value)" when
// the key is there but the value cannot be read. An empty value name asks for the key's default
// value.
std::string Text(const std::string& path, const std::string& value = "") {
  os::RegistryKey key;
  std::string text = "(missing)";
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, path, &key) == os::kErrorSuccess &&
      key.QueryString(value, &text) != os::kErrorSuccess) {
    text = "(no value)";
  }
  return text;
}

class RegistrationTest : public vss_test::CoordinatorTest {
 protected:
  // The providers the coordinator keeps, by name.
  std::vector<std::string> Providers() {
    std::vector<std::string> names;
    com::Ptr<IVssEnumObject> list;
    // A failed query and an empty list both give no names, so an empty result proves a removal
    // only if the provider was seen before.
    if (admin_->QueryProviders(list.Out()) != S_OK) return names;
    VSS_OBJECT_PROP item;
    ULONG fetched = 0;
    while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      const VSS_PROVIDER_PROP& p = item.Obj.Prov;
      // All four fields must match. A provider registered with a wrong class, type or version
      // identifier is left out, and the caller sees it as missing.
      if (p.m_ProviderId == snapwright::kProviderId && p.m_ClassId == CLSID_LumivaneProvider &&
          p.m_eProviderType == VSS_PROV_SOFTWARE && p.m_ProviderVersionId == snapwright::kProviderVersionId) {
        // Copied into strings of its own before the item's texts are freed below.
        names.push_back(com::ToUtf8(std::u16string_view(p.m_pwszProviderName)) + " " +
                        com::ToUtf8(std::u16string_view(p.m_pwszProviderVersion)));
      }
      // Runs for entries that did not match as well, since each item fetched carries texts to be
      // freed.
      vss::FreeObjectProperties(&item);
    }
    return names;
  }
};

// The first run must write the keys and add the provider; the second must be refused without
// spoiling what the first one wrote.
TEST_F(RegistrationTest, KeysAndProviderAreRegisteredOnceAndASecondRunIsRefused) {
  const vss_test::ProgramRun first = RunProgram("lumivane-regsvr", {kModule});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_TRUE(HasLogLine(first.output, "RegisterProvider() OK\n")) << first.output;
  // The newline put in front lets the text match even if it is the very first line of the output.
  EXPECT_NE(("\n" + first.output).find("\nCLumivaneProvider::LumivaneProvider Registered\n"), std::string::npos);
  // Comparing the whole list also rules out a second entry for the same provider.
  EXPECT_EQ(Providers(), std::vector<std::string>{"Lumivane VSS Software Provider 2.0"});

  const std::string app_id = com::GuidText(snapwright::kAppId);
  // The row for ThreadingModel expects "(no value)": InprocServer32 must exist without it, which
  // makes COM create the objects in the host's main apartment.
  const struct {
    std::string key, value, text;
  } keys[] = {
      {"AppID\\" + app_id, "", "Snapwright"},
      {"AppID\\Snapwright.DLL", "AppID", app_id},
      {"Snapwright.LumivaneProvider.1", "", "LumivaneProvider Class"},
      {"Snapwright.LumivaneProvider.1\\CLSID", "", com::GuidText(CLSID_LumivaneProvider)},
      {"Snapwright.LumivaneProvider\\CurVer", "", "Snapwright.LumivaneProvider.1"},
      {kClassKey, "", "LumivaneProvider Class"},
      {kClassKey, "AppID", app_id},
      {kClassKey + "\\ProgID", "", "Snapwright.LumivaneProvider.1"},
      {kClassKey + "\\VersionIndependentProgID", "", "Snapwright.LumivaneProvider"},
      {kClassKey + "\\InprocServer32", "", kModule},
      {kClassKey + "\\InprocServer32", "ThreadingModel", "(no value)"},
      {kClassKey + "\\TypeLib", "", com::GuidText(LIBID_SnapwrightLib)},
  };
  for (const auto& k : keys) EXPECT_EQ(Text(k.key, k.value), k.text) << k.key << " " << k.value;

  const vss_test::ProgramRun second = RunProgram("lumivane-regsvr", {kModule});
  EXPECT_EQ(second.exit_code, 1) << second.output;
  EXPECT_TRUE(HasLogLine(second.output, "RegisterProvider() FAILED, VSS_E_PROVIDER_ALREADY_REGISTERED\n"))
      << second.output;
  // 0x80042303 is the value of VSS_E_PROVIDER_ALREADY_REGISTERED, the code named in the log line.
  EXPECT_NE(second.output.find("0x80042303"), std::string::npos) << second.output;
  EXPECT_EQ(Text(kClassKey + "\\InprocServer32"), kModule);
}

TEST_F(RegistrationTest, WithoutTheCoordinatorTheKeysStayAndUnregisteringStillRemovesThem) {
  // Released first, because it is an interface of the coordinator that the next line unregisters.
  admin_.Reset();
  ASSERT_EQ(RunProgram("lumivane-regsvr", {"-u", kLib + "vss_coordinator.so"}).exit_code, 0);
  const vss_test::ProgramRun run = RunProgram("lumivane-regsvr", {kModule});
  // Registration counts as failed although the COM keys were written and are still there, as the
  // check of InprocServer32 shows: nothing is rolled back.
  EXPECT_EQ(run.exit_code, 1) << run.output;
  // 0x80040154 is REGDB_E_CLASSNOTREG, whose name the log gives in a line of its own.
  EXPECT_TRUE(HasLogLine(run.output, "CoCreateInstance(CLSID_VSSCoordinator) FAILED, hr=0x80040154\n")) << run.output;
  EXPECT_TRUE(HasLogLine(run.output, "REGDB_E_CLASSNOTREG\n")) << run.output;
  EXPECT_EQ(Text(kClassKey + "\\InprocServer32"), kModule);

  // The coordinator is back but never heard of the provider: unregistering removes the keys.
  ASSERT_EQ(RunProgram("lumivane-regsvr", {kLib + "vss_coordinator.so"}).exit_code, 0);
  const vss_test::ProgramRun removed = RunProgram("lumivane-regsvr", {"-u", kModule});
  // A provider that the coordinator does not know is no failure when unregistering; otherwise keys
  // left by a half-finished registration could not be removed this way.
  EXPECT_EQ(removed.exit_code, 0) << removed.output;
  EXPECT_NE(removed.output.find("CLumivaneProvider:LumivaneProvider Unregistered\n"), std::string::npos);
  // Looking at the top keys is enough, because a registry key cannot exist without its parent:
  // with the class key gone, InprocServer32 and TypeLib are gone too.
  for (const std::string& key : {kClassKey, std::string("Snapwright.LumivaneProvider"),
                                 std::string("Snapwright.LumivaneProvider.1"),
                                 "AppID\\" + com::GuidText(snapwright::kAppId), std::string("AppID\\Snapwright.DLL")}) {
    EXPECT_EQ(Text(key), "(missing)") << key;
  }
}

TEST_F(RegistrationTest, UnregisteringTakesTheProviderFromTheCoordinator) {
  ASSERT_EQ(RunProgram("lumivane-regsvr", {kModule}).exit_code, 0);
  // Makes sure the provider was listed, so that the empty list further down is the work of
  // unregistering.
  ASSERT_EQ(Providers().size(), 1u);
  const vss_test::ProgramRun removed = RunProgram("lumivane-regsvr", {"-u", kModule});
  EXPECT_EQ(removed.exit_code, 0) << removed.output;
  EXPECT_TRUE(Providers().empty());
  EXPECT_EQ(Text(kClassKey), "(missing)");
}

}  // namespace
