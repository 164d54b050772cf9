#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/operations/wizard_execution_context.h"
#include "foundation/collections/parameters_list.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Connection;
class Device;
class LumivaneProductInfo;
class WizardContextParameter;

// The store of one running wizard's values and the services around them. Values travel by
// parameter name: a non-empty value of an actual wizard control (a generic parameter) wins
// over a user-defined value of the same name, which wins over the device's. Generic and
// user-defined names are matched exactly, page names without regard to case.
//
// Owned by its wizard sheet (constructed and destroyed with it); the plug-in, the current page
// and the sheet it points at are not owned. Used on the user-interface thread only; no locks.
// Trace lines go to the console log only while its extended trace is on, and never carry a
// secret: a parameter whose name contains "password" or "secret" (any case), and such elements
// inside "GEN_PARAMS_XML", show "***", in trace lines and in Dump alike.
class WizardExecutionContext : public IWizardExecutionContext {
 public:
  using GenericParameters = ParametersList<SharedPtr<WizardContextParameter>>;
  static constexpr char kGenParamsXml[] = "GEN_PARAMS_XML";
  static constexpr char kRunWizardName[] = "RunWizardName";
  static constexpr char kRunCommandName[] = "RunCommandName";
  static constexpr char kHostId[] = "HostID";

  WizardExecutionContext();
  ~WizardExecutionContext() override;
  WizardExecutionContext(const WizardExecutionContext&) = delete;
  WizardExecutionContext& operator=(const WizardExecutionContext&) = delete;

  std::string GetParameterValue(const std::string& name) const override;
  void GetParameterAt(int index, std::string& name, std::string& value) const override;
  std::string GetParameterName(int index) const override;
  int GetParametersCount() const override;
  // A generic parameter's control takes the value; else a parameter the device has is set;
  // else the user-defined parameter, created at the end of the order when new.
  void SetParameterValue(const std::string& name, const std::string& value) override;
  // As SetParameterValue, with the value a secret wherever it shows: "***" in trace lines and
  // the dump, under this name and any other that holds it.
  void SetSecretParameterValue(const std::string& name, const std::string& value);
  // The plug-in's texts when a plug-in is set (and gives some), else the console's.
  const ILanguageDataProvider* GetLanguageDataProvider() const override;

  std::string GetGenParamsXml() const override;
  std::string GetGenericParameterValue(const std::string& name) const override;
  std::string GetGenericParameterCaption(const std::string& name) const override;
  void GetGenericParameterInfo(int index, std::string& caption, std::string& value,
                               std::string& displayText) const override;
  std::string GetGenericParameterGroup(int index) const override;
  int GetGenericParametersCount() const override { return generic_.GetCount(); }
  std::string GetGenericParameterName(int index) const override;
  IPlugin* GetPlugin() const override { return plugin_; }
  bool IsGenericParameterActualAt(int index) const override;
  bool IsGenericParameterActual(const std::string& name) const override;
  bool IsGenericParameterNotLocalAt(int index) const override;
  bool HasParameter(const std::string& name) const override;
  bool HasGenericParameter(const std::string& name) const override {
    return generic_.Contains(name);
  }
  std::string GetRunWizardName() const override;
  // Replaces an earlier record of the name (in any case).
  void SetPageVisible(const std::string& pageName, bool visible) override;
  bool IsPageVisible(const std::string& pageName) const override;
  int GetPageTemplateId() const override { return pageTemplateId_; }
  IWizardPage* GetCurrentPage() const override { return currentPage_; }
  void SetCurrentPage(IWizardPage* page) override { currentPage_ = page; }
  WizardFormTemplate* GetWizard() const override { return wizard_; }
  void Dump(std::string& text) const override;

  // The server: the saved connection's, else one made of "hostName" and "port".
  virtual HostID GetHostID() const;

  // The generic parameters as the sheet registers and removes them while pages come and go.
  GenericParameters& GetGenericParameters() { return generic_; }
  const GenericParameters& GetGenericParameters() const { return generic_; }
  // The generic parameter of that name; null when there is none.
  SharedPtr<WizardContextParameter> GetGenericParameter(const std::string& name) const;
  // True for a parameter no control is bound to, else whether its control is enabled.
  bool IsParameterEnabled(const std::string& name) const;

  // Clears the connection, looks the server up among the saved connections and sets
  // "CurrentHostName", "CurrentHostIP", "CurrentHostPort" and "HostID" (all empty for an empty
  // server).
  void SetHost(const HostID& host);
  // With `copyParameters`, every parameter of the device goes through SetParameterValue.
  void SetDevice(const SharedPtr<Device>& device, bool copyParameters);
  const SharedPtr<Device>& GetDevice() const { return device_; }
  const SharedPtr<Connection>& GetConnection() const { return connection_; }
  void SetProductInfo(const SharedPtr<LumivaneProductInfo>& info);
  const SharedPtr<LumivaneProductInfo>& GetProductInfo() const { return productInfo_; }
  void SetPlugin(IPlugin* plugin) { plugin_ = plugin; }
  void SetWizard(WizardFormTemplate* wizard) { wizard_ = wizard; }
  void SetInitialParameters(const std::map<std::string, std::string>& parameters) {
    initialParameters_ = parameters;
  }
  void ApplyInitialParameters();
  void SetRunWizardName(const std::string& name);
  void SetRunCommandName(const std::string& name);
  std::string GetRunCommandName() const;
  // Drops the generic parameters and the page records and empties the wizard's and device's
  // own user-defined names; the other user-defined parameters stay.
  void ResetParameters();
  void SetPageTemplateId(int id) { pageTemplateId_ = id; }
  void SetResultText(const std::string& text) { resultText_ = text; }
  const std::string& GetResultText() const { return resultText_; }

  // Values that coded wizards hand from their start to their pages.
  using WizardObject = std::shared_ptr<void>;
  void SetPoolWizardObject(WizardObject object) { poolWizardObject_ = std::move(object); }
  const WizardObject& GetPoolWizardObject() const { return poolWizardObject_; }
  void SetBackupWizardObject(WizardObject object) { backupWizardObject_ = std::move(object); }
  const WizardObject& GetBackupWizardObject() const { return backupWizardObject_; }
  void SetEsxWizardObject(WizardObject object) { esxWizardObject_ = std::move(object); }
  const WizardObject& GetEsxWizardObject() const { return esxWizardObject_; }
  void SetTargetWizardObject(WizardObject object) { targetWizardObject_ = std::move(object); }
  const WizardObject& GetTargetWizardObject() const { return targetWizardObject_; }

 private:
  std::string UserValue(const std::string& name) const { return user_.GetValue(name); }
  void Trace(const char* format, const std::string& name, const std::string& value,
             const char* source) const;
  // Remembers the value of a parameter whose name is secret's, so that the value copied under
  // another name (an operation may copy it anywhere) is still shown as "***".
  void NoteSecretValue(const std::string& name, const std::string& value) const;
  std::string Shown(const std::string& name, const std::string& value) const;

  SharedPtr<Connection> connection_;
  SharedPtr<LumivaneProductInfo> productInfo_;
  WizardObject poolWizardObject_;
  WizardObject backupWizardObject_;
  WizardObject esxWizardObject_;
  ParametersList<std::string> user_;
  mutable std::set<std::string> secretValues_;
  IPlugin* plugin_ = nullptr;
  IWizardPage* currentPage_ = nullptr;
  WizardFormTemplate* wizard_ = nullptr;
  SharedPtr<Device> device_;
  WizardObject targetWizardObject_;
  std::string resultText_;
  GenericParameters generic_;
  std::map<std::string, std::string> initialParameters_;
  std::vector<std::pair<std::string, bool>> pageVisibility_;
  int pageTemplateId_ = kDefaultPageTemplateId;
};

// The value as a log line or dump may show it: "***" for a parameter whose name contains
// "password" or "secret" (any case); for "GEN_PARAMS_XML" the document with such elements'
// texts replaced by "***" (a text that does not parse shows "***" whole).
std::string ShownParameterValue(const std::string& name, const std::string& value);
