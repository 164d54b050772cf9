// A type browser's walk through the library from one object's type information: a member's
// result and parameter types to the interfaces and enumerations they name, an interface to its
// base, a coclass to its default interface.
#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "automation/core/tests/recording_objects.h"
#include "platform/com/type_info.h"

namespace lumivanex::testing {
namespace {

class TypeInfoReferences : public ModuleTest {
 protected:
  // The name and kind of the type that `reference` of `info` stands for.
  static std::string Referenced(ITypeInfo* info, HREFTYPE reference, TYPEKIND* kind = nullptr) {
    com::Ptr<ITypeInfo> referenced;
    if (info->GetRefTypeInfo(reference, referenced.Out()) != S_OK) return "<none>";
    com::Bstr name;
    EXPECT_EQ(referenced->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr), S_OK);
    TYPEATTR* attributes = nullptr;
    EXPECT_EQ(referenced->GetTypeAttr(&attributes), S_OK);
    if (kind) *kind = attributes->typekind;
    referenced->ReleaseTypeAttr(attributes);
    return name.Utf8();
  }
  // The type the member at `index` of `info` returns (through its pointer levels) and that its
  // parameter `param` has (-1: none looked at).
  static std::string MemberType(ITypeInfo* info, UINT index, int param, TYPEKIND* kind) {
    FUNCDESC* function = nullptr;
    EXPECT_EQ(info->GetFuncDesc(index, &function), S_OK);
    const TYPEDESC* type = param < 0 ? &function->elemdescFunc.tdesc : &function->lprgelemdescParam[param].tdesc;
    while (type->vt == VT_PTR) type = type->lptdesc;
    const std::string name = type->vt == VT_USERDEFINED ? Referenced(info, type->hreftype, kind) : "<automation type>";
    info->ReleaseFuncDesc(function);
    return name;
  }
  static UINT IndexOf(ITypeInfo* info, MEMBERID id, INVOKEKIND kind) {
    for (UINT i = 0;; ++i) {
      FUNCDESC* function = nullptr;
      if (info->GetFuncDesc(i, &function) != S_OK) return ~0u;
      const bool found = function->memid == id && function->invkind == kind;
      info->ReleaseFuncDesc(function);
      if (found) return i;
    }
  }
};

TEST_F(TypeInfoReferences, AServerMembersResultsAndParametersLeadToTheirInterfacesAndEnumerations) {
  com::Ptr<ILumivaneServer> server;
  Make<RecordingServer>(&server);
  com::Ptr<ITypeInfo> info;
  ASSERT_EQ(server->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), S_OK);
  struct Case {
    MEMBERID id;
    INVOKEKIND kind;
    int param;  // -1: the result
    const char* type;
    TYPEKIND typekind;
  } cases[] = {
      {7, INVOKE_PROPERTYGET, -1, "IDevices", TKIND_DISPATCH},
      {5, INVOKE_PROPERTYGET, -1, "ITargets", TKIND_DISPATCH},
      {3, INVOKE_PROPERTYGET, -1, "IAuthentificationInfo", TKIND_DISPATCH},
      {14, INVOKE_FUNC, -1, "IDevice", TKIND_DISPATCH},
      {14, INVOKE_FUNC, 2, "LUMIVANE_DEVICE_TYPE", TKIND_ENUM},
      {14, INVOKE_FUNC, 3, "IParameters", TKIND_DISPATCH},
      {20, INVOKE_FUNC, -1, "IInitiators", TKIND_DISPATCH},
      {29, INVOKE_PROPERTYGET, -1, "INetworkInterfaces", TKIND_DISPATCH},
      {14, INVOKE_FUNC, 0, "<automation type>", TKIND_ENUM},  // a BSTR names no type
  };
  for (const Case& c : cases) {
    const UINT index = IndexOf(info.get(), c.id, c.kind);
    ASSERT_NE(index, ~0u) << c.id;
    TYPEKIND kind = TKIND_ENUM;
    EXPECT_EQ(MemberType(info.get(), index, c.param, &kind), c.type) << c.id << " " << c.param;
    EXPECT_EQ(kind, c.typekind) << c.type;
  }

  // The server's interface stands directly on IDispatch, which the library does not describe.
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->cImplTypes, 0);
  info->ReleaseTypeAttr(attributes);
  HREFTYPE base = 7;
  EXPECT_EQ(info->GetRefTypeOfImplType(0, &base), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info->GetRefTypeOfImplType(0, nullptr), E_POINTER);

  // References the library has no type for, and a null result.
  com::Ptr<ITypeLib> library;
  ASSERT_EQ(info->GetContainingTypeLib(library.Out(), nullptr), S_OK);
  com::Ptr<ITypeInfo> none;
  EXPECT_EQ(info->GetRefTypeInfo(library->GetTypeInfoCount(), none.Out()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info->GetRefTypeInfo(0xFFFFFFFFu, none.Out()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_FALSE(none);
  EXPECT_EQ(info->GetRefTypeInfo(0, nullptr), E_POINTER);
}

TEST_F(TypeInfoReferences, AnInterfaceLeadsToItsBaseAndACoclassToItsDefaultInterface) {
  com::Ptr<IDispatch> mirrored;
  ASSERT_EQ(CoCreateInstance(CLSID_HADevice, nullptr, CLSCTX_ALL, IID_IDispatch, mirrored.OutVoid()), S_OK);
  com::Ptr<ITypeInfo> info;
  ASSERT_EQ(mirrored->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, IID_IHADevice);
  EXPECT_EQ(attributes->cImplTypes, 1);
  info->ReleaseTypeAttr(attributes);
  HREFTYPE base = 0;
  ASSERT_EQ(info->GetRefTypeOfImplType(0, &base), S_OK);
  EXPECT_EQ(Referenced(info.get(), base), "IDevice");
  EXPECT_EQ(info->GetRefTypeOfImplType(1, &base), TYPE_E_ELEMENTNOTFOUND);
  // Partners, the first member of its own, gives the devices' collection.
  TYPEKIND kind = TKIND_ENUM;
  EXPECT_EQ(MemberType(info.get(), IndexOf(info.get(), 20, INVOKE_PROPERTYGET), -1, &kind), "IDevices");

  com::Ptr<ITypeLib> library;
  ASSERT_EQ(info->GetContainingTypeLib(library.Out(), nullptr), S_OK);
  struct Case {
    const CLSID* clsid;
    const char* interface_name;
  } cases[] = {{&CLSID_Target, "ITarget"},
               {&CLSID_HADevice, "IHADevice"},
               {&CLSID_Initiators, "IInitiators"},
               {&CLSID_LumivaneX, "ILumivaneX"}};
  for (const Case& c : cases) {
    com::Ptr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(*c.clsid, coclass.Out()), S_OK) << c.interface_name;
    ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_EQ(attributes->cImplTypes, 1);
    coclass->ReleaseTypeAttr(attributes);
    HREFTYPE implemented = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &implemented), S_OK);
    TYPEKIND implemented_kind = TKIND_ENUM;
    EXPECT_EQ(Referenced(coclass.get(), implemented, &implemented_kind), c.interface_name);
    EXPECT_EQ(implemented_kind, TKIND_DISPATCH);
  }
}

}  // namespace
}  // namespace lumivanex::testing
