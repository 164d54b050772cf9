// The sample server registered into a test's own hive by lumivane-regsvr (a child process),
// then created and called from this process.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/call_error.h"
#include "platform/com/dispatch.h"
#include "platform/com/enum_variant.h"
#include "platform/com/error_info.h"
#include "platform/com/progid.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/task_memory.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/testing/registered_module_test.h"
#include "platform/com/tests/sample_module/sample.h"

namespace {

using com::testing::LateBoundCaller;
using com::testing::RegisteredHive;

// Checks the sample server from the outside: what registration writes, how creation succeeds and
// fails, and how members behave when called through the vtable, by name and through com::Call.
// Most tests run in a fixture that receives the module's path, and NewSquare gives them a fresh
// object with name "square", side 2. The collection is a singleton by contrast, so tests only read
// from it. Error information belongs to the thread and outlives the call that set it, so several
// tests depend on the order in which failures are caused and collected. The last test works on a
// hive of its own and counts file replacements with inotify.
const std::string kModule = RegisteredHive::LibraryPath("platform_com_tests_sample_module.so");

bool KeyExists(const std::string& path) { return RegisteredHive::KeyExists(path); }
// Pass a name to read a named value such as ThreadingModel. A value that is absent comes back as
// the text "<no value>", which a test can compare like any other.
std::string DefaultValue(const std::string& path, const char* name = "") { return RegisteredHive::Value(path, name); }

class ServerTest : public com::testing::RegisteredModuleTest {
 protected:
  ServerTest() : RegisteredModuleTest(kModule) {}

  // Uses EXPECT_EQ because a fatal assertion returns void and cannot stand in a function with a
  // result. If creation fails, the test is marked as failed and an empty pointer comes back.
  com::Ptr<ISquare> NewSquare() {
    com::Ptr<ISquare> square;
    EXPECT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_INPROC_SERVER, IID_ISquare, square.OutVoid()), S_OK);
    return square;
  }

};

TEST_F(ServerTest, RegistrationWritesTheClassProgIdAndTypeLibraryKeys) {
  const std::string clsid = "CLSID\\" + com::GuidText(CLSID_Square);
  EXPECT_EQ(DefaultValue(clsid), "Square Class");
  EXPECT_EQ(DefaultValue(clsid + "\\InprocServer32"), kModule);
  EXPECT_EQ(DefaultValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // The collection is registered as kSingle, which COM expresses by leaving the ThreadingModel
  // value out.
  EXPECT_EQ(DefaultValue("CLSID\\" + com::GuidText(CLSID_Shapes) + "\\InprocServer32", "ThreadingModel"), "<no value>");
  EXPECT_EQ(DefaultValue(clsid + "\\ProgID"), "LumivaneSample.Square.1");
  // CurVer leads from the version-independent ProgID to the versioned one, so both names must
  // exist and agree.
  EXPECT_EQ(DefaultValue("LumivaneSample.Square\\CurVer"), "LumivaneSample.Square.1");
  EXPECT_TRUE(KeyExists(clsid + "\\Programmable"));
  const std::string typelib = "TypeLib\\" + com::GuidText(LIBID_LumivaneSampleLib) + "\\1.0";
  EXPECT_EQ(DefaultValue(typelib), "Lumivane COM sample library");
  // 409 is the locale id of US English in hexadecimal; the library's file is the module itself.
  EXPECT_EQ(DefaultValue(typelib + "\\409\\win64"), kModule);
  EXPECT_EQ(DefaultValue("AppID\\{8072D3C9-E4A1-4205-B398-C1B0AF9E8D7C}"), "LumivaneSample");
}

TEST_F(ServerTest, CreationByClsidAndProgIdAndItsFailures) {
  CLSID clsid;
  // The lower-case spelling shows that a ProgID is found whatever its letter case.
  ASSERT_EQ(CLSIDFromProgID(u"lumivanesample.square", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Square);
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Square, &progid), S_OK);
  EXPECT_EQ(std::u16string_view(progid), u"LumivaneSample.Square.1");
  // The string was allocated by the callee with the task allocator, and the caller must give it
  // back there.
  CoTaskMemFree(progid);
  EXPECT_EQ(CLSIDFromProgID(u"LumivaneSample.Missing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(ProgIDFromCLSID(GUID_NULL, &progid), REGDB_E_CLASSNOTREG);

  // Stays empty through the whole table: each row must fail and leave no object behind.
  com::Ptr<IUnknown> object;
  struct Case {
    const char* what;
    CLSID clsid;
    IUnknown* outer;
    IID iid;
    HRESULT hr;
  } cases[] = {
      {"not registered", GUID_NULL, nullptr, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"registered without a class object", CLSID_Hidden, nullptr, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {"aggregating a singleton", CLSID_Shapes, object.get(), IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"an interface the class lacks", CLSID_Square, nullptr, IID_IShapes, E_NOINTERFACE},
  };
  com::Ptr<ISquare> outer = NewSquare();
  // The square does not exist yet when the table is initialised, so its row starts with a null
  // outer. Without this line the row would be an ordinary creation of the collection and would
  // succeed.
  cases[2].outer = outer.get();
  for (const Case& c : cases) {
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, CLSCTX_ALL, c.iid, object.OutVoid()), c.hr) << c.what;
    EXPECT_FALSE(object) << c.what;
  }
  // A missing result pointer is refused even for a class that could be created.
  EXPECT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

  // The singleton hands out one object; squares are new each time.
  com::Ptr<IShapes> a, b;
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IShapes, a.OutVoid()), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IShapes, b.OutVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  // Both temporaries live until the comparison is done, so the second square cannot reuse the
  // address of the first.
  EXPECT_NE(NewSquare().get(), NewSquare().get());
}

TEST_F(ServerTest, WithoutCoInitializeCreationFails) {
  // Takes back the initialisation that the test starts with, so that the next creation meets an
  // uninitialised thread.
  CoUninitialize();
  com::Ptr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()), CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated initialisation in the same mode answers S_FALSE but still counts, and needs its own
  // CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // Asking for another threading mode fails and adds nothing to the count.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // Balances the S_FALSE call; one initialisation remains, as at the start of the test.
  CoUninitialize();
}

TEST_F(ServerTest, VtableCallsAndADerivedInterfaceAnswersItsBase) {
  com::Ptr<ISquare> square = NewSquare();
  com::Ptr<IShape> shape = square.As<IShape>();
  ASSERT_TRUE(shape);
  com::Bstr name;
  ASSERT_EQ(shape->get_Name(name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), "square");
  LONGLONG area = 0;
  // Side 2 squared, times factor 3, times ratio 2, is 24.
  ASSERT_EQ(square->Scale(3, 2.0, &area), S_OK);
  EXPECT_EQ(area, 24);
  VARIANT_BOOL same = VARIANT_FALSE;
  // The argument is the same object seen through its base interface, so Same has to compare
  // identities and not the pointers it is given.
  ASSERT_EQ(square->Same(shape.get(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_TRUE);
  com::Ptr<ISupportErrorInfo> support = square.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISquare), S_OK);
  // S_FALSE is a success code too, so the exact value is compared; a SUCCEEDED test would not tell
  // the two answers apart.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IShapes), S_FALSE);
  EXPECT_EQ(square->QueryInterface(IID_IShape, nullptr), E_POINTER);
}

// One late-bound call: DISPID by name (in another letter case), flags, arguments in parameter
// order.
struct Call {
  const char* what;
  const char* name;
  WORD flags;
  std::vector<com::Variant> args;
  // Also covers a name that has no DISPID, since CallByName returns the lookup's failure in the
  // same place.
  HRESULT hr;
  const char* result;  // the result as text, or null
};

// Looks the name up and then invokes it. If the lookup fails, nothing is invoked and result keeps
// its value.
HRESULT CallByName(LateBoundCaller& caller, const Call& call, com::Variant* result) {
  const DISPID id = caller.IdOf(call.name);
  if (id == DISPID_UNKNOWN) return caller.failure().hr;
  return caller.InvokeId(id, call.flags, call.args, result);
}

TEST_F(ServerTest, LateBoundCallsByNameInOtherLetterCases) {
  // All rows run on this one square, and later rows build on the values put by earlier ones, so
  // their order matters.
  com::Ptr<ISquare> square = NewSquare();
  com::Ptr<IDispatch> dispatch = square.As<IDispatch>();
  // Clients that cannot tell reading a property from calling a method send both flags at once; a
  // getter must accept the pair.
  const WORD get = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  std::vector<Call> calls;
  calls.push_back({"get through the base interface", "NAME", get, {}, S_OK, "square"});
  calls.push_back({"put coerces an I4 to BSTR", "name", DISPATCH_PROPERTYPUT, {com::Variant::Int32(7)}, S_OK, nullptr});
  calls.push_back({"get sees the put", "Name", DISPATCH_PROPERTYGET, {}, S_OK, "7"});
  calls.push_back({"derived member", "side", get, {}, S_OK, "2"});
  calls.push_back({"put of ULONG from text", "SIDE", DISPATCH_PROPERTYPUT, {com::Variant::Text("5")}, S_OK, nullptr});
  // The side is 5 since the row above: 5 * 5 * 2 * 3 = 150. The text "2" becomes the factor and
  // the 16-bit 3 becomes the ratio.
  calls.push_back({"method with retval and coercion", "scale", DISPATCH_METHOD,
                   {com::Variant::Text("2"), com::Variant::Int16(3)}, S_OK, "150"});
  calls.push_back({"enum property", "Colour", DISPATCH_PROPERTYPUT, {com::Variant::Int32(SAMPLE_BLUE)}, S_OK, nullptr});
  calls.push_back({"enum read back", "COLOUR", get, {}, S_OK, "2"});
  calls.push_back({"BOOL and DATE arguments", "describe", DISPATCH_METHOD,
                   {com::Variant::Bool(true), com::Variant::Text("12/31/1899")}, S_OK, "7 with side 5 on day 1"});
  // Scale takes a factor and a ratio; its area is the return value and is not counted as an
  // argument.
  calls.push_back({"too few arguments", "Scale", DISPATCH_METHOD, {com::Variant::Int32(1)}, DISP_E_BADPARAMCOUNT, nullptr});
  calls.push_back({"too many arguments", "Sides", get, {com::Variant::Int32(1)}, DISP_E_BADPARAMCOUNT, nullptr});
  calls.push_back({"text that is no number", "Scale", DISPATCH_METHOD,
                   {com::Variant::Text("many"), com::Variant::Int32(1)}, DISP_E_TYPEMISMATCH, nullptr});
  calls.push_back({"object where a number goes", "Scale", DISPATCH_METHOD,
                   {com::Variant::Dispatch(dispatch.get()), com::Variant::Int32(1)}, DISP_E_TYPEMISMATCH, nullptr});
  calls.push_back({"number where an object goes", "Same", DISPATCH_METHOD, {com::Variant::Int32(1)}, DISP_E_TYPEMISMATCH, nullptr});
  // VARIANT_TRUE is -1, and that is how it reads once turned into text.
  calls.push_back({"object argument", "same", DISPATCH_METHOD, {com::Variant::Dispatch(dispatch.get())}, S_OK, "-1"});
  calls.push_back({"put of a read-only property", "Sides", DISPATCH_PROPERTYPUT, {com::Variant::Int32(3)}, DISP_E_MEMBERNOTFOUND, nullptr});
  calls.push_back({"unknown name", "Perimeter", get, {}, DISP_E_UNKNOWNNAME, nullptr});
  LateBoundCaller caller(dispatch.get());
  for (const Call& call : calls) {
    com::Variant result;
    EXPECT_EQ(CallByName(caller, call, &result), call.hr) << call.what;
    if (call.result) {
      com::Variant text;
      // Results have different types, so each is turned into text before it is compared with the
      // table.
      ASSERT_EQ(VariantChangeType(text.get(), result.get(), 0, VT_BSTR), S_OK) << call.what;
      EXPECT_EQ(com::ToUtf8(text->bstrVal), call.result) << call.what;
    }
  }

  // DISPIDs keep their gaps; DISPID 3 does not exist.
  VARIANT none;
  VariantInit(&none);
  DISPPARAMS empty{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(3, IID_NULL, 0, get, &empty, &none, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // DISPID 4 is Scale: it exists, so the failure is about its two missing arguments and not about
  // the member.
  EXPECT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &empty, &none, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST_F(ServerTest, ByReferenceOutArgumentsAndArrays) {
  com::Ptr<IDispatch> dispatch = NewSquare().As<IDispatch>();
  LONG count = 0;
  com::Variant kind;  // a VARIANT by reference receives the BYTE
  // DISPPARAMS lists arguments last to first: args[1] is count, the first parameter of Corners,
  // and args[0] is kind.
  VARIANT args[2];
  args[1].vt = VT_BYREF | VT_I4;
  args[1].plVal = &count;
  args[0].vt = VT_BYREF | VT_VARIANT;
  args[0].pvarVal = kind.get();
  DISPPARAMS params{args, nullptr, 2, 0};
  com::Variant result;
  // 8 is the DISPID of Corners.
  ASSERT_EQ(dispatch->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &params, result.Out(), nullptr, nullptr), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(kind->vt, VT_UI1);
  EXPECT_EQ(kind->bVal, 90);
  args[1].vt = VT_I4;  // an [out] argument that is no reference
  UINT arg_error = 0;
  EXPECT_EQ(dispatch->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &params, result.Out(), nullptr, &arg_error), DISP_E_TYPEMISMATCH);
  // The reported position is an index into args, not a parameter number; 1 means count.
  EXPECT_EQ(arg_error, 1u);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(dispatch->Invoke(9, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(result->vt, VT_ARRAY | VT_BSTR);
  // Index 1 is the second label, which get_Labels fills with the square's name; the first is the
  // fixed "top".
  LONG at = 1;
  BSTR label = nullptr;
  ASSERT_EQ(SafeArrayGetElement(result->parray, &at, &label), S_OK);
  EXPECT_EQ(com::View(label), u"square");
  // SafeArrayGetElement returned a copy of the string, which belongs to this test and not to the
  // array.
  SysFreeString(label);
}

TEST_F(ServerTest, FailingMemberGivesDispExceptionWithItsErrorInformation) {
  LateBoundCaller caller(NewSquare().As<IDispatch>().get());
  // The late-bound call reports only DISP_E_EXCEPTION; the member's own status and texts are found
  // in failure().
  ASSERT_EQ(caller.Method("Fail", {com::Variant::Text("the disk is gone")}), DISP_E_EXCEPTION);
  EXPECT_EQ(caller.failure().scode, static_cast<SCODE>(0x80040005u));
  EXPECT_EQ(caller.failure().description, "the disk is gone");
  EXPECT_EQ(caller.failure().source, "LumivaneSample.Square.1");
  com::Ptr<IErrorInfo> left;
  EXPECT_EQ(GetErrorInfo(0, left.Out()), S_FALSE);  // taken into the EXCEPINFO
}

TEST_F(ServerTest, CollectionByDispid0AndNewEnum) {
  com::Ptr<IShapes> shapes;
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IShapes, shapes.OutVoid()), S_OK);
  com::Ptr<IDispatch> dispatch = shapes.As<IDispatch>();
  // Positions start at 0, so index 1 must give the square named "two". The 16-bit type exercises
  // the VT_I2 branch of Item.
  com::Variant index = com::Variant::Int16(1), item;
  DISPPARAMS params{index.get(), nullptr, 1, 0};
  // DISPID_VALUE is the default member, here Item, which takes its index as the only argument.
  ASSERT_EQ(dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, item.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(item->vt, VT_DISPATCH);
  com::Ptr<IShape> second = com::Ptr<IDispatch>(item->pdispVal).As<IShape>();
  com::Bstr name;
  ASSERT_EQ(second->get_Name(name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), "two");

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  com::Variant enumerator;
  ASSERT_EQ(dispatch->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, enumerator.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(enumerator->vt, VT_UNKNOWN);
  com::Ptr<IEnumVARIANT> walk = com::Ptr<IUnknown>(enumerator->punkVal).As<IEnumVARIANT>();
  ASSERT_TRUE(walk);
  VARIANT got[4];
  ULONG fetched = 0;
  // Asking for four of three elements is no failure: S_FALSE says that fewer came, and fetched
  // says how many.
  EXPECT_EQ(walk->Next(4, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  // Each fetched element holds a reference that the caller must release; got[3] was never filled
  // and must not be cleared.
  for (ULONG i = 0; i < fetched; ++i) VariantClear(&got[i]);
  com::Ptr<IEnumVARIANT> clone;
  ASSERT_EQ(walk->Reset(), S_OK);
  // Leaves the enumerator before the third and last element. The clone starts from that position,
  // so one Next succeeds and the following Skip finds the end.
  ASSERT_EQ(walk->Skip(2), S_OK);
  ASSERT_EQ(walk->Clone(clone.Out()), S_OK);
  // The count pointer may be null only because a single element is asked for.
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
  VariantClear(&got[0]);
  EXPECT_EQ(clone->Skip(1), S_FALSE);
}

// Every collection's Item and lookup writes its VARIANT results with VariantCopy, or not at
// all when it finds nothing; late-bound, that works as early-bound and gives back empty values.
TEST_F(ServerTest, OutVariantsStartEmptyLateBound) {
  com::Ptr<IShapes> shapes;
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IShapes, shapes.OutVoid()), S_OK);
  com::Ptr<IDispatch> dispatch = shapes.As<IDispatch>();
  struct Case {
    const char* name;
    VARTYPE item;     // the result's type
    VARTYPE position;  // the [out] argument's type
    const char* found;  // the found square's name
  } cases[] = {
      {"three", VT_DISPATCH, VT_I4, "three"},
      {"nine", VT_EMPTY, VT_EMPTY, nullptr},
  };
  for (const Case& c : cases) {
    com::Variant position = com::Variant::Text("left over");  // the caller's old value goes
    com::Variant name = com::Variant::Text(c.name), item;
    VARIANT args[2];
    // A plain copy of the structure: the string still belongs to name, so args must not be
    // cleared.
    args[1] = *name.get();
    // position is the last parameter and so comes first in args; it is passed by reference so that
    // Find can write to it.
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = position.get();
    DISPPARAMS params{args, nullptr, 2, 0};
    EXCEPINFO exception{};
    // 2 is the DISPID of Find. The call succeeds for "nine" as well, and only the empty variants
    // tell that nothing was found.
    ASSERT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, item.Out(), &exception, nullptr), S_OK)
        << c.name << ": " << com::ToUtf8(exception.bstrDescription);
    EXPECT_EQ(item->vt, c.item) << c.name;
    EXPECT_EQ(position->vt, c.position) << c.name;
    if (c.found) {
      // "three" is the last of three squares, at position 2 counted from 0.
      EXPECT_EQ(position->lVal, 2) << c.name;
      com::Bstr found;
      ASSERT_EQ(com::Ptr<IDispatch>(item->pdispVal).As<IShape>()->get_Name(found.Out()), S_OK);
      EXPECT_EQ(found.Utf8(), c.found);
    }
    // Clearing succeeds only for a well-formed VARIANT, so this also checks the values that the
    // call left behind.
    EXPECT_EQ(VariantClear(item.get()), S_OK) << c.name;
    EXPECT_EQ(VariantClear(position.get()), S_OK) << c.name;
  }
}

TEST_F(ServerTest, AFailureWithoutErrorInformationReportsNoOlderOne) {
  com::Ptr<ISquare> square = NewSquare();
  com::Bstr message("an earlier failure");
  ASSERT_EQ(square->Fail(message.get()), static_cast<HRESULT>(0x80040005u));  // its error information stays
  com::Variant colour = com::Variant::Int32(7);  // no such colour: E_INVALIDARG without error information
  // A property put must name its value argument with DISPID_PROPERTYPUT, hence the one named
  // argument in params.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{colour.get(), &put, 1, 1};
  EXCEPINFO exception{};
  // 5 is the DISPID of Colour; put_Colour refuses 7 with a bare E_INVALIDARG.
  ASSERT_EQ(square.As<IDispatch>()->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &exception, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
  // With no error information from the object, the text is composed from the interface, the member
  // and the status.
  EXPECT_EQ(com::ToUtf8(exception.bstrDescription), "ISquare.Colour failed with 0x80070057");
  // An empty source shows that nothing was carried over from the earlier Fail, which did name one.
  EXPECT_EQ(exception.bstrSource, nullptr);
  // The strings of an EXCEPINFO belong to the caller.
  SysFreeString(exception.bstrDescription);
}

// The provider's way of calling: a failure status becomes an exception with the object's error
// information; a success status, S_FALSE included, is the result.
TEST_F(ServerTest, CallTurnsAFailureIntoACallErrorWithItsErrorInformation) {
  com::Ptr<ISquare> square = NewSquare();
  com::Ptr<IShapes> shapes;
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IShapes, shapes.OutVoid()), S_OK);
  com::Bstr message("the disk is gone");
  struct Case {
    const char* what;
    std::function<void()> call;
    HRESULT code;
    std::string description;
    std::string source;
  } cases[] = {
      {"error information of the object", [&] { com::Call(square.get(), &ISquare::Fail, message.get()); },
       static_cast<HRESULT>(0x80040005u), "the disk is gone", "LumivaneSample.Square.1"},
      {"a failure without error information after an older one",
       [&] {
         // Leaves error information on the thread, and put_Colour then fails without setting any.
         // The exception must not show the older message.
         square->Fail(message.get());
         com::Call(square.get(), &ISquare::put_Colour, static_cast<SAMPLE_COLOUR>(7));
       },
       E_INVALIDARG, "failed with 0x80070057 and no error information", ""},
      {"an interface without error information",
       [&] {
         // CShapes does not offer ISupportErrorInfo, so error information found on the thread
         // cannot be taken for its own.
         com::ReportError(E_FAIL, "not the collection's");
         com::CheckResult(E_INVALIDARG, shapes.get(), IID_IShapes);
       },
       E_INVALIDARG, "failed with 0x80070057 and no error information", ""},
      {"no object", [] { com::Call(static_cast<IShapes*>(nullptr), &IShapes::get_Count, nullptr); }, E_POINTER,
       "no object to call through interface " + com::GuidText(IID_IShapes), ""},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally, which is wrong for every row.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const com::CallError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
      EXPECT_EQ(e.description(), c.description) << c.what;
      EXPECT_EQ(e.source(), c.source) << c.what;
    }
  }
  // The error information the collection did not claim is still the thread's.
  com::Ptr<IErrorInfo> left;
  // Depends on the order of the table: the third row leaves this information, and the null object
  // in the fourth must not consume it.
  ASSERT_EQ(GetErrorInfo(0, left.Out()), S_OK);
  com::Bstr text;
  left->GetDescription(text.Out());
  EXPECT_EQ(text.Utf8(), "not the collection's");

  LONG count = 0;
  EXPECT_EQ(com::Call(shapes.get(), &IShapes::get_Count, &count), S_OK);
  EXPECT_EQ(count, 3);
  com::Ptr<IUnknown> items;
  com::Call(shapes.get(), &IShapes::get__NewEnum, items.Out());
  // Skipping four of three elements gives S_FALSE, which is returned like any success and does not
  // throw.
  EXPECT_EQ(com::Call(items.As<IEnumVARIANT>().get(), &IEnumVARIANT::Skip, 4u), S_FALSE);
}

TEST_F(ServerTest, UnregistrationRemovesItsKeysAndKeepsTheSharedOnes) {
  {
    // Makes this process load the module once; the inner scope releases the square before the
    // module is unregistered.
    com::Ptr<ISquare> square = NewSquare();
  }
  EXPECT_EQ(hive_.Unregister(kModule), 0);
  EXPECT_FALSE(KeyExists("CLSID\\" + com::GuidText(CLSID_Square)));
  EXPECT_FALSE(KeyExists("LumivaneSample.Square"));
  EXPECT_FALSE(KeyExists("LumivaneSample.Square.1"));
  EXPECT_FALSE(KeyExists("TypeLib\\" + com::GuidText(LIBID_LumivaneSampleLib)));
  EXPECT_FALSE(KeyExists("AppID\\{8072D3C9-E4A1-4205-B398-C1B0AF9E8D7C}"));
  // CLSID and AppID are parents shared by all servers, so only the sample's own subkeys may go.
  EXPECT_TRUE(KeyExists("CLSID"));
  EXPECT_TRUE(KeyExists("AppID"));
  // Gives the runtime the chance to unload the idle module before creation is tried against the
  // emptied registration.
  CoFreeUnusedLibraries();
  com::Ptr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Square, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()), REGDB_E_CLASSNOTREG);
  // The tool's exit code is 2 both for a module that does not exist and for a call without
  // arguments.
  EXPECT_EQ(hive_.Register("/nonexistent/module.so"), 2);
  EXPECT_EQ(RegisteredHive::RunRegsvr({}), 2);
}

// Counts the replacements of a hive file in a folder: each one is a rename of a temporary file
// onto its name. (The kernel folds an event into the one queued before it when they look alike:
// the moves from the temporary files, each of its own name, keep the moves apart.)
class HiveReplacements {
 public:
  // Non-blocking mode matters for Take: its read loop must end when the queue is empty and not
  // wait for further events.
  explicit HiveReplacements(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    // The folder is watched and not the hive file, because a rename puts a different file under
    // the name and a watch on the old one would miss it.
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
  }
  ~HiveReplacements() { close(fd_); }
  // A copy would close the same descriptor a second time.
  HiveReplacements(const HiveReplacements&) = delete;
  HiveReplacements& operator=(const HiveReplacements&) = delete;

  // The replacements of `hive` since the last call (the kernel queued them as they happened).
  int Take(const std::string& hive) {
    int count = 0;
    // The events are read in place through a cast, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    // One read returns several whole events. An empty queue gives -1, which ends the loop.
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Only the arrival under the hive's name counts; the matching IN_MOVED_FROM event carries
        // the temporary name and is passed over.
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && hive == event->name) ++count;
        // Events vary in length: len covers the name with its padding and is 0 when there is none.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int fd_;
};

// A registration sets hundreds of values; the hive file is written once for all of them (it was
// read, rewritten and flushed for each), and once for an unregistration.
TEST(ServerRegistration, WritesTheHiveOnceForTheWholeRegistrationAndOnceForItsRemoval) {
  RegisteredHive hive;
  // The watch must exist before Register runs, since inotify reports only what happens after it
  // was added.
  HiveReplacements replacements(hive.folder());
  ASSERT_EQ(hive.Register(kModule), 0);
  EXPECT_EQ(replacements.Take("local_machine.hive"), 1);
  EXPECT_EQ(DefaultValue("CLSID\\" + com::GuidText(CLSID_Square) + "\\InprocServer32"), kModule);
  ASSERT_EQ(hive.Unregister(kModule), 0);
  // The first Take emptied the queue, so this count covers the unregistration alone.
  EXPECT_EQ(replacements.Take("local_machine.hive"), 1);
  EXPECT_FALSE(KeyExists("CLSID\\" + com::GuidText(CLSID_Square)));
}

}  // namespace
