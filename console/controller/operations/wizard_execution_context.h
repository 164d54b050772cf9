#pragma once

#include <string>

class HostID;
class ILanguageDataProvider;
class IPlugin;
class IWizardPage;
class WizardFormTemplate;

// The execution context as console operations see it: named text parameters walked in one
// order, set by name, and the texts to translate with. The wizard engine's
// WizardExecutionContext implements it. Used on the thread that runs the wizard or command.
class IConsoleExecutionContext {
 public:
  virtual ~IConsoleExecutionContext() = default;
  // The value of a parameter; empty for an empty name or one the context does not have.
  virtual std::string GetParameterValue(const std::string& name) const = 0;
  // The parameter at `index` of the context's order; both outputs empty past the end.
  virtual void GetParameterAt(int index, std::string& name, std::string& value) const = 0;
  // The name at `index`; empty past the end.
  virtual std::string GetParameterName(int index) const = 0;
  virtual int GetParametersCount() const = 0;
  virtual void SetParameterValue(const std::string& name, const std::string& value) = 0;
  // The texts of the wizard's messages; never null.
  virtual const ILanguageDataProvider* GetLanguageDataProvider() const = 0;
};

// The running wizard's parameter store as its pages, controls, expressions and operations read
// it: the generic parameters (one per control with a parameter name), the user-defined ones and
// the device's, and what the wizard knows of its pages. Operations past the end of the generic
// parameters that say so raise std::out_of_range.
class IWizardExecutionContext : public IConsoleExecutionContext {
 public:
  // The parameters that name the server a wizard works on.
  static constexpr char kCurrentHostName[] = "CurrentHostName";
  static constexpr char kCurrentHostIP[] = "CurrentHostIP";
  static constexpr char kCurrentHostPort[] = "CurrentHostPort";
  // What generated target names begin with (the console's setting), for a description's
  // target-name template: "[$TargetNamePrefix$]:%s-%s".
  static constexpr char kTargetNamePrefix[] = "TargetNamePrefix";

  // The user-defined "GEN_PARAMS_XML"; empty when not set.
  virtual std::string GetGenParamsXml() const = 0;
  // The generic parameter's value text while it exists and is actual, else empty.
  virtual std::string GetGenericParameterValue(const std::string& name) const = 0;
  // The generic parameter's translated caption while it exists and is actual, else empty.
  virtual std::string GetGenericParameterCaption(const std::string& name) const = 0;
  // The caption, value and display text of the generic parameter at `index` (all emptied
  // first); raises outside the generic parameters, as do the three below.
  virtual void GetGenericParameterInfo(int index, std::string& caption, std::string& value,
                                       std::string& displayText) const = 0;
  virtual std::string GetGenericParameterGroup(int index) const = 0;
  virtual int GetGenericParametersCount() const = 0;
  virtual std::string GetGenericParameterName(int index) const = 0;
  // The plug-in whose description the wizard runs; may be null.
  virtual IPlugin* GetPlugin() const = 0;
  // True past the end, else whether the parameter at `index` is actual.
  virtual bool IsGenericParameterActualAt(int index) const = 0;
  // True when there is no such generic parameter, else whether it is actual.
  virtual bool IsGenericParameterActual(const std::string& name) const = 0;
  // False only when the parameter's control is local; raises outside the generic parameters.
  virtual bool IsGenericParameterNotLocalAt(int index) const = 0;
  // A generic or user-defined parameter of that name exists (device parameters do not count).
  virtual bool HasParameter(const std::string& name) const = 0;
  virtual bool HasGenericParameter(const std::string& name) const = 0;
  virtual std::string GetRunWizardName() const = 0;
  virtual void SetPageVisible(const std::string& pageName, bool visible) = 0;
  // Whether the page of that name (any case) is shown; true for a page never recorded.
  virtual bool IsPageVisible(const std::string& pageName) const = 0;
  // The dialog template the plug-in builds the described pages on; a context starts with the
  // default one.
  static constexpr int kDefaultPageTemplateId = 229;
  virtual int GetPageTemplateId() const = 0;
  virtual IWizardPage* GetCurrentPage() const = 0;
  virtual void SetCurrentPage(IWizardPage* page) = 0;
  // The sheet that owns the context while its window exists; null otherwise.
  virtual WizardFormTemplate* GetWizard() const = 0;
  // Appends the dump of every parameter, secrets shown as "***".
  virtual void Dump(std::string& text) const = 0;
};

// The server the context's wizard works on, from its parameters "CurrentHostName",
// "CurrentHostIP" and "CurrentHostPort" (empty when they name none).
HostID GetCurrentHost(const IWizardExecutionContext& context);
