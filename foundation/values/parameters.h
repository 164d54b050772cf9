#pragma once

#include <string>

// An object that exposes named text parameters: a device, a target, a set of wizard values.
// Implementations state their own thread rules.
class IParameters {
 public:
  virtual ~IParameters() = default;
  // The text of the named parameter; empty for an empty name or a parameter it does not have.
  virtual std::string GetParameter(const std::string& name) const = 0;
  // The name and the stored value at `index` of the object's own order; both emptied first and
  // left empty for an index outside 0 .. count - 1.
  virtual void GetParameterAt(int index, std::string& name, std::string& value) const = 0;
  // The name at `index`; empty outside the parameters.
  virtual std::string GetParameterName(int index) const = 0;
  virtual int GetParameterCount() const = 0;
};
