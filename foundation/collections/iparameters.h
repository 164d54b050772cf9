#pragma once

#include <string>

// A set of named text parameters that can be read by name and walked by position (devices,
// command parameters, wizard contexts). Positions are unsigned: one at or past the count lies
// outside the set. Implementations say which thread may call them.
class IParameters {
 public:
  virtual ~IParameters() = default;

  // The value stored under `name`; the empty text when there is none.
  virtual std::string GetParameter(const std::string& name) const = 0;
  // Empties both outputs, then, for a position inside the set, gives its name and value.
  virtual void GetParameterAt(unsigned position, std::string& name, std::string& value) const = 0;
  // The name at `position`; the empty text outside the set.
  virtual std::string GetParameterName(unsigned position) const = 0;
  virtual unsigned GetParameterCount() const = 0;
  virtual void SetParameter(const std::string& name, const std::string& value) = 0;
};
