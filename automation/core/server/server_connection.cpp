// The server object's connection life: logging in (or joining another object's login),
// probing, logging off, and the identity that follows the address while no login holds it.

#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/model/servers/server_storage.h"
#include "automation/objects/authentication/authentication_info.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace lumivanex {
namespace {

// The probe: any answer at all counts, the unknown-command reply included.
constexpr char kPing[] = "Ping";
constexpr int kPingAttempts = 5;

constexpr char kEmptyAddress[] = "The IP address is empty.";

}  // namespace

void CLumivaneServer::FollowAddress() {
  if (connected_) return;
  LVHostID followed = hostId_;
  followed.SetAddress(ipAddress_.Utf8());
  followed.SetPort(std::to_string(port_));
  if (followed.GetKey() == hostId_.GetKey() && followed.GetAddress() == hostId_.GetAddress() &&
      followed.GetPort() == hostId_.GetPort()) {
    return;
  }
  ServerStorage& table = ServerStorage::Instance();
  table.AddServer(followed);
  if (registered_) table.ReleaseServer(hostId_);
  hostId_ = followed;
  registered_ = true;
}

HRESULT CLumivaneServer::Connect() {
  LogEnterLeave trace("CLumivaneServer::Connect");
  LogManager& log = LogManager::Instance();
  ClearObjectError();
  if (ipAddress_.Length() == 0) {
    log.LogError(LUMIVANE_ERR_ERROR, "%s", kEmptyAddress);
    return ReportServerError(LUMIVANE_ERR_ERROR, kEmptyAddress);
  }
  // The probe first: a lost login lets the identity follow the address before it is looked up.
  const bool answering = ProbeConnection();
  FollowAddress();
  log.LogInfo("Trying to connect to %s", hostId_.GetText().c_str());
  SharedPtr<ServerDescriptor> entry = ServerStorage::Instance().FindServer(hostId_);
  if (answering && entry.Get() && entry->IsConnected()) {
    log.LogError(LUMIVANE_ERR_ALREADY_CONNECTED, "%s", "");
    return ReportServerError(LUMIVANE_ERR_ALREADY_CONNECTED);
  }
  const std::string login = authInfo_->LoginText();
  const std::string password = authInfo_->PasswordText();
  if (entry.Get() && entry->IsConnected()) {
    // Another object of this server is logged in: its login is shared only with the same
    // credentials, and nothing goes to the server.
    if (!entry->IsSameLogin(login, password)) {
      log.LogError(LUMIVANE_ERR_WRONG_LOGIN_DATA, "%s", "the credentials differ from those of the server's login");
      return ReportServerError(LUMIVANE_ERR_WRONG_LOGIN_DATA);
    }
    serverInformation_ = entry->GetServerInformation();
    connected_ = true;
    entry->AddConnection();
    Refresh();
    return S_OK;
  }

  const HostID host = hostId_.ToHostID();
  // A frozen server holds every command for this long; the installation may shorten it.
  LumivaneFacade::SetCommandTimeout(ReplyTimeoutSetting());
  CLVResponse reply(Profile::kAutomation);
  std::string greeting;
  const int sent = authInfo_->IsChap()
                       ? LumivaneFacade::LoginChap(host, &reply, login, password, "", "", false, 0, &greeting)
                       : LumivaneFacade::Login(host, &reply, login, password, 0, &greeting);
  // Credentials the protocol's line cannot carry are refused unsent: the reply says why, as a
  // refused login does, and the service is not lost. A CHAP login the service turned down comes
  // back failed with the client's own failure reply: a refused login too, not a missing service.
  const bool chapRefused = authInfo_->IsChap() && sent == LumivaneFacade::kResponseFailed && reply.GetCode() != 0;
  if (sent != LumivaneFacade::kResponseOk && sent != LumivaneFacade::kResponseRefused && !chapRefused) {
    connected_ = false;
    std::string detail = "Lumivane service not found on";
    detail.append(" ").append(hostId_.GetAddress()).append(":").append(hostId_.GetPort());
    log.LogError(LUMIVANE_ERR_ERROR, "%s", detail.c_str());
    return ReportServerError(LUMIVANE_ERR_ERROR, detail);
  }
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    const std::string detail = ReplyDetail(reply);
    log.LogError(LUMIVANE_ERR_ERROR, "%s", detail.c_str());
    return ReportServerError(LUMIVANE_ERR_ERROR, detail);
  }
  serverInformation_ = greeting;
  connected_ = true;
  if (entry.Get()) {
    entry->SetConnected(true);
    entry->SetServerInformation(greeting);
    entry->SetLogin(login, password);
    entry->AddConnection();
  }
  Refresh();
  return S_OK;
}

HRESULT CLumivaneServer::Disconnect() {
  LogEnterLeave trace("CLumivaneServer::Disconnect");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  SharedPtr<ServerDescriptor> entry = ServerStorage::Instance().FindServer(hostId_);
  if (entry.Get()) {
    entry->RemoveConnection();
    if (entry->GetConnectionCount() <= 0) EndSharedLogin();
  }
  connected_ = false;
  FollowAddress();
  return S_OK;
}

void CLumivaneServer::EndSharedLogin() {
  SharedPtr<ServerDescriptor> entry = ServerStorage::Instance().FindServer(hostId_);
  if (entry.Get()) {
    entry->SetConnected(false);
    entry->ResetConnections();
    entry->ClearLogin();
  }
  CLVResponse reply(Profile::kAutomation);
  LumivaneFacade::Logoff(hostId_.ToHostID(), &reply, 0);
}

bool CLumivaneServer::ProbeConnection() {
  if (!connected_) return false;
  LogManager& log = LogManager::Instance();
  const HostID host = hostId_.ToHostID();
  if (!LumivaneFacade::HasConnection(host)) {
    // The login is gone from the connection table (a log-off of another object of the server
    // after it found the server lost): this object is not connected either.
    connected_ = false;
  } else {
    CLVResponse reply(Profile::kAutomation);
    const int result = LumivaneFacade::SendCommand(host, &reply, kPing, kPingAttempts);
    log.LogInfo("socket send result %d", result);
    log.LogInfo("socket response result %d\r\n%s", result, reply.GetDescription().c_str());
    if (result != LumivaneFacade::kResponseOk) connected_ = false;
  }
  if (!connected_) {
    // A lost server ends the login of every object of the identity.
    if (ServerStorage::Instance().FindServer(hostId_).Get()) EndSharedLogin();
    FollowAddress();
  }
  return connected_;
}

HRESULT CLumivaneServer::get_Connected(VARIANT_BOOL* pVal) {
  LogEnterLeave trace("CLumivaneServer::get_Connected");
  if (!pVal) return E_POINTER;
  *pVal = ProbeConnection() ? 1 : 0;
  return S_OK;
}

HRESULT CLumivaneServer::Refresh() {
  LogEnterLeave trace("CLumivaneServer::Refresh");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  // Each step leaves its cache as it was when it fails; the sequence goes on. A command that
  // could not be sent or was not answered (a server gone or frozen) fails the call: its lists
  // are then older than the call.
  HRESULT lost = S_OK;
  const auto note = [&lost](HRESULT hr) {
    if (SUCCEEDED(lost)) lost = hr;
  };
  InitiateRefreshTargets();
  InitiateRefreshDevices();
  note(InitiateRefreshPermissions());
  note(InitiateRefreshActiveInterfaces());
  note(InitiateRefreshACLRules());
  UpdateTargetsCollection();
  UpdatePermissionsCollection();
  UpdateActiveInterfacesCollection();
  UpdateACLRulesInfo();
  UpdatePluginsInfo();
  note(InitiateRefreshStoragePools());
  return lost;
}

}  // namespace lumivanex
