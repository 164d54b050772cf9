/*
 * Keeps an object's last error code and text and turns failures into HRESULTs. Most recipes first
 * set a detail and then call ReportObjectError, which puts the code's text before it and installs
 * COM error information. CreationFailed, QueryFailed and NullPointerPassed set only the text and
 * return their HRESULT.
 */
#include "automation/core/errors/object_error.h"

#include <new>
#include <string>

#include "automation/core/errors/format_bstr.h"
#include "automation/core/errors/reply_detail.h"
#include "automation/core/errors/report_com_error.h"
#include "automation/core/errors/result_codes.h"
#include "automation/core/log/library_log.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"
#include "platform/com/hresult.h"

namespace lumivanex {

namespace {
constexpr LONG kErrorCode = 5;           // LUMIVANE_ERR_ERROR
constexpr LONG kDeviceNotFoundCode = 12;  // LUMIVANE_ERR_DEVICE_NOT_FOUND
constexpr LONG kBadParametersCode = 6;    // LUMIVANE_ERR_BAD_PARAMETERS
}  // namespace

void ObjectError::ClearObjectError() {
  error_code_ = 0;
  // Leaves an empty text, not the null one of a fresh object.
  error_text_ = com::Bstr(std::u16string_view());
}

void ObjectError::SetErrorText(std::string_view detail) { error_text_ = com::Bstr(detail); }

// The detail must be set before this call, since the code's text goes in front of whatever
// error_text_ holds. Reporting twice without a new detail or a clear therefore stacks the texts.
HRESULT ObjectError::ReportObjectError(LONG code) {
  error_code_ = code;
  try {
    std::u16string text(com::Bstr(std::string_view(ResultCodeUtf8(code))).view());
    text += u'\n';
    text += error_text_.view();
    error_text_ = com::Bstr(std::u16string_view(text));
    // ReportComError frees the BSTR it receives, so it gets a copy and error_text_ stays valid.
    return ReportComError(error_text_.Copy(), code, clsid_, GUID_NULL);
  } catch (const std::bad_alloc&) {
    return ResultFromCode(code);  // the code still reaches the caller, without error information
  }
}

HRESULT ObjectError::NullPointerPassed() {
  SetErrorText("% Null pointer passed");
  return E_POINTER;
}

HRESULT ObjectError::CreationFailed(HRESULT hr, const char* class_name) {
  // FormatBSTR hands over ownership, so the result is adopted and not copied.
  error_text_ = com::Bstr::Adopt(FormatBSTR("Error creation Object %s", class_name));
  return hr;
}

HRESULT ObjectError::QueryFailed(HRESULT hr, const char* interface_name) {
  error_text_ = com::Bstr::Adopt(FormatBSTR("Error query Interface %s", interface_name));
  return hr;
}

HRESULT ObjectError::RecordMissing() { return ReportObjectError(kDeviceNotFoundCode); }

HRESULT ObjectError::ConnectionLost() {
  SetErrorText("Connection lost");
  return ReportObjectError(kErrorCode);
}

HRESULT ObjectError::SendCommandTo(const HostID& host, const LVCommandBuilder& command, CLVResponse& reply) {
  std::string text;
  try {
    text = command.GetXml();
  } catch (const CommandRefused& refused) {
    SetErrorText(refused.what());
    return ReportObjectError(kBadParametersCode);
  }
  const int sent = LumivaneFacade::SendCommand(host, &reply, text);
  // Clearing after the send leaves code 0 and an empty text when a reply came; otherwise NotSent
  // sets its own detail next.
  ClearObjectError();
  return sent == LumivaneFacade::kResponseOk ? S_OK : NotSent(sent, reply);
}

HRESULT ObjectError::NotSent(int sent, const CLVResponse& reply) {
  // Only a refused command has its reason in the reply's description.
  if (sent != LumivaneFacade::kResponseRefused) return ConnectionLost();
  SetErrorText(reply.GetDescription());
  return ReportObjectError(kBadParametersCode);
}

HRESULT ObjectError::ServerRefused(const CLVResponse& reply) {
  const std::string detail = ReplyDetail(reply);
  // The log gets the bare detail, because the code's text is added only in ReportObjectError.
  LogManager::Instance().LogError(0, "%s", detail.c_str());
  SetErrorText(detail);
  return ReportObjectError(kErrorCode);
}

HRESULT ObjectError::ReportException(std::string_view what) {
  SetErrorText(what);
  return ReportObjectError(kErrorCode);
}

}  // namespace lumivanex
