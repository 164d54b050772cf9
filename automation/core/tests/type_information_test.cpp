// The type information of ILumivaneServer as a script host's object browser reads it.
#include <string>
#include <vector>

#include "automation/core/tests/module_fixture.h"
#include "automation/core/tests/recording_objects.h"
#include "platform/com/type_info.h"

namespace lumivanex::testing {
namespace {

std::string Joined(BSTR* names, UINT count) {
  std::string text;
  for (UINT k = 0; k < count; ++k) {
    text += (k ? " " : "") + com::ToUtf8(names[k]);
    SysFreeString(names[k]);
  }
  return text;
}

TEST_F(ModuleTest, TheServersTypeInformationListsItsMembersWithDispidsKindsAndParameterNames) {
  com::Ptr<ILumivaneServer> server;
  Make<RecordingServer>(&server);
  UINT count = 0;
  ASSERT_EQ(server->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  com::Ptr<ITypeInfo> info;
  EXPECT_EQ(server->GetTypeInfo(1, kLocaleEnglishUs, info.Out()), DISP_E_BADINDEX);
  ASSERT_EQ(server->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), S_OK);

  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, IID_ILumivaneServer);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_FALSE(attributes->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE);  // the one extensible interface
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  const UINT functions = attributes->cFuncs;
  info->ReleaseTypeAttr(attributes);

  struct Expected {
    MEMBERID memid;
    INVOKEKIND kind;
    const char* names;  // the member's, then its parameters' (a setter's has none)
    SHORT params;       // without the [retval]
  } expected[] = {
      {1, INVOKE_PROPERTYGET, "IP", 0},
      {1, INVOKE_PROPERTYPUT, "IP", 1},
      {2, INVOKE_PROPERTYGET, "Port", 0},
      {2, INVOKE_PROPERTYPUT, "Port", 1},
      {3, INVOKE_PROPERTYGET, "AuthentificationInfo", 0},
      {4, INVOKE_PROPERTYGET, "Connected", 0},
      {5, INVOKE_PROPERTYGET, "Targets", 0},
      {7, INVOKE_PROPERTYGET, "Devices", 0},
      {8, INVOKE_PROPERTYGET, "ServerInformation", 0},
      {9, INVOKE_PROPERTYGET, "FileBrowser", 0},
      {10, INVOKE_FUNC, "Connect", 0},
      {11, INVOKE_FUNC, "Disconnect", 0},
      {12, INVOKE_FUNC, "Refresh", 0},
      {13, INVOKE_FUNC, "CreateFile Path Name fileType builder", 4},
      {14, INVOKE_FUNC, "CreateDevice Path Name fileType builder", 4},
      {15, INVOKE_FUNC, "CreateTarget targetAlias TargetName builder", 3},
      {16, INVOKE_FUNC, "ExecuteCommand cmdType commandName builder", 3},
      {17, INVOKE_FUNC, "RemoveFile Path DeviceType", 2},
      {18, INVOKE_FUNC, "RemoveDevice DeviceId forceRemove", 2},
      {19, INVOKE_FUNC, "RemoveTarget TargetName forceRemove", 2},
      {20, INVOKE_FUNC, "GetInitiators TargetId", 1},
      {21, INVOKE_FUNC, "GetDeviceID deviceName", 1},
      {22, INVOKE_FUNC, "GetDeviceByID DeviceId", 1},
      {23, INVOKE_FUNC, "GetPlugin pluginID", 1},
      {25, INVOKE_FUNC, "ShowFileBrowser pluginID eventsCallback pCancelled", 3},
      {26, INVOKE_FUNC, "AddCHAP TargetName localName localSecret peerName peerSecret", 5},
      {27, INVOKE_FUNC, "RemoveCHAP permissionName TargetName forceRemove", 3},
      {28, INVOKE_PROPERTYGET, "CHAPPermissions", 0},
      {29, INVOKE_PROPERTYGET, "ActiveInterfaces", 0},
      {30, INVOKE_PROPERTYGET, "ACLRules", 0},
      {31, INVOKE_PROPERTYGET, "ACLDefaultRule", 0},
      {32, INVOKE_FUNC, "AddACLRule ruleName Source Destination Interface Allow", 5},
      {33, INVOKE_FUNC, "RemoveACLRule ruleID", 1},
      {34, INVOKE_FUNC, "RemoveDeviceEx DeviceId forceRemove params", 3},
      {36, INVOKE_FUNC, "GetServerParameter paramName", 1},
      {37, INVOKE_FUNC, "SetServerParameter paramName paramValue", 2},
      {38, INVOKE_FUNC, "QueryServerPerformanceData counterType timeInterval", 2},
      {39, INVOKE_FUNC, "QueryTargetPerformanceData counterType TargetName timeInterval", 3},
      {40, INVOKE_FUNC, "QueryDevicePerformanceData counterType deviceName timeInterval", 3},
      {41, INVOKE_PROPERTYGET, "StoragePools", 0},
  };
  ASSERT_EQ(functions, sizeof expected / sizeof expected[0]);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
    EXPECT_EQ(function->memid, expected[i].memid) << i;
    EXPECT_EQ(function->invkind, expected[i].kind) << i;
    EXPECT_EQ(function->cParams, expected[i].params) << i;
    EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << i;
    if (expected[i].kind != INVOKE_PROPERTYPUT) {
      BSTR names[8];
      UINT got = 0;
      ASSERT_EQ(info->GetNames(function->memid, names, 8, &got), S_OK);
      EXPECT_EQ(Joined(names, got), expected[i].names) << i;
    }
    info->ReleaseFuncDesc(function);
  }
  FUNCDESC* past = nullptr;
  EXPECT_EQ(info->GetFuncDesc(functions, &past), TYPE_E_ELEMENTNOTFOUND);

  // CreateDevice's result is an IDevice*, its third parameter an enumeration of the library.
  FUNCDESC* create = nullptr;
  ASSERT_EQ(info->GetFuncDesc(14, &create), S_OK);
  ASSERT_EQ(create->memid, 14);
  EXPECT_EQ(create->elemdescFunc.tdesc.vt, VT_PTR);
  EXPECT_EQ(create->elemdescFunc.tdesc.lptdesc->vt, VT_USERDEFINED);
  EXPECT_EQ(create->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
  EXPECT_EQ(create->lprgelemdescParam[2].tdesc.vt, VT_USERDEFINED);
  EXPECT_EQ(create->lprgelemdescParam[0].wParamFlags, PARAMFLAG_FIN);
  com::Ptr<ITypeLib> library;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(library.Out(), &index), S_OK);
  com::Ptr<ITypeInfo> result_type;
  ASSERT_EQ(library->GetTypeInfo(create->elemdescFunc.tdesc.lptdesc->hreftype, result_type.Out()), S_OK);
  com::Bstr result_name;
  ASSERT_EQ(result_type->GetDocumentation(MEMBERID_NIL, result_name.Out(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(result_name.Utf8(), "IDevice");
  info->ReleaseFuncDesc(create);
  com::Bstr library_name;
  ASSERT_EQ(library->GetDocumentation(-1, library_name.Out(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(library_name.Utf8(), "LumivaneXLib");
  com::Bstr own_name;
  ASSERT_EQ(library->GetDocumentation(static_cast<INT>(index), own_name.Out(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(own_name.Utf8(), "ILumivaneServer");
}

TEST_F(ModuleTest, TheServersDocumentationIsTheLibrarysHelpStrings) {
  com::Ptr<ILumivaneServer> server;
  Make<RecordingServer>(&server);
  com::Ptr<ITypeInfo> info;
  ASSERT_EQ(server->GetTypeInfo(0, kLocaleEnglishUs, info.Out()), S_OK);
  struct Case {
    MEMBERID memid;
    const char* name;
    const char* help;
  } cases[] = {
      {MEMBERID_NIL, "ILumivaneServer", "This interface provides functionality for working with Lumivane server."},
      {1, "IP", "This property allows to specify the ip address of Lumivane server."},
      {5, "Targets", "This property return collection of targets wich are belong to Lumivane Server."},
      {7, "Devices", "This property return collection of devices wich are belong to Lumivane Server."},
      {11, "Disconnect", "This function close a connection"},
      {26, "AddCHAP",
       "This function allows to add global or individual target CHAP authentification rule. If <b>targetName</b> is "
       "empty then global authentification rule will be added."},
      {31, "ACLDefaultRule",
       "This property returns default ACL rule. It will be applied to all newly created targets.It always situated at "
       "the end of the ACL rules list.Individual access rights can also be set on. See ACLRules."},
      {41, "StoragePools", "A collection of IStoragePool objects"},
  };
  for (const Case& c : cases) {
    com::Bstr name, help, file;
    DWORD context = 99;
    ASSERT_EQ(info->GetDocumentation(c.memid, name.Out(), help.Out(), &context, file.Out()), S_OK) << c.name;
    EXPECT_EQ(name.Utf8(), c.name);
    EXPECT_EQ(help.Utf8(), c.help) << c.name;
    EXPECT_EQ(context, 0u);
    EXPECT_EQ(file.get(), nullptr);
  }
  EXPECT_EQ(info->GetDocumentation(6, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace
}  // namespace lumivanex::testing
