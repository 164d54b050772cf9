/*
 * Answers parameter lookups from a map fixed at construction, so a test decides exactly what a
 * condition reads.
 */
#pragma once

// A device as the description tests give it: named parameter values, nothing else.

#include <map>
#include <string>

#include "foundation/values/parameters.h"

namespace plugins_testing {

class FakeDevice : public IParameters {
 public:
  FakeDevice() = default;
  using Values = std::map<std::string, std::string>;
  explicit FakeDevice(Values values) : values_(std::move(values)) {}
  std::string GetParameter(const std::string& name) const override {
    const auto found = values_.find(name);
    // An unknown name reads as empty text, just like a parameter set to "".
    return found != values_.end() ? found->second : std::string();
  }
  // Positions carry no data: name and value come back empty, although the count is the map's size.
  void GetParameterAt(int, std::string& name, std::string& value) const override {
    name.clear();
    value.clear();
  }
  std::string GetParameterName(int) const override { return {}; }
  int GetParameterCount() const override { return static_cast<int>(values_.size()); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace plugins_testing
