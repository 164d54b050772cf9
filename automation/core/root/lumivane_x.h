// CLumivaneX, the root object: the one instance per process (the singleton class object of the
// module) that a script or the CIM provider creates first. Here it reports the library's version;
// making server objects and switching the library log on come with the server object and the log.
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

  // Not built yet: E_NOTIMPL, without error information.
  HRESULT CreateServer(BSTR IP, LONG Port, ILumivaneServer** retVal) override;
  HRESULT LogEnable(BSTR logName, BSTR logPath, VARIANT_BOOL append) override;
  HRESULT LogEnableEx(BSTR logName, BSTR logPath, VARIANT_BOOL append, LONG logLevel) override;

  // 1, 0, 0 and 290; E_POINTER at the first pointer that is null, before anything is written.
  HRESULT GetVersion(BYTE* majorVersion, BYTE* minorVersion, BYTE* releaseNumber, LONG* buildNumber) override;
  // From the lowest byte up: major, minor, release, 0, then the build as 32 bits.
  HRESULT GetVersionEx(ULONGLONG* version) override;
};

}  // namespace lumivanex
