#pragma once

#include <string>

#include "console/wizards/validators/wizard_server_validator.h"

// `storagePoolValidator`: the server (the context's "HostID", or the described host logged in
// on a channel of its own) must have a default storage pool folder that it can list; the folder
// (with a final backslash) goes into "keepResultInParam". Without one the page shows the
// validator's question instead of a plain error: set the server's suggestion, choose a folder
// in the server's browser, or cancel. A question closed without a button counts as Cancel.
// User-interface thread; the option is read behind the console's wait dialog.
class WizardStoragePoolValidator : public WizardServerValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  void ShowMessageBox(IWizardExecutionController* controller) override;
  // True unless the last failure was a plain error (a refused login, a lost connection, a
  // refused option request).
  bool HasMessageBox() const override { return !plainError_; }
  bool IsContinueAllowed() const override { return allowContinue_; }
  // Asks the user until a path is chosen (true, `chosen` set and made the server's default) or
  // the question is cancelled or closed (false). `defaultPath` is the server's suggestion in
  // the browser's form, or empty.
  bool AskForPoolPath(const HostID& server, const std::string& defaultPath, std::string& chosen,
                      unsigned channel);

 private:
  // The server the commands go to and their channel, held by `holder`; false when the login
  // to the described host failed.
  bool Reach(WizardExecutionContext& context, LumivaneFacade::SocketServiceHandleHolder& holder,
             HostID& server, unsigned& channel);
  void SetServerDefault(const HostID& server, const std::string& path);

  SharedPtr<OperationRemoteHostParameters> host_;
  std::string resultParameter_;
  std::string defaultValue_;
  bool plainError_ = false;
  bool allowContinue_ = true;
};

// `serverHAAutoConfValidator`: the host the operation's "host" part describes must take a
// login on a channel of its own (logged off again); without a described host it passes. Its
// message box is never shown. User-interface thread.
class WizardServerHAAutoConfValidator : public WizardServerValidator {
 public:
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool HasMessageBox() const override { return false; }
};
