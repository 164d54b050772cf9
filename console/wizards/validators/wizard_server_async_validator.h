#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/validators/wizard_server_validator.h"

// `serverAsyncValidator`: the page may be left once a server-side operation that it starts has
// finished. The start command (the server operation's name, "pluginname" and its parameters; a
// missing "DeviceName" is made up as the plug-in name and the next free number) and the
// watcher's status command (child "asyncWatcher") run as one task session behind the task
// manager's progress dialog: the status is polled every "refreshTimeOut" seconds (15 without
// the attribute, never more often than once a second) until it is the complete value (the page
// passes) or the error value, a failed reply or a lost connection ends it (refused with the
// error message and the last reply's description). Cancel in the dialog ends the polling and
// refuses the page; a failed start is never followed by a poll; while another session runs the
// page is refused at once. A described host is reached on a channel of its own, logged off on
// every path. User-interface thread; the commands run on the session's worker.
class WizardServerAsyncValidator : public WizardServerValidator {
 public:
  static constexpr int32_t kDefaultRefreshSeconds = 15;
  static constexpr int32_t kShortestPollMs = 1000;
  static std::string GetElementName() { return "serverAsyncValidator"; }
  static std::string GetWatcherElementName() { return "asyncWatcher"; }

  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

  // The poll interval in milliseconds.
  int32_t GetRefreshTimeout() const { return refreshTimeoutMs_; }

 private:
  // The start command's XML text; false (texts set) when a device name cannot be made.
  bool BuildStartCommand(WizardExecutionContext& context, const HostID& server, unsigned channel,
                         std::string& command, std::string& message, std::string& details) const;

  std::string watchOperation_;
  std::string statusField_;
  std::string completeValue_;
  std::string errorValue_;
  std::string progressField_;
  std::string descriptionKey_;
  int32_t refreshTimeoutMs_ = kDefaultRefreshSeconds * 1000;
};
