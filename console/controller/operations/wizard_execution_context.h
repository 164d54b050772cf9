#pragma once

#include <map>
#include <set>
#include <string>

// The parameter store of a running wizard or console command, which operations read their
// values from and write results into. Used on the thread that runs the wizard.
class IWizardExecutionContext {
 public:
  virtual ~IWizardExecutionContext() = default;
  // The value of a parameter; empty when it has none.
  virtual std::string GetParameterValue(const std::string& name) const = 0;
  virtual void SetParameterValue(const std::string& name, const std::string& value) = 0;
  // True when the context does not track the parameter, else whether the tracked parameter is
  // in use (state 1) in the running wizard.
  virtual bool IsParameterActual(const std::string& name) const = 0;
};

// A context of named values with the states of the parameters it tracks.
class WizardExecutionContext : public IWizardExecutionContext {
 public:
  std::string GetParameterValue(const std::string& name) const override;
  void SetParameterValue(const std::string& name, const std::string& value) override;
  bool IsParameterActual(const std::string& name) const override;
  // Tracks `name` with `state` (1: in use).
  void SetParameterState(const std::string& name, int state) { states_[name] = state; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, int> states_;
};
