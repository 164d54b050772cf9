// The coordinator's administration of providers, through its registered in-process server.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "platform/vss/tests/test_provider/test_provider.h"

namespace vss_test {
namespace {

std::string Utf8(const OLECHAR* text) { return os::Utf16ToUtf8(text, os::InvalidText::kReplace).value_or("?"); }

std::vector<VSS_PROVIDER_PROP> ListProviders(IVssAdmin* admin) {
  com::Ptr<IVssEnumObject> enumeration;
  EXPECT_EQ(admin->QueryProviders(enumeration.Out()), S_OK);
  std::vector<VSS_PROVIDER_PROP> providers;
  VSS_OBJECT_PROP item;
  ULONG fetched = 0;
  while (enumeration && enumeration->Next(1, &item, &fetched) == S_OK) {
    EXPECT_EQ(item.Type, VSS_OBJECT_PROVIDER);
    providers.push_back(item.Obj.Prov);
  }
  return providers;
}

using AdminTest = CoordinatorTest;

TEST_F(AdminTest, KeepsAProviderWithAllItsFieldsAndRefusesASecondRegistration) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  EXPECT_EQ(RegisterTestProvider(), VSS_E_PROVIDER_ALREADY_REGISTERED);

  std::vector<VSS_PROVIDER_PROP> providers = ListProviders(admin_.get());
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].m_ProviderId, kProviderId);
  EXPECT_EQ(providers[0].m_ClassId, CLSID_TestProvider);
  EXPECT_EQ(Utf8(providers[0].m_pwszProviderName), "Test Provider");
  EXPECT_EQ(providers[0].m_eProviderType, VSS_PROV_SOFTWARE);
  EXPECT_EQ(Utf8(providers[0].m_pwszProviderVersion), "1.0");
  EXPECT_EQ(providers[0].m_ProviderVersionId, kProviderVersionId);
  for (VSS_PROVIDER_PROP& provider : providers) vss::FreeProviderProperties(&provider);

  EXPECT_EQ(admin_->UnregisterProvider(kProviderId), S_OK);
  EXPECT_EQ(admin_->UnregisterProvider(kProviderId), VSS_E_PROVIDER_NOT_REGISTERED);
  EXPECT_TRUE(ListProviders(admin_.get()).empty());
  // Once forgotten, the same identifier may be registered again.
  EXPECT_EQ(RegisterTestProvider(), S_OK);
}

TEST_F(AdminTest, OfRacingRegistrationsOfOneProviderExactlyOneSucceeds) {
  std::atomic<int> kept{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      const HRESULT hr = RegisterTestProvider();
      if (hr == S_OK) ++kept;
      if (hr == VSS_E_PROVIDER_ALREADY_REGISTERED) ++refused;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(refused, 7);
}

TEST_F(AdminTest, UnregisteringAProviderNeverRegisteredFails) {
  EXPECT_EQ(admin_->UnregisterProvider(kProviderId), VSS_E_PROVIDER_NOT_REGISTERED);
}

TEST_F(AdminTest, RefusesRegistrationsWithBadIdentifiersClassOrTexts) {
  constexpr CLSID kUnregisteredClass = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F6FF");
  struct Case {
    const char* what;
    VSS_ID id;
    CLSID class_id;
    const char16_t* name;
    VSS_PROVIDER_TYPE type;
    const char16_t* version;
    VSS_ID version_id;
  };
  const Case cases[] = {
      {"null identifier", GUID_NULL, CLSID_TestProvider, u"P", VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
      {"null version identifier", kProviderId, CLSID_TestProvider, u"P", VSS_PROV_SOFTWARE, u"1", GUID_NULL},
      {"null class", kProviderId, CLSID_NULL, u"P", VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
      {"class not registered", kProviderId, kUnregisteredClass, u"P", VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
      {"no name", kProviderId, CLSID_TestProvider, nullptr, VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
      {"empty name", kProviderId, CLSID_TestProvider, u"", VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
      {"no version", kProviderId, CLSID_TestProvider, u"P", VSS_PROV_SOFTWARE, nullptr, kProviderVersionId},
      {"unknown type", kProviderId, CLSID_TestProvider, u"P", VSS_PROV_UNKNOWN, u"1", kProviderVersionId},
      {"type out of range", kProviderId, CLSID_TestProvider, u"P", static_cast<VSS_PROVIDER_TYPE>(9), u"1",
       kProviderVersionId},
      {"name not UTF-16", kProviderId, CLSID_TestProvider, u"\xD800", VSS_PROV_SOFTWARE, u"1", kProviderVersionId},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name ? c.name : u"", version = c.version ? c.version : u"";
    EXPECT_EQ(admin_->RegisterProvider(c.id, c.class_id, c.name ? name.data() : nullptr, c.type,
                                       c.version ? version.data() : nullptr, c.version_id),
              E_INVALIDARG)
        << c.what;
  }
  EXPECT_TRUE(ListProviders(admin_.get()).empty());
}

TEST_F(AdminTest, LeavesOutAnEntryThatCannotBeReadWhole) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  os::RegistryKey damaged;
  ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kLocalMachine,
                                    "SYSTEM\\CurrentControlSet\\Services\\VSS\\Providers\\not-a-guid", &damaged),
            os::kErrorSuccess);
  ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kLocalMachine,
                                    "SYSTEM\\CurrentControlSet\\Services\\VSS\\Providers\\"
                                    "{7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F699}",
                                    &damaged),
            os::kErrorSuccess);
  std::vector<VSS_PROVIDER_PROP> providers = ListProviders(admin_.get());
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].m_ProviderId, kProviderId);
  vss::FreeProviderProperties(&providers[0]);
}

TEST_F(AdminTest, EnumerationSkipsResetsAndClonesAtItsPosition) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  com::Ptr<IVssEnumObject> enumeration, clone;
  ASSERT_EQ(admin_->QueryProviders(enumeration.Out()), S_OK);
  VSS_OBJECT_PROP items[2];
  ULONG fetched = 7;
  EXPECT_EQ(enumeration->Next(2, items, nullptr), E_POINTER);
  EXPECT_EQ(enumeration->Next(2, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  vss::FreeObjectProperties(&items[0]);
  EXPECT_EQ(enumeration->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(enumeration->Reset(), S_OK);
  ASSERT_EQ(enumeration->Clone(clone.Out()), S_OK);
  EXPECT_EQ(enumeration->Skip(1), S_OK);
  EXPECT_EQ(enumeration->Skip(1), S_FALSE);
  // The clone kept the position it was made at.
  EXPECT_EQ(clone->Next(1, items, &fetched), S_OK);
  EXPECT_EQ(items[0].Obj.Prov.m_ProviderId, kProviderId);
  vss::FreeObjectProperties(&items[0]);
}

TEST_F(AdminTest, RegistrationsOfAnotherProcessAreSeen) {
  // Registered here; the snapshot program, a process of its own, finds it in the registry store.
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("CreateProvider provider=\"Test Provider\""), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vss_test
