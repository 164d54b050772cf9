#pragma once

#include <string>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/wizards/controls/file_selector_path.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/ziz_text.h"

class Expression;
class FilterDescription;
struct LoginCredentials;
namespace ui {
class ComboBox;
}

// The control of "fileSelector": a path box with a browse button ("...") for a file on the
// storage server in the server's own path form, or a file of this machine with the local
// dialog. The path is the value; its parts (alias, folders, name, extension) and, when asked,
// the file's size on the server go into the parameters the description names. The server is the
// wizard's own, another host named and authenticated by parameters ("host"), or a mirror
// partner reached with a one-time login that the first one issues ("oneTimeAuthParams"). Only
// the names of the parameters that carry passwords and secrets are held; the server work blocks
// the user-interface thread, which is the only thread of the control.
class WizardControlFileSelector : public WizardPageControl {
 public:
  static constexpr uint16_t kPathBaseId = 3162;
  static constexpr int kLastPathId = 3171;
  static constexpr uint16_t kBrowseBaseId = 3081;
  static constexpr int kLastBrowseId = 3100;
  // The page's "UpdateData" notification.
  static constexpr int kUpdateDataEvent = 8;
  // The plug-in the size query is addressed to.
  static constexpr char kSizePlugin[] = "FileBrowser";
  static constexpr char kLocalFilter[] = "Windows Intsaller Packages (*.msi)|*.msi||";

  // The partner of a mirrored device reached with a one-time login: the parameters with its
  // device id and target name, and those of its host and port.
  struct OneTimeAuthParameterNames {
    std::string deviceID;
    std::string partnerTargetName;
    OperationRemoteHostParameters host;
  };

  WizardControlFileSelector();
  ~WizardControlFileSelector() override;
  WizardControlFileSelector& operator=(const WizardControlFileSelector&) = delete;

  // The base reading, then the attributes, "rootPath", "host", "oneTimeAuthParams", "filter".
  bool Load(const xml::XmlElement& element) override;
  // Makes sure `element` has a "fileSelector" child.
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlFileSelector(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  // "UpdateData": the parts (and size) of the value go to their parameters.
  bool HandleEvent(int code) override;
  void SetVisible(bool show) override;
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  void SelectText(bool selectAll) override;
  // The text, its extension replaced when the description asks, becomes the value.
  void SetValue(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  bool IsValueChanged() const override { return true; }
  // A change of the typed path asks for its size again before the value is read.
  bool CheckChange(int code) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  // The click of the browse button browses; a browse that ran raises the value change.
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override;
  void ApplyAutoValue() override;
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  // Reads the path box, learns the size when asked, and exports the path's parts.
  void StoreWindowValue() override;
  void ShowValue() override;
  // The path with its root alias replaced by the description's root path.
  std::string GetRealPath(const std::string& path) const;

  // Server access (wizard_control_file_selector_server.cpp).
  // The decimal size in bytes of `path` on the selector's server ("0" when it cannot be learnt;
  // empty for an empty path and when the partner's one-time login was refused).
  std::string GetFileSize(const std::string& path);
  // Opens the server's file browser; false when it could not be opened.
  bool BrowseServer();

  const SelectedFileParts& GetParts() const { return parts_; }
  const FilterDescription* GetFilter() const { return filter_.Get(); }
  ui::Window* GetPathWindow() const { return GetControlWindow(); }
  ui::Window* GetBrowseButton() const { return browseButton_; }

 protected:
  WizardControlFileSelector(const WizardControlFileSelector& other);

 private:
  bool Browse();
  bool BrowseLocal();
  void ExportPathParts();
  void QuerySize(const std::string& path);
  void AddToHistory(const std::string& text) const;
  std::string PathBoxText() const;
  // The browser's credentials from a host part (a copy the dialog keeps).
  SharedPtr<LoginCredentials> CredentialsOf(const OperationRemoteHostParameters& host) const;
  // The one-time login to the partner that `issuer` gives on `channel` (0: its main connection);
  // false when it was refused.
  bool RequestPartnerLogin(const HostID& issuer, unsigned channel, HostID& partner,
                           std::string& login, std::string& password) const;
  // The size of `path` on `server` over `channel`, "0" unless the query succeeded.
  static std::string QueryVorlansetSize(const HostID& server, unsigned channel, const std::string& path);
  // The size on the partner, logged in with the one-time login that `issuer` gives.
  std::string PartnerFileSize(const HostID& issuer, unsigned channel, const std::string& path) const;

  ZIZText value_;
  ZIZText defaultValue_;
  int browseButtonId_ = 0;
  ui::Window* browseButton_ = nullptr;
  ui::ComboBox* combo_ = nullptr;
  std::string rootPath_;
  SharedPtr<Expression> aliasExpression_;
  SharedPtr<Expression> pluginExpression_;
  std::string aliasText_;
  std::string pluginText_;
  int viewMode_ = 2;
  bool remoteHost_ = false;
  bool oneTimeAuth_ = false;
  OneTimeAuthParameterNames partnerNames_;
  OperationRemoteHostParameters remoteNames_;
  std::string sizeParameter_;
  std::string extensionParameter_;
  std::string realPathParameter_;
  std::string pathParameter_;
  std::string fileNameParameter_;
  std::string okCaptionKey_;
  std::string aliasParameter_;
  std::string replacementExtension_;
  SelectedFileParts parts_;
  bool customBrowser_ = true;
  SharedPtr<FilterDescription> filter_;
};
