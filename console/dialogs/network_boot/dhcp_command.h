#pragma once

// One change of a server's DHCP configuration: a command name, its kind, the element of the
// document it creates, edits or removes, and its extra parameters. A caller runs Prepare,
// Execute and ProcessResult in that order; ProcessResult applies an accepted change to the
// document in memory (an Edit copies the edited copy's attributes back, a Remove takes the
// element out), so the views show it without a reload, and shows a failure. Reset takes back the
// element an unsucceeded Create appended; the destructor runs it.
//
// The steps return the status, a Windows error code (0: none). Made by
// DhcpConfiguration::CreateCommand and held by the view that starts the change; UI thread.

#include <cstdint>
#include <map>
#include <string>

#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/xml/element.h"
#include "platform/os/error.h"

class CLVResponse;

class CDhcpCommand {
 public:
  CDhcpCommand() = default;
  CDhcpCommand(const CDhcpCommand&) = delete;
  CDhcpCommand& operator=(const CDhcpCommand&) = delete;
  virtual ~CDhcpCommand();

  // 87 without a name or owner, 14 when the edited copy cannot be made; else Reset, then the
  // command works on `element` (on a copy of its attributes for Edit) with status 0.
  os::ErrorCode Init(DhcpCommandKind kind, const char* name, DhcpConfiguration* owner, const xml::XmlElement& element);
  // The element the dialogs read and write: the edited copy for Edit, the element otherwise.
  xml::XmlElement GetElement() const;
  DhcpCommandKind GetKind() const { return kind_; }
  DhcpConfiguration* GetOwner() const { return owner_; }
  // Stores an extra parameter; a second one of the same name replaces the value.
  void SetParam(const std::string& name, const std::string& value) { params_[name] = value; }
  const std::map<std::string, std::string>& GetParams() const { return params_; }

  // Returns 0. A valid command that has not succeeded takes back its Create's element, then
  // forgets its name, owner, reply, elements and parameters.
  virtual os::ErrorCode Reset();
  // 0 and a fresh reply when valid, else 5023.
  virtual os::ErrorCode Prepare();
  // Sends the command (its parameters in name order, then the element's attributes): the
  // owner's SendCommand status, 5023 when not valid (nothing sent).
  virtual os::ErrorCode Execute();
  // Judges the last step: a failed step is shown under "Unable to execute DHCP Configuration
  // Command" and kept; an accepted reply is applied to the document (13 when that fails); a
  // refused one is shown under "Command failed" with its `context` text and its code returned.
  virtual os::ErrorCode ProcessResult();
  virtual bool IsValid() const;
  // Sent at least once, the last time through to the server, and answered OK.
  virtual bool IsSucceeded() const;

 private:
  os::ErrorCode ApplyToDocument();

  os::ErrorCode status_ = 0;
  int executions_ = 0;
  const char* name_ = nullptr;
  DhcpCommandKind kind_ = DhcpCommandKind::kNone;
  DhcpConfiguration* owner_ = nullptr;
  xml::XmlElement element_;
  xml::XmlElement editCopy_;
  std::map<std::string, std::string> params_;
  SharedPtr<CLVResponse> reply_;
};
