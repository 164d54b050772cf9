// The server object's life, its error convention, its properties and the collections it hands
// out.
#include "automation/core/server/lumivane_server.h"

#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/objects/object_making.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/model/servers/server_storage.h"
#include "automation/objects/access_rules/acl_rule_object.h"
#include "automation/objects/authentication/authentication_info.h"
#include "automation/objects/file_browser/file_browser.h"
#include "automation/objects/text_out.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

namespace lumivanex {

// The permission and rule caches start as empty containers and not as null pointers. Steps that
// can fail wait for FinalConstruct, which can return a result.
CLumivaneServer::CLumivaneServer()
    : ObjectError(CLSID_LumivaneServer),
      ipAddress_(std::u16string_view()),
      permissionCache_(new Permissions),
      aclRuleCache_(new ACLRules) {
  LogEnterLeave trace("CLumivaneServer::CLumivaneServer");
}

// Defined here and not in the header, where classes such as CFileBrowser are only declared;
// releasing the Ptr members needs their full types.
CLumivaneServer::~CLumivaneServer() = default;

HRESULT CLumivaneServer::FinalConstruct() {
  // The library's one connection table, tracing into the library log (a second call keeps it).
  LumivaneFacade::Initialise(Profile::kAutomation, &LogManager::Instance());
  HRESULT hr = S_OK;
  // In the order the sub-objects are made; the first failure ends the creation.
  if (FAILED(hr = MakeObject(&authInfo_))) return CreationFailed(hr, "CAuthentificationInfo");
  // Sub-objects made before a failure stay in their Ptr members and are released with the object.
  if (FAILED(hr = MakeObject(&fileBrowser_))) return CreationFailed(hr, "CFileBrowser");
  if (FAILED(hr = MakeObject(&targets_))) return CreationFailed(hr, "CTargets");
  if (FAILED(hr = MakeObject(&chapPermissions_))) return CreationFailed(hr, "CPermissions");
  if (FAILED(hr = MakeObject(&activeInterfaces_))) return CreationFailed(hr, "CNetworkInterfaces");
  if (FAILED(hr = MakeObject(&devices_))) return CreationFailed(hr, "CDevices");
  if (FAILED(hr = MakeObject(&aclRules_))) return CreationFailed(hr, "CACLRules");
  if (FAILED(hr = MakeObject(&defaultAclRule_))) return CreationFailed(hr, "CACLRule");
  if (FAILED(hr = MakeObject(&initiators_))) return CreationFailed(hr, "CInitiators");
  if (FAILED(hr = MakeObject(&storagePools_))) return CreationFailed(hr, "CCollection");
  return S_OK;
}

// The order matters: the log-off comes first, while hostId_ still has its entry in the server
// table, and the entry is given back last.
void CLumivaneServer::FinalRelease() {
  if (connected_) Disconnect();
  authInfo_.Reset();
  fileBrowser_.Reset();
  defaultAclRule_.Reset();
  targets_.Reset();
  chapPermissions_.Reset();
  activeInterfaces_.Reset();
  devices_.Reset();
  aclRules_.Reset();
  initiators_.Reset();
  storagePools_.Reset();
  if (registered_) ServerStorage::Instance().ReleaseServer(hostId_);
  // Cleared so that the one entry cannot be given back twice.
  registered_ = false;
}

// The caller must have called AddServer for `hostId` before: setting registered_ makes
// FinalRelease give that entry back. The members are set directly and not through put_IP and
// put_Port, whose FollowAddress would try to move the identity.
void CLumivaneServer::SetCreatedFor(BSTR ip, LONG port, const LVHostID& hostId) {
  ipAddress_ = com::Bstr(com::View(ip));
  port_ = port;
  hostId_ = hostId;
  registered_ = true;
}

// The detail is stored first because ReportObjectError makes the error information from it. An
// empty detail replaces the text of an earlier failure. Code 4, for example, returns 0x80040004.
HRESULT CLumivaneServer::ReportServerError(LONG code, const std::string& detail) {
  SetErrorText(detail);
  return ReportObjectError(code);
}

// The login is checked before the pointer, so a null `pVal` on a disconnected object gives code 4
// and not E_POINTER. The check reads connected_ as last recorded and sends no probe, so a server
// lost since then is not noticed here.
template <class I, class T>
HRESULT CLumivaneServer::LoggedInHandOut(const com::Ptr<T>& object, I** pVal) {
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  return HandOut(object, pVal);
}

// The caller receives a copy of its own and has to free it, as is usual for a BSTR result.
HRESULT CLumivaneServer::get_IP(BSTR* pVal) {
  LogEnterLeave trace("CLumivaneServer::get_IP");
  if (!pVal) return E_POINTER;
  *pVal = ipAddress_.Copy();
  return S_OK;
}

HRESULT CLumivaneServer::put_IP(BSTR value) {
  LogEnterLeave trace("CLumivaneServer::put_IP");
  ipAddress_ = com::Bstr(com::View(value));
  // While connected this leaves hostId_ alone, so until Disconnect get_IP can answer an address
  // other than the one logged in to.
  FollowAddress();
  return S_OK;
}

HRESULT CLumivaneServer::get_Port(LONG* pVal) {
  LogEnterLeave trace("CLumivaneServer::get_Port");
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}

HRESULT CLumivaneServer::put_Port(LONG value) {
  LogEnterLeave trace("CLumivaneServer::put_Port");
  ClearObjectError();
  // Refused before anything is stored: a value of 70000 returns 0x80040002 and leaves both the
  // port and the identity as they were.
  if (value < 0 || value > kHighestPort) return ReportServerError(LUMIVANE_ERR_PORT_RANGE);
  port_ = value;
  FollowAddress();
  return S_OK;
}

// Needs no login, because the credentials have to be set through this object before Connect can
// use them.
HRESULT CLumivaneServer::get_AuthentificationInfo(IAuthentificationInfo** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_AuthentificationInfo");
  if (!pVal) return E_POINTER;
  return HandOut(authInfo_, pVal);
}

HRESULT CLumivaneServer::get_ServerInformation(BSTR* pVal) {
  LogEnterLeave trace("CLumivaneServer::get_ServerInformation");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  // Answers from the stored text and sends nothing to the server.
  return TextOut(serverInformation_, pVal);
}

HRESULT CLumivaneServer::get_Targets(ITargets** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_Targets");
  return LoggedInHandOut(targets_, pVal);
}

HRESULT CLumivaneServer::get_Devices(IDevices** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_Devices");
  return LoggedInHandOut(devices_, pVal);
}

HRESULT CLumivaneServer::get_CHAPPermissions(IPermissions** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_CHAPPermissions");
  return LoggedInHandOut(chapPermissions_, pVal);
}

HRESULT CLumivaneServer::get_ActiveInterfaces(INetworkInterfaces** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_ActiveInterfaces");
  return LoggedInHandOut(activeInterfaces_, pVal);
}

HRESULT CLumivaneServer::get_ACLRules(IACLRules** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_ACLRules");
  return LoggedInHandOut(aclRules_, pVal);
}

// Hands out a single rule object and not a collection, but under the same login check as the
// lists.
HRESULT CLumivaneServer::get_ACLDefaultRule(IACLRule** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_ACLDefaultRule");
  return LoggedInHandOut(defaultAclRule_, pVal);
}

// Goes around LoggedInHandOut, so a disconnected object still hands out its collection. An earlier
// error text is not cleared here either.
HRESULT CLumivaneServer::get_StoragePools(ICollection** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_StoragePools");
  if (!pVal) return E_POINTER;
  return HandOut(storagePools_, pVal);
}

}  // namespace lumivanex
