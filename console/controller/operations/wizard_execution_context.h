#pragma once

#include <map>
#include <set>
#include <string>

class HostID;
class ILanguageDataProvider;

// The parameter store of a running wizard or console command, which operations and expressions
// read their values from and write results into. Used on the thread that runs the wizard.
class IWizardExecutionContext {
 public:
  // The parameters that name the server a wizard works on.
  static constexpr char kCurrentHostName[] = "CurrentHostName";
  static constexpr char kCurrentHostIP[] = "CurrentHostIP";
  static constexpr char kCurrentHostPort[] = "CurrentHostPort";

  virtual ~IWizardExecutionContext() = default;
  // The value of a parameter; empty when it has none.
  virtual std::string GetParameterValue(const std::string& name) const = 0;
  virtual void SetParameterValue(const std::string& name, const std::string& value) = 0;
  // True when the context does not track the parameter, else whether the tracked parameter is
  // in use (state 1) in the running wizard.
  virtual bool IsParameterActual(const std::string& name) const = 0;
  // The wizard's translations; may be null.
  virtual const ILanguageDataProvider* GetLanguageProvider() const = 0;
};

// The server the context's wizard works on, from its parameters "CurrentHostName",
// "CurrentHostIP" and "CurrentHostPort" (empty when they name none).
HostID GetCurrentHost(const IWizardExecutionContext& context);

// A context of named values with the states of the parameters it tracks and an optional
// language provider (which must outlive the context).
class WizardExecutionContext : public IWizardExecutionContext {
 public:
  std::string GetParameterValue(const std::string& name) const override;
  void SetParameterValue(const std::string& name, const std::string& value) override;
  bool IsParameterActual(const std::string& name) const override;
  const ILanguageDataProvider* GetLanguageProvider() const override { return provider_; }
  // Tracks `name` with `state` (1: in use).
  void SetParameterState(const std::string& name, int state) { states_[name] = state; }
  void SetLanguageProvider(const ILanguageDataProvider* provider) { provider_ = provider; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, int> states_;
  const ILanguageDataProvider* provider_ = nullptr;
};
