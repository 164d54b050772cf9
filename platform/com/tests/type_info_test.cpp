// Type information of the sample server, read through its registration, and the lookups that
// fail: not registered, a registered file that is no module, a module without a description.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/testing/registered_module_test.h"
#include "platform/com/tests/sample_module/sample.h"
#include "platform/com/type_info.h"
#include "platform/os/registry.h"

namespace {

using com::testing::RegisteredHive;

// Checks the type information that the sample's objects and its registered library give out. The
// first test reads one interface's description from a live square and invokes through it, then
// contrasts it with the copy obtained by LoadRegTypeLib, which describes but does not call. The
// second lets eight threads ask for it at once and expects one shared object. The last changes the
// registration step by step and checks both the status and the error text of each failing lookup.
const std::string kSampleModule = RegisteredHive::LibraryPath("platform_com_tests_sample_module.so");

// Joins the member's name and its parameter names with spaces: DISPID 4 gives "Scale factor
// ratio". There is room for four names, and a lookup that fails gives "<failed>".
std::string Names(ITypeInfo* info, MEMBERID id) {
  BSTR names[4];
  UINT count = 0;
  if (info->GetNames(id, names, 4, &count) != S_OK) return "<failed>";
  std::string text;
  for (UINT k = 0; k < count; ++k) {
    text += (k ? " " : "") + com::ToUtf8(names[k]);
    // GetNames hands over the strings, so each is freed once its text has been copied.
    SysFreeString(names[k]);
  }
  return text;
}

class TypeInfoTest : public com::testing::RegisteredModuleTest {
 protected:
  TypeInfoTest() : RegisteredModuleTest(kSampleModule) {}
};

TEST_F(TypeInfoTest, AnObjectsTypeInformationShowsItsBasesMembersAndCallsThem) {
  com::Ptr<ISquare> square;
  ASSERT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_ALL, IID_ISquare, square.OutVoid()), S_OK);
  com::Ptr<ITypeInfo> info;
  ASSERT_EQ(square->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, IID_ISquare);
  EXPECT_EQ(attributes->cFuncs, 13);  // IShape's eleven, then ISquare's two
  // Seven slots come from IUnknown (three) and IDispatch (four); the thirteen members counted
  // above make it 20.
  EXPECT_EQ(attributes->cbSizeVft, 20 * sizeof(void*));
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE);
  // The attributes belong to the type information and must go back to the object that gave them.
  info->ReleaseTypeAttr(attributes);

  struct Case {
    MEMBERID id;
    const char* names;
  } cases[] = {
      {1, "Name"},  // the getter's; the setter's value has no name
      {4, "Scale factor ratio"},
      {8, "Corners count kind"},
      {20, "Side"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(info.get(), c.id), c.names) << c.id;
  // DISPID 3 is a gap in the numbering, so there is no member to name.
  EXPECT_EQ(Names(info.get(), 3), "<failed>");
  UINT none = 7;
  EXPECT_EQ(info->GetNames(1, nullptr, 0, &none), E_POINTER);

  // Through the type information, as IDispatch::Invoke goes.
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS no_arguments{nullptr, nullptr, 0, 0};
  // 20 is the DISPID of Side. A new square has side 2, so the result below is an unsigned 2.
  ASSERT_EQ(info->Invoke(static_cast<IDispatch*>(square.get()), 20, DISPATCH_PROPERTYGET, &no_arguments, &result,
                         nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_UI4);
  EXPECT_EQ(result.ulVal, 2u);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"SCALE"), const_cast<LPOLESTR>(u"ratio"), const_cast<LPOLESTR>(u"area")};
  MEMBERID ids[3] = {};
  // The call fails as a whole but still fills in what it found: 4 for Scale, 1 for ratio as the
  // second parameter counted from 0, and DISPID_UNKNOWN for area.
  EXPECT_EQ(info->GetIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);  // a [retval] takes no name
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  EXPECT_EQ(info->GetIDsOfNames(names, 0, ids), E_INVALIDARG);

  // The library's own copy of the same type knows no calls.
  com::Ptr<ITypeLib> library;
  ASSERT_EQ(LoadRegTypeLib(LIBID_LumivaneSampleLib, 1, 0, kLocaleEnglishUs, library.Out()), S_OK);
  com::Ptr<ITypeInfo> described;
  ASSERT_EQ(library->GetTypeInfoOfGuid(IID_ISquare, described.Out()), S_OK);
  EXPECT_EQ(described->Invoke(static_cast<IDispatch*>(square.get()), 20, DISPATCH_PROPERTYGET, &no_arguments, &result,
                              nullptr, nullptr),
            E_NOTIMPL);
  EXPECT_EQ(library->GetTypeInfoOfGuid(GUID_NULL, described.Out()), TYPE_E_ELEMENTNOTFOUND);
  // Indices start at 0, so the count itself is the first one out of range.
  EXPECT_EQ(library->GetTypeInfo(library->GetTypeInfoCount(), described.Out()), TYPE_E_ELEMENTNOTFOUND);
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Hidden, described.Out()), S_OK);
  ASSERT_EQ(described->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
  // Hidden is described as a class but not as one that can be created, in line with its
  // registration without a factory.
  EXPECT_FALSE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
  described->ReleaseTypeAttr(attributes);
}

// The first late-bound calls of a process race to load the type information; each must see the
// one the module keeps.
TEST_F(TypeInfoTest, ThreadsThatBindLateAtOnceShareOneTypeInformation) {
  constexpr int kThreads = 8;
  std::vector<com::Ptr<IDispatch>> objects(kThreads);
  for (auto& object : objects) {
    ASSERT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_ALL, IID_IDispatch, object.OutVoid()), S_OK);
  }
  // Kept only to compare addresses; the reference is released when each thread's info goes out of
  // scope, so these must not be dereferenced.
  std::vector<ITypeInfo*> seen(kThreads, nullptr);
  std::vector<HRESULT> results(kThreads, E_FAIL);
  // A starting gate: each thread counts itself in and spins until all eight have arrived, so that
  // their first lookups overlap as much as possible.
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      LPOLESTR name = const_cast<LPOLESTR>(u"Side");
      DISPID id = 0;
      // Every thread writes only to its own element of results and seen, so no lock is needed.
      results[t] = objects[t]->GetIDsOfNames(IID_NULL, &name, 1, kLocaleEnglishUs, &id);
      com::Ptr<ITypeInfo> info;
      if (objects[t]->GetTypeInfo(0, kLocaleEnglishUs, info.Out()) == S_OK) seen[t] = info.get();
    });
  }
  // Joining first makes the threads' writes visible to the checks below.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], S_OK) << t;
    EXPECT_EQ(seen[t], seen[0]) << t;
  }
  EXPECT_NE(seen[0], nullptr);
}

TEST_F(TypeInfoTest, ALookupThatFailsSaysWhyAndNamesTheFile) {
  const std::string win64 = "TypeLib\\" + com::GuidText(LIBID_LumivaneSampleLib) + "\\1.0\\409\\win64";
  struct Case {
    const char* what;
    std::string path;  // registered as the library's file; empty: unregistered
    HRESULT hr;
    std::string description_start;
  } cases[] = {
      {"a file that does not exist", "/nonexistent/library.so", TYPE_E_CANTLOADLIBRARY,
       "cannot load the type library's module '/nonexistent/library.so'"},
      {"a module without a description", RegisteredHive::LibraryPath("platform_com.so"), TYPE_E_CANTLOADLIBRARY,
       "the module '" + RegisteredHive::LibraryPath("platform_com.so") + "' carries no TYPELIB 1 resource"},
      {"not registered", "", TYPE_E_LIBNOTREGISTERED, "the type library {6B1D9C40-2F7A-4E55-9A0C-3D2E8F61B7A1}"},
  };
  // The rows share one registration and their order counts: the last removes the whole module,
  // while the first two only replace the library's path.
  for (const Case& c : cases) {
    os::RegistryKey key;
    if (c.path.empty()) {
      ASSERT_EQ(hive_.Unregister(kSampleModule), 0);
    } else {
      ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kClassesRoot, win64, &key), os::kErrorSuccess);
      ASSERT_EQ(key.SetValue("", os::RegistryValue::String(c.path)), os::kErrorSuccess);
    }
    com::Ptr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(LIBID_LumivaneSampleLib, 1, 0, kLocaleEnglishUs, library.Out()), c.hr) << c.what;
    EXPECT_FALSE(library) << c.what;
    com::Ptr<IErrorInfo> error;
    // Fetching the error information also removes it from the thread, so each row sees only its
    // own.
    ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK) << c.what;
    com::Bstr description;
    error->GetDescription(description.Out());
    // Only the beginning is compared, so whatever follows it in the message does not matter here.
    EXPECT_EQ(description.Utf8().substr(0, c.description_start.size()), c.description_start) << c.what;
  }
}

}  // namespace
