#pragma once

#include <string>

// What hands the controller the advanced options to write: the text of each option by its
// identifier (ServerOptionId, advanced_server_options.h). An empty text means the option is not
// to be written. Called on the thread that writes the options.
class IServerOptionsProvider {
 public:
  virtual ~IServerOptionsProvider() = default;
  virtual std::string GetOptionValue(int id) const = 0;
};
