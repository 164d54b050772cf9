/*
 * Installs a failure's description and source as COM error information; the HRESULT is computed
 * first, so trouble with the texts cannot change it.
 */
#include "automation/core/errors/report_com_error.h"

#include <new>
#include <string>

#include "automation/core/errors/result_codes.h"
#include "platform/com/error_info.h"
#include "platform/com/progid.h"
#include "platform/com/task_memory.h"

namespace lumivanex {

HRESULT ReportComError(BSTR text, LONG code, REFCLSID clsid, REFIID iid) {
  const HRESULT hr = ResultFromCode(code);
  try {
    // SysStringLen gives 0 for null, so null needs no separate test.
    const std::string description = SysStringLen(text) > 0 ? com::ToUtf8(text) : std::string(ResultCodeUtf8(code));
    std::u16string source;
    LPOLESTR progid = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progid)) && progid) {
      source = progid;
      CoTaskMemFree(progid);
    }
    com::ReportError(hr, description, iid, source);
  } catch (const std::bad_alloc&) {
    // No memory for the texts: the failure goes back without error information.
  }
  // Outside the try block, so the text is also freed after std::bad_alloc.
  SysFreeString(text);
  return hr;
}

}  // namespace lumivanex
