#pragma once

#include <string>

#include "foundation/collections/parameters_list.h"
#include "foundation/values/parameters.h"

// The parameters that travel with a console command (a plug-in description's declared ones, the
// context values added to a copy, those that wizard controls start commands with, the values a
// command's configuration pages hand back): named texts that can also be set.
class IConsoleCommandParameters : public IParameters {
 public:
  virtual void SetParameter(const std::string& name, const std::string& value) = 0;
};

// The console's command parameters: an ordered map from names to texts. Names compare exactly;
// a name occurs once, and setting it again replaces its value and keeps its first-set position.
// A value: copies keep the order. One thread at a time.
class ConsoleCommandParameters : public IConsoleCommandParameters {
 public:
  ConsoleCommandParameters() = default;
  // Every name and value of `source` in its order; a null source gives an empty list.
  explicit ConsoleCommandParameters(const IParameters* source);

  std::string GetParameter(const std::string& name) const override;
  void GetParameterAt(int index, std::string& name, std::string& value) const override;
  std::string GetParameterName(int index) const override;
  int GetParameterCount() const override { return values_.GetCount(); }
  void SetParameter(const std::string& name, const std::string& value) override;

 private:
  bool Inside(int index) const { return index >= 0 && index < GetParameterCount(); }
  ParametersList<std::string> values_;
};
