#pragma once

#include <string>

// Whether the file name at the end of `path` (after its last backslash) is free of the symbols
// no file name may hold: \ / : * ? " < > | ;. When it is not, the console's error box
// "File Name cannot contain illegal Symbols \ / : * ? < > | ;" is shown first. A path that
// ends with a backslash has an empty name and passes. User-interface thread.
bool CheckFileNameSymbols(const std::string& path);
