#pragma once

// Reads MOF into a Schema: qualifier declarations and class declarations (superclasses,
// qualifier lists, properties with defaults, references, methods with typed parameters), with
// "#pragma include" of further files. Instance declarations are refused. Throws Mof_Error on
// the first fault, naming the file, the line and what was expected.

#include <string>
#include <string_view>
#include <vector>

#include "platform/cim/mof/mof_model.h"

namespace mof {

// Reads the file at `path` and every file it includes. An include is looked for beside the
// including file, then in each of `include_dirs`.
void read_file(const std::string& path, const std::vector<std::string>& include_dirs,
               Schema* schema);

// Reads MOF text; `name` stands for the file in messages. Includes resolve against
// `include_dirs` only.
void read_text(const std::string& name, std::string_view text,
               const std::vector<std::string>& include_dirs, Schema* schema);

}  // namespace mof
