// The resource's connection to the storage server through the automation library, opened and
// closed around every operation that talks to the server.

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_login.h"
#include "cim_provider/core/trace.h"
#include "platform/com/call_error.h"
#include "platform/com/runtime.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

void ReleaseOrNote(com::Ptr<ILumivaneServer>& server, com::Ptr<ILumivaneX>& root) {
  if (server) {
    server.Reset();
  } else {
    LogLine(0, kFacilityResource, "m_LumivaneServer = NULL!");
  }
  if (root) {
    root.Reset();
  } else {
    LogLine(0, kFacilityResource, "m_LumivaneX = NULL!");
  }
}

// The times this thread's connections entered COM, each left by a disconnection.
thread_local int t_apartmentsEntered = 0;

}  // namespace

bool Resource::ConnectToServer() {
  LUMIVANE_TRACE("cimple::Resource::ConnectToServer");
  const LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
  // The refresh thread and the CIM server's request threads call the objects made here: they are
  // made in the multithreaded apartment, which every one of those threads may call. A thread
  // that is in an apartment of its own already stays there (and keeps its objects to itself).
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) ++t_apartmentsEntered;
  bool result = true;
  try {
    // A failed creation leaves the root null, which the first call reports.
    CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_ILumivaneX, m_LumivaneX.OutVoid());
    // A basic connection logs in plainly; otherwise with CHAP.
    LogInToServer(m_LumivaneX.get(),
                  {settings.ipaddress, long{settings.port}, settings.LoginName, settings.LoginPassword,
                   !settings.BasicConnection},
                  &m_LumivaneServer);
    VARIANT_BOOL connected = VARIANT_FALSE;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::get_Connected, &connected);
    result = connected != VARIANT_FALSE;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "ConnectToServer: LumivaneX Error: %s", error.description().c_str());
    result = false;
    ReleaseOrNote(m_LumivaneServer, m_LumivaneX);
  }
  return result;
}

void Resource::DisconnectFromServer() {
  LUMIVANE_TRACE("cimple::Resource::DisconnectFromServer");
  try {
    if (m_LumivaneServer) com::Call(m_LumivaneServer.get(), &ILumivaneServer::Disconnect);
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "DisconnectFromServer: LumivaneX Error: %s", error.description().c_str());
  }
  ReleaseOrNote(m_LumivaneServer, m_LumivaneX);
  // Only what this thread's connections entered is left: a caller's own initialisation stays.
  if (t_apartmentsEntered > 0) {
    --t_apartmentsEntered;
    CoUninitialize();
  }
}

bool Resource::IsServerConnected() {
  if (!m_LumivaneServer) return false;
  VARIANT_BOOL connected = VARIANT_FALSE;
  return SUCCEEDED(m_LumivaneServer->get_Connected(&connected)) && connected != VARIANT_FALSE;
}

}  // namespace cimple
