#pragma once

#include <string>

#include "foundation/collections/iparameters.h"
#include "foundation/collections/parameters_list.h"

// The parameters that travel with a console command (a plug-in description's declared ones, the
// context values added to a copy, those that wizard controls start commands with).
class IConsoleCommandParameters : public IParameters {};

// The console's command parameters: an ordered map from names to texts. Names compare exactly;
// a name occurs once, and setting it again replaces its value and keeps its first-set position.
// A value: copies keep the order. One thread at a time.
class ConsoleCommandParameters : public IConsoleCommandParameters {
 public:
  ConsoleCommandParameters() = default;
  // Every name and value of `source` in its order; a null source gives an empty list.
  explicit ConsoleCommandParameters(const IParameters* source);

  std::string GetParameter(const std::string& name) const override;
  void GetParameterAt(unsigned position, std::string& name, std::string& value) const override;
  std::string GetParameterName(unsigned position) const override;
  unsigned GetParameterCount() const override;
  void SetParameter(const std::string& name, const std::string& value) override;

 private:
  bool Inside(unsigned position) const { return position < GetParameterCount(); }
  ParametersList<std::string> values_;
};
