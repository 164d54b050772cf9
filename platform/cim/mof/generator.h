#pragma once

// Writes the C++ of resolved classes: one header per class (the instance struct with a
// Property field per property, a pointer per reference, the method-call structs and the
// method dispatch template) and kSourceParts sources "schema_N.cpp" that share out the
// meta-class records and the construct, destruct and default functions, so that a large
// schema compiles in parallel. Files whose content would not change are left untouched, so
// that a build does not recompile what did not change.

#include <map>
#include <string>
#include <vector>

#include "platform/cim/mof/mof_model.h"
#include "platform/cim/mof/resolved.h"

namespace mof {

inline constexpr size_t kSourceParts = 8;

struct Generated_File {
  std::string name;  // file name inside the output folder
  std::string text;
};

// The files for `classes`; `include_prefix` is how the source includes the headers
// ("platform/cim/tests/schema" gives #include "platform/cim/tests/schema/X.h").
std::vector<Generated_File> generate(const std::vector<Resolved_Class>& classes,
                                     const Schema& schema, const std::string& include_prefix);

// Writes each file into `folder` (created when missing) unless it already holds that text.
// Throws std::runtime_error naming the file when a write fails.
void write_files(const std::string& folder, const std::vector<Generated_File>& files);

}  // namespace mof
