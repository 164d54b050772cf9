// How the server's image-folder browser says that a path is not there.
#pragma once

#include <string_view>

// Whether a "CheckExists" answer says the path does not exist: "Failed: invalid path provided"
// or "Failed: No such file or directory", without regard to case. Any other refusal says
// something else (a bad extension, no rights) and is no answer to the question.
bool SaysPathIsAbsent(std::string_view answer);
