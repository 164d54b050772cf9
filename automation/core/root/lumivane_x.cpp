#include "automation/core/root/lumivane_x.h"

#include "automation/core/module_version.h"

namespace lumivanex {

HRESULT CLumivaneX::CreateServer(BSTR, LONG, ILumivaneServer** retVal) {
  if (retVal) *retVal = nullptr;
  return E_NOTIMPL;
}

HRESULT CLumivaneX::LogEnable(BSTR, BSTR, VARIANT_BOOL) { return E_NOTIMPL; }

HRESULT CLumivaneX::LogEnableEx(BSTR, BSTR, VARIANT_BOOL, LONG) { return E_NOTIMPL; }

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

HRESULT CLumivaneX::GetVersionEx(ULONGLONG* version) {
  if (!IsWritable(version)) return E_POINTER;
  *version = static_cast<ULONGLONG>(kModuleVersion.major) | static_cast<ULONGLONG>(kModuleVersion.minor) << 8 |
             static_cast<ULONGLONG>(kModuleVersion.release) << 16 |
             static_cast<ULONGLONG>(static_cast<std::uint32_t>(kModuleVersion.build)) << 32;
  return S_OK;
}

}  // namespace lumivanex
