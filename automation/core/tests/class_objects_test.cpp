// The class objects of the collections, the log-structured device, the network interface and
// the initiator, created as a script creates them after lumivane-regsvr registered the module:
// each object holds nothing and says so as the library's other made objects do; and the
// mirrored device, which reports error information for IDevice as for IHADevice.
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "platform/com/error_info.h"
#include "platform/com/progid.h"
#include "platform/com/testing/late_bound_caller.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// Exercises classes created from their ProgIDs and left without a connection or data. The usual
// path is Create, which turns a ProgID into a CLSID and the CLSID into an IDispatch, then a
// LateBoundCaller or TextOf for calls by name. Where a test needs a raw pointer argument or COM's
// error object, it takes the early-bound interface from the same object with As. The tests share
// no objects, so they may run in any order.
class ClassObjects : public ModuleTest {
 protected:
  // A new object of the class registered as `progid`, through its IDispatch.
  static com::Ptr<IDispatch> Create(const char16_t* progid) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << com::ToUtf8(std::u16string_view(progid));
    com::Ptr<IDispatch> object;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a value. A failed creation therefore reaches the caller as a null
    // pointer, which the callers check with ASSERT_TRUE.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.OutVoid()), S_OK)
        << com::ToUtf8(std::u16string_view(progid));
    return object;
  }
  static std::string TextOf(IDispatch* object, const std::string& property) {
    LateBoundCaller caller(object);
    Variant value;
    // A failure becomes a marker string, so a comparison with the expected text fails and prints
    // the reason. A variant of another type gets its own marker below.
    if (caller.Get(property, &value) != S_OK) return "<failed: " + caller.failure().description + ">";
    return value->vt == VT_BSTR ? com::ToUtf8(value->bstrVal) : "<not a text>";
  }
};

TEST_F(ClassObjects, EachNewCollectionCreatesEmptyAndAnswersAsEveryCollection) {
  for (const char16_t* progid :
       {u"LumivaneX.Snapshots", u"LumivaneX.Devices", u"LumivaneX.NetworkInterfaces", u"LumivaneX.Initiators"}) {
    const std::string name = com::ToUtf8(std::u16string_view(progid));
    com::Ptr<IDispatch> collection = Create(progid);
    ASSERT_TRUE(collection) << name;
    // The first object is still held while the second is made, so equal addresses could only mean
    // a shared object and not reused memory.
    EXPECT_NE(Create(progid).get(), collection.get()) << name << ": an ordinary class object makes a new one";
    LateBoundCaller caller(collection.get());
    Variant count;
    ASSERT_EQ(caller.Get("Count", &count), S_OK) << name;
    EXPECT_EQ(count->vt, VT_I4);
    EXPECT_EQ(count->lVal, 0) << name;
    Variant item;
    // A failing member makes Invoke return DISP_E_EXCEPTION; the member's own code travels in the
    // exception's scode, checked next. With a count of 0 even index 0 is out of range.
    EXPECT_EQ(caller.Default({Variant::Int32(0)}, &item), DISP_E_EXCEPTION) << name;
    EXPECT_EQ(caller.failure().scode, E_INVALIDARG) << name;
    int visited = 0;
    // An empty collection must still hand out an enumerator: the walk succeeds with no visits
    // instead of failing.
    EXPECT_EQ(caller.ForEach([&](const VARIANT&) { ++visited; }), S_OK) << name;
    EXPECT_EQ(visited, 0) << name;
    com::Ptr<ISupportErrorInfo> support = collection.As<ISupportErrorInfo>();
    ASSERT_TRUE(support) << name;
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDevice), S_FALSE) << name;
  }
}

TEST_F(ClassObjects, ANetworkInterfaceAndAnInitiatorMadeByAClientShowEmptyValues) {
  com::Ptr<IDispatch> nic = Create(u"LumivaneX.NetworkInterface");
  ASSERT_TRUE(nic);
  // Port is expected as text too: a numeric 0 would come back from TextOf as "<not a text>".
  const std::pair<const char*, const char*> shown[] = {
      {"IPAddress", "0.0.0.0"}, {"Port", "0"}, {"SubnetMask", "0.0.0.0"}, {"MACAddress", ""}};
  for (const auto& [property, text] : shown) EXPECT_EQ(TextOf(nic.get(), property), text) << property;
  com::Ptr<INetworkInterface> early = nic.As<INetworkInterface>();
  ASSERT_TRUE(early);
  // The vtable call lets the test pass a null result pointer, which must be refused and not
  // written through.
  EXPECT_EQ(early->get_IPAddress(nullptr), E_POINTER);

  com::Ptr<IDispatch> initiator = Create(u"LumivaneX.Initiator");
  ASSERT_TRUE(initiator);
  EXPECT_EQ(TextOf(initiator.get(), "Name"), "");
  com::Ptr<ISupportErrorInfo> support = initiator.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IInitiator), S_OK);
}

TEST_F(ClassObjects, ALogStructuredDeviceMadeByAClientHoldsNoDeviceAndSaysSo) {
  com::Ptr<IDispatch> device = Create(u"LumivaneX.LSFSDevice");
  ASSERT_TRUE(device);
  LateBoundCaller caller(device.get());
  for (const char* member : {"Name", "DeduplicationRatio", "AllocatedPhysicalSize", "Size"}) {
    Variant value;
    EXPECT_EQ(caller.Get(member, &value), DISP_E_EXCEPTION) << member;
    EXPECT_EQ(caller.failure().scode, static_cast<SCODE>(0x8004000Cu)) << member;
    // rfind with position 0 tests for a prefix, so whatever follows "Device not found" is left
    // open.
    EXPECT_EQ(caller.failure().description.rfind("Device not found", 0), 0u) << caller.failure().description;
    // The source names the general device class, although the object was created as
    // LumivaneX.LSFSDevice.
    EXPECT_EQ(caller.failure().source, "LumivaneX.Device.1") << member;
  }
  com::Ptr<ILSFSDevice> early = device.As<ILSFSDevice>();
  ASSERT_TRUE(early);
  BSTR name = nullptr;
  // The early-bound call returns the member's code directly, without the DISP_E_EXCEPTION wrapping
  // seen above, and must leave the result pointer null.
  EXPECT_EQ(early->get_UserDataSize(&name), static_cast<HRESULT>(0x8004000Cu));
  EXPECT_EQ(name, nullptr);
}

TEST_F(ClassObjects, AMirroredDeviceReportsErrorInformationForIDeviceToo) {
  com::Ptr<IDispatch> made = Create(u"LumivaneX.HADevice");
  ASSERT_TRUE(made);
  com::Ptr<ISupportErrorInfo> support = made.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IHADevice), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDevice), S_OK);
  // The refusal for ITarget shows that the object does not simply answer S_OK for whatever
  // interface it is asked about.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITarget), S_FALSE);

  // A client that holds it as an IDevice finds the failure's description.
  com::Ptr<IDevice> device = made.As<IDevice>();
  ASSERT_TRUE(device);
  BSTR name = nullptr;
  EXPECT_EQ(device->get_Name(&name), static_cast<HRESULT>(0x8004000Cu));
  com::Ptr<IErrorInfo> error;
  // Error information belongs to the thread and GetErrorInfo takes it away, so it is read straight
  // after the failing call. With none set the result would be S_FALSE.
  ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK);
  ASSERT_TRUE(error);
  com::Bstr description;
  ASSERT_EQ(error->GetDescription(description.Out()), S_OK);
  EXPECT_EQ(description.Utf8().rfind("Device not found", 0), 0u) << description.Utf8();

  com::Ptr<IHADevice> mirrored = made.As<IHADevice>();
  ASSERT_TRUE(mirrored);
  com::Ptr<IDevices> partners;
  ASSERT_EQ(mirrored->get_Partners(partners.Out()), S_OK);
  // Starting at -1 proves that get_Count wrote the 0. Unlike the name, the partners of an empty
  // device are a successful, empty answer.
  LONG count = -1;
  ASSERT_EQ(partners->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace lumivanex::testing
