#pragma once

#include <string>

#include "console/wizards/validators/wizard_server_validator.h"

class Expression;

// What the file checks share: the path in "validateParamName", and the server they ask (the
// wizard's, or the described host on a logged-in channel of its own, logged off afterwards).
class WizardServerPathValidator : public WizardServerValidator {
 protected:
  // Clears the texts and reaches the check's server. Null when the check passes without asking
  // (no context, no validated parameter) or, with `failed` set, when the described host refused
  // the login: then its reply's status texts are the message and the details.
  WizardExecutionContext* Begin(IWizardPage* page, IWizardExecutionServices* services,
                                std::string& message, std::string& details,
                                LumivaneFacade::SocketServiceHandleHolder& holder, HostID& server,
                                unsigned& channel, bool& failed);
};

// `serverFileValidator`: the file or folder that the parameter "validateParamName" names on the
// storage server must exist ("shouldExist" true), must not exist ("shouldExist" false), or, for
// an image ("compareSize"), have the expected size in the unit of "compareSizeType" ("gb",
// "kb", "byte", anything else MB; whole-number division). It asks the server's image-folder
// browser ("CheckExists", "getVorlansetSize") on the wizard's server or on a logged-in channel
// of the described host, and refuses with the server's status text as details. Its message box
// is shown only after an existence check that reached the server. User-interface thread.
class WizardServerFileValidator : public WizardServerPathValidator {
 public:
  enum Mode { kNoRule = 0, kMustExist = 1, kMustNotExist = 2, kCompareSize = 3 };
  enum Unit { kMegabytes = 0, kKilobytes = 1, kBytes = 2, kGigabytes = 3 };

  WizardServerFileValidator();
  ~WizardServerFileValidator() override;
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool HasMessageBox() const override;

  int GetMode() const { return mode_; }
  int GetUnit() const { return unit_; }
  bool IsFolderValidator() const { return isFolder_; }

 private:
  bool CheckExistence(WizardExecutionContext& context, const HostID& server, unsigned channel,
                      const std::string& path, std::string& message, std::string& details);
  bool CompareSize(WizardExecutionContext& context, const HostID& server, unsigned channel,
                   const std::string& path, std::string& message);
  // The expression's value, else the error message, else the message of `fallbackKey`
  // formatted with the server's display text (empty key: nothing more).
  std::string ChainedMessage(WizardExecutionContext& context, const std::string& fallbackKey,
                             const HostID& server) const;

  int mode_ = kNoRule;
  bool isFolder_ = false;
  int unit_ = kMegabytes;
  SharedPtr<Expression> expectedSize_;
  bool noMessageBox_ = true;
};

// `serverFreeSpaceValidator`: the folder of the path that "validateParamName" names must have
// at least the bytes of the "param1" expression free on the server ("GetFreeSpace" through the
// image-folder browser, asked for "My Computer\" and the path's folders). A reply the server
// cannot give (no reply, not succeeded, no figure) passes, logged; a figure that holds "Failed"
// refuses with that text. User-interface thread.
class WizardServerFreeSpaceValidator : public WizardServerPathValidator {
 public:
  WizardServerFreeSpaceValidator();
  ~WizardServerFreeSpaceValidator() override;
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

  // The folder asked for: "My Computer\" and every component of `path` split at "\" but the
  // first and the last, each followed by "\".
  static std::string FolderOf(const std::string& path);

 private:
  SharedPtr<Expression> requiredSize_;
};
