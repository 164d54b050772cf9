#pragma once

#include <string>

// What the server options dialog and page hand the controller to write: the text of each
// advanced option by its index (advanced_option_table.h). An empty text means the option is not
// to be written. Called on the thread that writes the options.
class IServerOptionsProvider {
 public:
  virtual ~IServerOptionsProvider() = default;
  virtual std::string GetOptionValue(int index) const = 0;
};
