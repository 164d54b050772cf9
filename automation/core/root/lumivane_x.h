// CLumivaneX, the root object: the one instance per process (the singleton class object of the
// module) that a script or the CIM provider creates first. It makes server objects for an
// address and a port, entering each server in the process-wide server table, switches the
// library log on and reports the library's version. Apartment-threaded; no lock of its own.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "platform/com/object.h"

namespace lumivanex {

class CLumivaneX : public com::ObjectRoot,
                   public com::DispatchImpl<ILumivaneX>,
                   public com::SupportErrorInfoImpl<ILumivaneX>,
                   public ObjectError {
 public:
  using Interfaces = com::InterfaceList<ILumivaneX, ISupportErrorInfo>;

  CLumivaneX() : ObjectError(CLSID_LumivaneX) {}
  // Switches the library log off (its closing line is the library's last) and resets it.
  void FinalRelease();

  // A new server object for `IP` (unchecked, possibly empty) and `Port`; code 2 for a port
  // outside 0 to 65535. Every call gives a new object; the server table counts them per server.
  HRESULT CreateServer(BSTR IP, LONG Port, ILumivaneServer** retVal) override;
  // Switches the library log on at level 1 (LogEnableEx: at `logLevel`): S_FALSE for an empty
  // name or folder; while it is on, nothing changes and the answer is S_OK; code 5 with the
  // system's text when the file cannot be opened.
  HRESULT LogEnable(BSTR logName, BSTR logPath, VARIANT_BOOL append) override;
  HRESULT LogEnableEx(BSTR logName, BSTR logPath, VARIANT_BOOL append, LONG logLevel) override;

  // 1, 0, 0 and 290; E_POINTER at the first pointer that is null, before anything is written.
  HRESULT GetVersion(BYTE* majorVersion, BYTE* minorVersion, BYTE* releaseNumber, LONG* buildNumber) override;
  // From the lowest byte up: major, minor, release, 0, then the build as 32 bits.
  HRESULT GetVersionEx(ULONGLONG* version) override;

 private:
  HRESULT EnableLog(BSTR logName, BSTR logPath, VARIANT_BOOL append, LONG logLevel);
};

}  // namespace lumivanex
