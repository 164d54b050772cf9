#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/memory/shared_ptr.h"

// The outcome of one wait-dialog task: a code (0 is success), a text, and a map of extra
// values that copies of one result share. A value type; one thread at a time.
struct WDResult {
  using Values = std::map<std::string, std::string>;

  WDResult() : WDResult(0, std::string()) {}
  WDResult(int32_t code, std::string text)
      : code(code), text(std::move(text)), values(new Values()) {}

  int32_t code;
  std::string text;
  SharedPtr<Values> values;
};
