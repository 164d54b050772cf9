// What lumivane-regsvr writes into the registry for LumivaneX, and what unregistration leaves.
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "platform/com/type_info.h"

namespace lumivanex::testing {
namespace {

using com::testing::RegisteredHive;

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + com::GuidText(clsid); }

// Every coclass of the library, from its registered type library.
std::vector<std::pair<std::string, CLSID>> Coclasses() {
  std::vector<std::pair<std::string, CLSID>> found;
  com::Ptr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_LumivaneXLib, 1, 0, kLocaleEnglishUs, library.Out()), S_OK);
  if (!library) return found;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    com::Ptr<ITypeInfo> info;
    TYPEATTR* attributes = nullptr;
    if (library->GetTypeInfo(i, info.Out()) != S_OK || info->GetTypeAttr(&attributes) != S_OK) continue;
    if (attributes->typekind == TKIND_COCLASS) {
      com::Bstr name;
      info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr);
      found.emplace_back(name.Utf8(), attributes->guid);
    }
    info->ReleaseTypeAttr(attributes);
  }
  return found;
}

TEST_F(ModuleTest, RegistrationWritesEveryClassWithItsProgIdsThreadingModelAndTypeLibrary) {
  const auto coclasses = Coclasses();
  ASSERT_EQ(coclasses.size(), 37u);
  const std::string libid = com::GuidText(LIBID_LumivaneXLib);
  for (const auto& [name, clsid] : coclasses) {
    const std::string key = ClassKey(clsid);
    EXPECT_EQ(RegisteredHive::Value(key + "\\InprocServer32"), kModulePath) << name;
    EXPECT_EQ(RegisteredHive::Value(key + "\\TypeLib"), libid) << name;
    EXPECT_TRUE(RegisteredHive::KeyExists(key + "\\Programmable")) << name;
    if (name == "PerformanceRecord" || name == "PerformanceRecords") continue;
    EXPECT_EQ(RegisteredHive::Value(key + "\\ProgID"), "LumivaneX." + name + ".1") << name;
    EXPECT_EQ(RegisteredHive::Value(key + "\\VersionIndependentProgID"), "LumivaneX." + name) << name;
    EXPECT_EQ(RegisteredHive::Value("LumivaneX." + name + "\\CurVer"), "LumivaneX." + name + ".1") << name;
    EXPECT_EQ(RegisteredHive::Value("LumivaneX." + name + ".1\\CLSID"), com::GuidText(clsid)) << name;
  }

  struct Case {
    std::string key;
    std::string name;  // of the value; "" the default one
    std::string value;
  } cases[] = {
      {"LumivaneX.Target\\CurVer", "", "LumivaneX.Target.1"},
      {"LumivaneX.Target", "", "Target Class"},
      {ClassKey(CLSID_Target) + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {ClassKey(CLSID_FileBrowser) + "\\InprocServer32", "ThreadingModel", "<no value>"},
      {ClassKey(CLSID_FileBrowser) + "\\InprocServer32", "", kModulePath},
      {ClassKey(CLSID_LSFSDevice), "", "LSFSDevice Class"},
      {ClassKey(CLSID_VTLSlot), "", "VTLSlot Class"},
      {ClassKey(CLSID_VTLSlot) + "\\InprocServer32", "ThreadingModel", "<no value>"},
      {ClassKey(CLSID_LumivaneServer), "", "This class represents specific Lumivane server."},
      {ClassKey(CLSID_LumivaneX), "", "LumivaneX Class"},
      {ClassKey(CLSID_PerformanceRecord), "", "PerformanceRecord Class"},
      {ClassKey(CLSID_PerformanceRecords), "", "PerformanceRecords Class"},
      {ClassKey(CLSID_PerformanceRecord) + "\\Version", "", "COMPONENT_VERSION.0"},
      {ClassKey(CLSID_PerformanceRecords) + "\\Version", "", "COMPONENT_VERSION.0"},
      {ClassKey(CLSID_PerformanceRecord) + "\\ProgID", "", "<no key>"},
      {ClassKey(CLSID_PerformanceRecords) + "\\VersionIndependentProgID", "", "<no key>"},
      {ClassKey(CLSID_PerformanceRecord) + "\\InprocServer32", "ThreadingModel", "<no value>"},
      {"LumivaneX.PerformanceRecord", "", "<no key>"},
      {"LumivaneX.PerformanceRecords.1", "", "<no key>"},
      {"AppID\\{C14DBECD-01A5-434B-813F-48010A2C9E57}", "", "LumivaneX"},
      {"AppID\\LumivaneX.DLL", "AppID", "{C14DBECD-01A5-434B-813F-48010A2C9E57}"},
      {"TypeLib\\" + libid + "\\1.0", "", "LumivaneXLib"},
      {"TypeLib\\" + libid + "\\1.0\\409\\win64", "", kModulePath},
      {"TypeLib\\" + libid + "\\1.0\\FLAGS", "", "0"},
      {"TypeLib\\" + libid + "\\1.0\\HELPDIR", "", "<no key>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegisteredHive::Value(c.key, c.name), c.value) << c.key << " " << c.name;
}

TEST_F(ModuleTest, UnregistrationRemovesWhatRegistrationWroteAndKeepsTheSharedKeys) {
  const auto coclasses = Coclasses();
  ASSERT_EQ(coclasses.size(), 37u);
  ASSERT_EQ(hive_.Unregister(kModulePath), 0);
  for (const auto& [name, clsid] : coclasses) {
    EXPECT_FALSE(RegisteredHive::KeyExists(ClassKey(clsid))) << name;
    EXPECT_FALSE(RegisteredHive::KeyExists("LumivaneX." + name)) << name;
    EXPECT_FALSE(RegisteredHive::KeyExists("LumivaneX." + name + ".1")) << name;
  }
  EXPECT_FALSE(RegisteredHive::KeyExists("TypeLib\\" + com::GuidText(LIBID_LumivaneXLib)));
  EXPECT_FALSE(RegisteredHive::KeyExists("AppID\\{C14DBECD-01A5-434B-813F-48010A2C9E57}"));
  EXPECT_FALSE(RegisteredHive::KeyExists("AppID\\LumivaneX.DLL"));
  EXPECT_TRUE(RegisteredHive::KeyExists("CLSID"));
  EXPECT_TRUE(RegisteredHive::KeyExists("AppID"));
  com::Ptr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_LumivaneXLib, 1, 0, kLocaleEnglishUs, library.Out()), TYPE_E_LIBNOTREGISTERED);
  // Twice is no failure.
  EXPECT_EQ(hive_.Unregister(kModulePath), 0);
}

}  // namespace
}  // namespace lumivanex::testing
