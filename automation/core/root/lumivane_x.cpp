/*
 * Implements the root object: it makes server objects, switches the process-wide log on and off
 * and reports the version constants. CreateServer enters the server in ServerStorage and passes
 * the duty of giving the entry back to the new object. Both log methods end in EnableLog, and
 * failures leave their text in the ObjectError base before the code is returned.
 */
#include "automation/core/root/lumivane_x.h"

#include <string>

#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/module_version.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/core/utilities/system_error_text.h"
#include "automation/model/servers/server_storage.h"
#include "platform/os/error.h"

namespace lumivanex {
// Takes no LogEnterLeave: its destructor would call LogManager::Instance again after Destroy.
void CLumivaneX::FinalRelease() {
  LogManager::Instance().Disable();
  LogManager::Destroy();
}

HRESULT CLumivaneX::CreateServer(BSTR IP, LONG Port, ILumivaneServer** retVal) {
  LogEnterLeave trace("CLumivaneX::CreateServer");
  ClearObjectError();
  if (!IsWritable(retVal)) return E_POINTER;
  *retVal = nullptr;
  // Checked after *retVal is set to null, so a refused port such as 65536 leaves the caller a null
  // pointer.
  if (Port < 0 || Port > CLumivaneServer::kHighestPort) return ReportObjectError(LUMIVANE_ERR_PORT_RANGE);
  const LVHostID hostId("", com::ToUtf8(IP), std::to_string(Port));
  com::Instance<CLumivaneServer>* server = nullptr;
  HRESULT hr = com::Instance<CLumivaneServer>::Create(&server);
  if (FAILED(hr)) return hr;
  server->AddRef();
  // The server's entry first, so that the object lets go of it whichever way it ends.
  ServerStorage::Instance().AddServer(hostId);
  server->SetCreatedFor(IP, Port, hostId);
  hr = server->QueryInterface(IID_ILumivaneServer, reinterpret_cast<void**>(retVal));
  // Balances the AddRef above. After a failed QueryInterface no other reference is left, and
  // FinalRelease gives the table entry back.
  server->Release();
  if (FAILED(hr)) return hr;
  LogManager::Instance().LogInfo("Added host to ServerStorage %s", hostId.GetLogKey().c_str());
  return S_OK;
}

HRESULT CLumivaneX::LogEnable(BSTR logName, BSTR logPath, VARIANT_BOOL append) {
  LogEnterLeave trace("CLumivaneX::LogEnable");
  return EnableLog(logName, logPath, append, LogManager::kDefaultLevel);
}

HRESULT CLumivaneX::LogEnableEx(BSTR logName, BSTR logPath, VARIANT_BOOL append, LONG logLevel) {
  // The log is still off when this trace starts, so a first enabling at level 3 records only the
  // leaving line.
  LogEnterLeave trace("CLumivaneX::LogEnableEx");
  return EnableLog(logName, logPath, append, logLevel);
}

HRESULT CLumivaneX::EnableLog(BSTR logName, BSTR logPath, VARIANT_BOOL append, LONG logLevel) {
  ClearObjectError();
  // A null BSTR has length 0 too. The default folder that LogManager uses for an empty path is
  // therefore not reached from here.
  if (SysStringLen(logName) == 0 || SysStringLen(logPath) == 0) return S_FALSE;
  LogManager& log = LogManager::Instance();
  log.Enable(com::ToUtf8(logName), com::ToUtf8(logPath), append != 0, logLevel);
  if (log.IsEnabled()) return S_OK;
  // The thread's last error is read first, before another system call can replace it.
  SetErrorText(GetSystemErrorText(os::ThreadError()));
  return ReportObjectError(LUMIVANE_ERR_ERROR);
}

HRESULT CLumivaneX::GetVersion(BYTE* majorVersion, BYTE* minorVersion, BYTE* releaseNumber, LONG* buildNumber) {
  for (const void* out : {static_cast<const void*>(majorVersion), static_cast<const void*>(minorVersion),
                          static_cast<const void*>(releaseNumber), static_cast<const void*>(buildNumber)}) {
    if (!IsWritable(out)) return E_POINTER;
  }
  *majorVersion = kModuleVersion.major;
  *minorVersion = kModuleVersion.minor;
  *releaseNumber = kModuleVersion.release;
  *buildNumber = kModuleVersion.build;
  return S_OK;
}

// With 1, 0, 0 and build 290 (0x122) the value is 0x0000012200000001.
HRESULT CLumivaneX::GetVersionEx(ULONGLONG* version) {
  if (!IsWritable(version)) return E_POINTER;
  *version = static_cast<ULONGLONG>(kModuleVersion.major) | static_cast<ULONGLONG>(kModuleVersion.minor) << 8 |
             static_cast<ULONGLONG>(kModuleVersion.release) << 16 |
             static_cast<ULONGLONG>(static_cast<std::uint32_t>(kModuleVersion.build)) << 32;
  return S_OK;
}

}  // namespace lumivanex
