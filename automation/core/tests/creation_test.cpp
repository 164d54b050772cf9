// Creating the library's classes from this process, as a script host does, after lumivane-regsvr
// (another process) registered the module.
#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "platform/com/progid.h"
#include "platform/os/dynamic_library.h"

namespace lumivanex::testing {
namespace {

TEST_F(ModuleTest, TheRootIsOneObjectPerProcessThatCannotBeAggregated) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"LumivaneX.LumivaneX", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_LumivaneX);
  com::Ptr<IUnknown> first, second;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, first.OutVoid()), S_OK);
  com::Ptr<ILumivaneX> root;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid()), S_OK);
  ASSERT_EQ(root->QueryInterface(IID_IUnknown, second.OutVoid()), S_OK);
  EXPECT_EQ(first.get(), second.get());

  com::Ptr<IUnknown> aggregate;
  EXPECT_EQ(CoCreateInstance(clsid, first.get(), CLSCTX_ALL, IID_IUnknown, aggregate.OutVoid()),
            static_cast<HRESULT>(0x80040110u));
  EXPECT_FALSE(aggregate);

  ULONGLONG version = 0;
  ASSERT_EQ(root->GetVersionEx(&version), S_OK);
  EXPECT_EQ(version, 0x0000012200000001ull);
  BYTE major = 9, minor = 9;
  EXPECT_EQ(root->GetVersion(&major, &minor, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(major, 9);  // nothing written before the null pointer was found
  com::Ptr<ISupportErrorInfo> support = root.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILumivaneX), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILumivaneServer), S_FALSE);
}

TEST_F(ModuleTest, ClassesWithoutAClassObjectAreRegisteredButCannotBeCreated) {
  for (const char16_t* progid : {u"LumivaneX.LumivaneServer", u"LumivaneX.AuthentificationInfo", u"LumivaneX.Target"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    com::Ptr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()), CLASS_E_CLASSNOTAVAILABLE)
        << com::ToUtf8(std::u16string_view(progid));
  }
}

TEST_F(ModuleTest, TheModuleCannotBeUnloadedWhileAnObjectLives) {
  os::DynamicLibrary module;
  ASSERT_EQ(module.Open(kModulePath), os::kErrorSuccess);
  auto can_unload = module.FunctionNamed<DllCanUnloadNowFunction>("DllCanUnloadNow");
  ASSERT_TRUE(can_unload);
  {
    com::Ptr<ILumivaneX> root;
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid()), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    CoFreeUnusedLibraries();  // must leave the module loaded under the object
    ULONGLONG version = 0;
    EXPECT_EQ(root->GetVersionEx(&version), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  EXPECT_EQ(can_unload(), S_OK);
}

}  // namespace
}  // namespace lumivanex::testing
