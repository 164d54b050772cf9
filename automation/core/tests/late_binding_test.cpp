// Scripts call the library's objects by name: every member of ILumivaneX and ILumivaneServer,
// the collections' default member and for-each, and what happens without the registration.
#include <string>
#include <vector>

#include "automation/core/tests/module_fixture.h"
#include "automation/core/tests/recording_objects.h"
#include "platform/com/testing/late_bound_caller.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// Drives IDispatch against recording objects made in this process, which note the vtable members
// that run. The tables pair a name, a DISPID and arguments with the expected member;
// CallEachByName sends each row through name lookup and Invoke and then compares the record. A
// wrong DISPID or a vtable slot out of order therefore shows up as another member's name. The
// small helpers build the argument variants. The last test works without the fixture, since it has
// to start with nothing registered and perform the registration itself.
Variant Text(const char* text) { return Variant::Text(text); }
Variant Int32(LONG value) { return Variant::Int32(value); }
Variant Bool(bool value) { return Variant::Bool(value); }
// An object argument that refers to no object: VT_DISPATCH holding null, which is not the same as
// an empty variant.
Variant Nothing() { return Variant::Dispatch(nullptr); }

// An [out] argument that is no [retval]: a VARIANT by reference, as a script passes a variable.
struct OutArguments {
  // Sized once and never grown, because the references handed out point into its elements and a
  // reallocation would leave them dangling. The tables below use six of the eight: four for
  // GetVersion, one for GetVersionEx and one for ShowFileBrowser.
  std::vector<Variant> targets = std::vector<Variant>(8);
  std::size_t used = 0;
  Variant Next() {
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    // at() throws when the slots run out, so a ninth request cannot yield a pointer past the end.
    ref.pvarVal = targets.at(used++).get();
    return Variant::Adopt(ref);
  }
};

// One row of a table. A property that can be read and written takes two rows with the same DISPID,
// told apart by the flags: IP is 1 both times, but reaches get_IP or put_IP.
struct MemberCall {
  const char* name;
  WORD flags;
  DISPID dispid;  // the one the library gives the name
  std::vector<Variant> args;
  const char* member;  // the vtable member that must run
};

void CallEachByName(IDispatch* object, Recorder& recorder, const std::vector<MemberCall>& calls) {
  LateBoundCaller caller(object);
  for (const MemberCall& call : calls) {
    // Clears the record first, so that a member run by an earlier row cannot satisfy this one.
    recorder.Forget();
    EXPECT_EQ(caller.IdOf(call.name), call.dispid) << call.name;
    // Invokes the DISPID from the table and not the one just looked up, so a wrong name lookup and
    // a wrong dispatch are reported separately.
    EXPECT_EQ(caller.InvokeId(call.dispid, call.flags, call.args, nullptr), S_OK)
        << call.name << ": " << caller.failure().description;
    // Comparing the whole list demands that exactly one member ran, and ran once.
    EXPECT_EQ(recorder.ran(), std::vector<std::string>{call.member}) << call.name;
  }
}

TEST_F(ModuleTest, EveryMemberOfTheRootAndTheServerIsReachedByNameWithItsDispid) {
  // Declared before both tables because its slots must outlive the calls that write through the
  // references.
  OutArguments out;
  auto Out = [&] { return out.Next(); };
  com::Ptr<ILumivaneX> root;
  // The raw pointer is for reading the record only; `root` holds the object, so the pointer is
  // good as long as `root` is.
  RecordingRoot* recording_root = Make<RecordingRoot>(&root);
  CallEachByName(root.get(), *recording_root, {
      {"CreateServer", DISPATCH_METHOD, 1, {Text("x"), Int32(1)}, "CreateServer"},
      {"LogEnable", DISPATCH_METHOD, 2, {Text("x"), Text("x"), Bool(true)}, "LogEnable"},
      {"LogEnableEx", DISPATCH_METHOD, 3, {Text("x"), Text("x"), Bool(true), Int32(1)}, "LogEnableEx"},
      {"GetVersion", DISPATCH_METHOD, 4, {Out(), Out(), Out(), Out()}, "GetVersion"},
      {"GetVersionEx", DISPATCH_METHOD, 5, {Out()}, "GetVersionEx"},
  });
  com::Ptr<ILumivaneServer> server;
  RecordingServer* recording_server = Make<RecordingServer>(&server);
  CallEachByName(server.get(), *recording_server, {
      {"IP", DISPATCH_PROPERTYGET, 1, {}, "get_IP"},
      {"IP", DISPATCH_PROPERTYPUT, 1, {Text("x")}, "put_IP"},
      {"Port", DISPATCH_PROPERTYGET, 2, {}, "get_Port"},
      {"Port", DISPATCH_PROPERTYPUT, 2, {Int32(1)}, "put_Port"},
      {"AuthentificationInfo", DISPATCH_PROPERTYGET, 3, {}, "get_AuthentificationInfo"},
      {"Connected", DISPATCH_PROPERTYGET, 4, {}, "get_Connected"},
      {"Targets", DISPATCH_PROPERTYGET, 5, {}, "get_Targets"},
      {"Devices", DISPATCH_PROPERTYGET, 7, {}, "get_Devices"},
      {"ServerInformation", DISPATCH_PROPERTYGET, 8, {}, "get_ServerInformation"},
      {"FileBrowser", DISPATCH_PROPERTYGET, 9, {}, "get_FileBrowser"},
      {"Connect", DISPATCH_METHOD, 10, {}, "Connect"},
      {"Disconnect", DISPATCH_METHOD, 11, {}, "Disconnect"},
      {"Refresh", DISPATCH_METHOD, 12, {}, "Refresh"},
      {"CreateFile", DISPATCH_METHOD, 13, {Text("x"), Text("x"), Int32(1), Nothing()}, "CreateFile"},
      {"CreateDevice", DISPATCH_METHOD, 14, {Text("x"), Text("x"), Int32(1), Nothing()}, "CreateDevice"},
      {"CreateTarget", DISPATCH_METHOD, 15, {Text("x"), Text("x"), Nothing()}, "CreateTarget"},
      {"ExecuteCommand", DISPATCH_METHOD, 16, {Int32(1), Text("x"), Nothing()}, "ExecuteCommand"},
      {"RemoveFile", DISPATCH_METHOD, 17, {Text("x"), Int32(1)}, "RemoveFile"},
      {"RemoveDevice", DISPATCH_METHOD, 18, {Text("x"), Bool(true)}, "RemoveDevice"},
      {"RemoveTarget", DISPATCH_METHOD, 19, {Text("x"), Bool(true)}, "RemoveTarget"},
      {"GetInitiators", DISPATCH_METHOD, 20, {Text("x")}, "GetInitiators"},
      {"GetDeviceID", DISPATCH_METHOD, 21, {Text("x")}, "GetDeviceID"},
      {"GetDeviceByID", DISPATCH_METHOD, 22, {Text("x")}, "GetDeviceByID"},
      {"GetPlugin", DISPATCH_METHOD, 23, {Int32(1)}, "GetPlugin"},
      {"ShowFileBrowser", DISPATCH_METHOD, 25, {Int32(1), Nothing(), Out()}, "ShowFileBrowser"},
      {"AddCHAP", DISPATCH_METHOD, 26, {Text("x"), Text("x"), Text("x"), Text("x"), Text("x")}, "AddCHAP"},
      {"RemoveCHAP", DISPATCH_METHOD, 27, {Text("x"), Text("x"), Bool(true)}, "RemoveCHAP"},
      {"CHAPPermissions", DISPATCH_PROPERTYGET, 28, {}, "get_CHAPPermissions"},
      {"ActiveInterfaces", DISPATCH_PROPERTYGET, 29, {}, "get_ActiveInterfaces"},
      {"ACLRules", DISPATCH_PROPERTYGET, 30, {}, "get_ACLRules"},
      {"ACLDefaultRule", DISPATCH_PROPERTYGET, 31, {}, "get_ACLDefaultRule"},
      {"AddACLRule", DISPATCH_METHOD, 32, {Text("x"), Text("x"), Text("x"), Text("x"), Bool(true)}, "AddACLRule"},
      {"RemoveACLRule", DISPATCH_METHOD, 33, {Text("x")}, "RemoveACLRule"},
      {"RemoveDeviceEx", DISPATCH_METHOD, 34, {Text("x"), Bool(true), Nothing()}, "RemoveDeviceEx"},
      {"GetServerParameter", DISPATCH_METHOD, 36, {Text("x")}, "GetServerParameter"},
      {"SetServerParameter", DISPATCH_METHOD, 37, {Text("x"), Text("x")}, "SetServerParameter"},
      {"QueryServerPerformanceData", DISPATCH_METHOD, 38, {Int32(1), Int32(1)}, "QueryServerPerformanceData"},
      {"QueryTargetPerformanceData", DISPATCH_METHOD, 39, {Int32(1), Text("x"), Int32(1)}, "QueryTargetPerformanceData"},
      {"QueryDevicePerformanceData", DISPATCH_METHOD, 40, {Int32(1), Text("x"), Int32(1)}, "QueryDevicePerformanceData"},
      {"StoragePools", DISPATCH_PROPERTYGET, 41, {}, "get_StoragePools"},
  });

  // The gap stays a gap: there is no DISPID 6 (nor 24 or 35).
  LateBoundCaller caller(server.get());
  for (DISPID missing : {6, 24, 35}) {
    // Both flags are passed, so the refusal cannot be put down to asking for a method where a
    // property exists, or the reverse.
    EXPECT_EQ(caller.InvokeId(missing, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, nullptr), DISP_E_MEMBERNOTFOUND)
        << missing;
  }
  // Names in another letter case, and a parameter by name.
  EXPECT_EQ(caller.IdOf("devices"), 7);
  EXPECT_EQ(caller.IdOf("NoSuchMember"), DISPID_UNKNOWN);
  EXPECT_EQ(caller.failure().hr, DISP_E_UNKNOWNNAME);
  // GetIDsOfNames takes the member first and its parameters after it. LPOLESTR is not const, hence
  // the casts.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"removedevice"), const_cast<LPOLESTR>(u"FORCEREMOVE")};
  DISPID ids[2] = {};
  ASSERT_EQ(server->GetIDsOfNames(IID_NULL, names, 2, kLocaleEnglishUs, ids), S_OK);
  EXPECT_EQ(ids[0], 18);
  // Parameter ids are positions counted from 0, so the second parameter of RemoveDevice is 1,
  // while the member itself has its DISPID 18 from the table.
  EXPECT_EQ(ids[1], 1);
}

TEST_F(ModuleTest, ACollectionsDefaultMemberIsItemAndForEachWalksItsEnumerator) {
  com::Ptr<IDevices> devices;
  RecordingDevices* recording = Make<RecordingDevices>(&devices);
  LateBoundCaller caller(devices.get());
  Variant item;
  // Default names no member, so the record checked below proves that the call was routed to Item.
  // Indexes start at 0: 1 gives the second element, "one".
  ASSERT_EQ(caller.Default({Int32(1)}, &item), S_OK);
  ASSERT_EQ(item->vt, VT_BSTR);
  EXPECT_EQ(com::ToUtf8(item->bstrVal), "one");
  EXPECT_EQ(recording->ran(), std::vector<std::string>{"Item"});
  // The collection holds three elements, so the valid indexes are 0 to 2 and 5 is refused by Item
  // with E_INVALIDARG.
  EXPECT_EQ(caller.Default({Int32(5)}, &item), DISP_E_EXCEPTION);
  EXPECT_EQ(caller.failure().scode, E_INVALIDARG);

  std::vector<std::string> seen;
  // Copies each text out during the visit instead of keeping the VARIANT, which is only lent to
  // the callback.
  ASSERT_EQ(caller.ForEach([&](const VARIANT& v) { seen.push_back(com::ToUtf8(v.bstrVal)); }), S_OK);
  EXPECT_EQ(seen, (std::vector<std::string>{"zero", "one", "two"}));
  // For-each finds the enumerator through this reserved DISPID, so the name has to map to it and
  // not to an ordinary number.
  EXPECT_EQ(caller.IdOf("_NewEnum"), DISPID_NEWENUM);
  Variant count;
  ASSERT_EQ(caller.Get("Count", &count), S_OK);
  EXPECT_EQ(count->lVal, 3);
}

// Runs before the registration (see RecordingPlugin): late binding fails with the lookup's
// result, the vtable still works, and once registered the same object binds late.
TEST(UnregisteredLibraryTest, LateBindingFailsWithTheLookupsResultWhileVtableCallsWork) {
  com::testing::RegisteredHive empty;
  // A plain TEST has no fixture to initialise COM, so the test does it here and pairs it with
  // CoUninitialize at the end. The inner scope releases the COM objects before that.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    com::Ptr<IPlugin> plugin;
    com::Instance<RecordingPlugin>* object = nullptr;
    ASSERT_EQ(com::Instance<RecordingPlugin>::Create(&object), S_OK);
    plugin = com::Ptr<IPlugin>(object);
    LateBoundCaller caller(plugin.get());
    EXPECT_EQ(caller.IdOf("Name"), DISPID_UNKNOWN);
    EXPECT_EQ(caller.failure().hr, TYPE_E_LIBNOTREGISTERED);
    // Knowing the DISPID does not help: Invoke needs the type information as much as the name
    // lookup does, and fails with the same code.
    EXPECT_EQ(caller.InvokeId(1, DISPATCH_PROPERTYGET, {}, nullptr), TYPE_E_LIBNOTREGISTERED);
    com::Ptr<ITypeInfo> info;
    EXPECT_EQ(plugin->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), TYPE_E_LIBNOTREGISTERED);
    UINT count = 0;
    // The count says that the object offers type information, and stays 1 even while loading that
    // information fails.
    EXPECT_EQ(plugin->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    com::Bstr name;
    // An early-bound call goes straight to the object and needs no type library.
    ASSERT_EQ(plugin->get_Name(name.Out()), S_OK);
    EXPECT_EQ(name.Utf8(), "plugin");

    ASSERT_EQ(empty.Register(kModulePath), 0);
    Variant got;
    // The same object and the same caller now succeed, so the earlier failed lookup must not be
    // remembered by the object: the type information has to be looked up again after a failure.
    ASSERT_EQ(caller.Get("Name", &got), S_OK);
    EXPECT_EQ(com::ToUtf8(got->bstrVal), "plugin");
  }
  CoUninitialize();
}

}  // namespace
}  // namespace lumivanex::testing
