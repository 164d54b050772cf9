// Creating the library's classes from this process, as a script host does, after lumivane-regsvr
// (another process) registered the module.
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "platform/com/progid.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/os/dynamic_library.h"

namespace lumivanex::testing {
namespace {

// Checks what COM activation gives a client: the identity of the root object, its refusals, and
// how long the module stays loaded. The root is called through its vtable in some tests and
// through IDispatch in another, and both ways must report the same version value. Objects are held
// in com::Ptr and released at the end of their scope; the unload test depends on this, because its
// last check passes only when no object of the module is left alive.
TEST_F(ModuleTest, TheRootIsOneObjectPerProcessThatCannotBeAggregated) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"LumivaneX.LumivaneX", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_LumivaneX);
  com::Ptr<IUnknown> first, second;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, first.OutVoid()), S_OK);
  com::Ptr<ILumivaneX> root;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid()), S_OK);
  // COM guarantees a stable pointer only for IUnknown, so identity is compared on that interface;
  // an ILumivaneX pointer could differ from it for the same object.
  ASSERT_EQ(root->QueryInterface(IID_IUnknown, second.OutVoid()), S_OK);
  EXPECT_EQ(first.get(), second.get());

  com::Ptr<IUnknown> aggregate;
  // Passing an outer object asks for aggregation. COM requires IID_IUnknown for that, so the
  // request is well formed and CLASS_E_NOAGGREGATION (0x80040110) answers the aggregation itself.
  EXPECT_EQ(CoCreateInstance(clsid, first.get(), CLSCTX_ALL, IID_IUnknown, aggregate.OutVoid()),
            static_cast<HRESULT>(0x80040110u));
  EXPECT_FALSE(aggregate);

  ULONGLONG version = 0;
  ASSERT_EQ(root->GetVersionEx(&version), S_OK);
  EXPECT_EQ(version, 0x0000012200000001ull);
  // Valid pointers come before the null ones, so a method that wrote each result as it went would
  // have changed major before reaching the third argument.
  BYTE major = 9, minor = 9;
  EXPECT_EQ(root->GetVersion(&major, &minor, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(major, 9);  // nothing written before the null pointer was found
  com::Ptr<ISupportErrorInfo> support = root.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILumivaneX), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILumivaneServer), S_FALSE);
}

// The module's own objects bind late through the type information the module keeps.
TEST_F(ModuleTest, TheRootAnswersAScriptAndRefusesWhatAScriptGetsWrong) {
  com::Ptr<IDispatch> root;
  ASSERT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IDispatch, root.OutVoid()), S_OK);
  com::testing::LateBoundCaller caller(root.get());
  com::Variant version;
  VARIANT by_reference;
  VariantInit(&by_reference);
  by_reference.vt = VT_BYREF | VT_VARIANT;
  // The reference points into `version`, which must outlive the call. Clearing a VT_BYREF variant
  // does not free what it points to, so `version` keeps its result.
  by_reference.pvarVal = version.get();
  ASSERT_EQ(caller.Method("getversionex", {com::Variant::Adopt(by_reference)}), S_OK) << caller.failure().description;
  EXPECT_EQ(version->vt, VT_UI8);
  EXPECT_EQ(version->ullVal, 0x0000012200000001ull);

  struct Case {
    const char* what;
    const char* name;
    std::vector<com::Variant> args;
    HRESULT hr;
  } cases[] = {
      {"an [out] argument that is no reference", "GetVersionEx", {com::Variant::Int32(1)}, DISP_E_TYPEMISMATCH},
      {"too many arguments", "GetVersionEx", {com::Variant::Int32(1), com::Variant::Int32(2)}, DISP_E_BADPARAMCOUNT},
      {"too few", "CreateServer", {com::Variant::Text("127.0.0.1")}, DISP_E_BADPARAMCOUNT},
      {"a port that is no number", "CreateServer", {com::Variant::Text("127.0.0.1"), com::Variant::Text("port")},
       DISP_E_TYPEMISMATCH},
      {"a port out of range", "CreateServer", {com::Variant::Text("127.0.0.1"), com::Variant::Int32(65536)}, DISP_E_EXCEPTION},
      {"no such member", "Shutdown", {}, DISP_E_UNKNOWNNAME},
  };
  for (const Case& c : cases) EXPECT_EQ(caller.Method(c.name, c.args), c.hr) << c.what;
  // This reads the failure of the last call made, so the unknown name has to stay the last case in
  // the table.
  EXPECT_EQ(caller.failure().hr, DISP_E_UNKNOWNNAME);
  // Forty arguments are far beyond what the member takes; the count must be refused however long
  // the list is.
  std::vector<com::Variant> many(40, com::Variant::Int32(0));
  EXPECT_EQ(caller.Method("LogEnableEx", many), DISP_E_BADPARAMCOUNT);
}

TEST_F(ModuleTest, ClassesWithoutAClassObjectAreRegisteredButCannotBeCreated) {
  for (const char16_t* progid : {u"LumivaneX.LumivaneServer", u"LumivaneX.AuthentificationInfo"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    com::Ptr<IUnknown> object;
    // CLASS_E_CLASSNOTAVAILABLE comes from the module's class lookup; an unregistered CLSID would
    // give REGDB_E_CLASSNOTREG instead.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()), CLASS_E_CLASSNOTAVAILABLE)
        << com::ToUtf8(std::u16string_view(progid));
  }
}

TEST_F(ModuleTest, TheModuleCannotBeUnloadedWhileAnObjectLives) {
  os::DynamicLibrary module;
  // Opening the same path again yields the module already loaded for COM, so the function found
  // here reports on the same live objects. `module` also keeps the code mapped for the final call,
  // after the root is gone.
  ASSERT_EQ(module.Open(kModulePath), os::kErrorSuccess);
  auto can_unload = module.FunctionNamed<DllCanUnloadNowFunction>("DllCanUnloadNow");
  ASSERT_TRUE(can_unload);
  {
    com::Ptr<ILumivaneX> root;
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid()), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    CoFreeUnusedLibraries();  // must leave the module loaded under the object
    ULONGLONG version = 0;
    // A call through the vtable shows that the object's code is still mapped after the request to
    // free unused libraries.
    EXPECT_EQ(root->GetVersionEx(&version), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  // The inner scope has released the root, so nothing keeps the module busy any more.
  EXPECT_EQ(can_unload(), S_OK);
}

}  // namespace
}  // namespace lumivanex::testing
