#pragma once

// The symbols that an ELF shared object defines in its dynamic symbol table, read from the file:
// what `nm -D --defined-only` lists, and what another module or program can bind to by name.

#include <string>
#include <vector>

namespace loadable_modules::testing {

struct DynamicSymbols {
  std::vector<std::string> defined;  // names, in table order
  std::string error;                 // why the file could not be read; empty on success
};

// Reads the file at `path`, a 64-bit little-endian ELF object. Any malformed table gives
// `error` naming the file and what was wrong, never a read outside the file.
DynamicSymbols ReadDefinedDynamicSymbols(const std::string& path);

}  // namespace loadable_modules::testing
