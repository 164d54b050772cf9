// The error state that every automation object keeps, and the failure recipes that its methods
// share. An automation class derives from ObjectError (constructed with its coclass's CLSID) and
// reports every failure through these steps, so that a script always sees the code's text, a line
// feed and the detail, with the class's ProgID as the source.
#pragma once

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"

class CLVResponse;
class HostID;
class LVCommandBuilder;

namespace lumivanex {

class ObjectError {
 public:
  // The step at the start of most methods: errorCode := 0, errorText := "".
  void ClearObjectError();
  // The failure step: errorCode := code, errorText := the code's text, "\n", errorText; then
  // ReportComError with a copy of errorText, the class's CLSID and GUID_NULL. Returns 0x80040000
  // OR code.
  HRESULT ReportObjectError(LONG code);

  // The detail of the failure about to be reported (plain text, never a format).
  void SetErrorText(std::string_view detail);

  // Recipes (see each object's methods for which one, with which code and detail):
  // an out-pointer that is null: E_POINTER, error state unchanged, no error information.
  static bool IsWritable(const void* out) { return out != nullptr; }
  // the methods that test for null first: errorText := "% Null pointer passed"; E_POINTER.
  HRESULT NullPointerPassed();
  // a sub-object that could not be made: errorText := "Error creation Object <class>"; `hr`.
  HRESULT CreationFailed(HRESULT hr, const char* class_name);
  // a sub-object without the interface asked for: errorText := "Error query Interface <name>"; `hr`.
  HRESULT QueryFailed(HRESULT hr, const char* interface_name);
  // the object's model record is missing: code 12 with the current errorText.
  HRESULT RecordMissing();
  // the command could not be sent or no reply came: errorText := "Connection lost"; code 5.
  HRESULT ConnectionLost();
  // Sends `command` to `host` on its main connection into `reply`, then clears the error state:
  // S_OK when a reply came, else the NotSent failure (a value that cannot stand in the line is
  // code 6 before anything is sent).
  HRESULT SendCommandTo(const HostID& host, const LVCommandBuilder& command, CLVResponse& reply);
  // a command the client did not send or got no reply to (`sent` the facade's result): a value
  // that could not stand in the line gives code 6 with the client's reason, anything else
  // ConnectionLost.
  HRESULT NotSent(int sent, const CLVResponse& reply);
  // the server refused the command: errorText := "<status> <description>. <extended
  // description>", logged as an error line; code 5.
  HRESULT ServerRefused(const CLVResponse& reply);
  // an exception that left a member (the generated guards call this, and so do the methods that
  // catch one while building an enumerator): errorText := its text; code 5.
  HRESULT ReportException(std::string_view what);

  LONG error_code() const { return error_code_; }
  const com::Bstr& error_text() const { return error_text_; }

 protected:
  explicit ObjectError(const CLSID& clsid) : clsid_(clsid) {}
  ~ObjectError() = default;

 private:
  CLSID clsid_;
  LONG error_code_ = 0;
  com::Bstr error_text_;  // null until the first clear or report
};

}  // namespace lumivanex
