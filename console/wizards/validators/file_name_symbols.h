#pragma once

#include <string>

// Whether the file name at the end of `path` (after its last backslash, or slash: the folders of
// the console's own machine are separated so) is free of the symbols
// no file name may hold: \ / : * ? " < > | ;. When it is not, the console's error box
// "File Name cannot contain illegal Symbols \ / : * ? < > | ;" is shown first. A path that
// ends with a separator has an empty name and passes. User-interface thread.
bool CheckFileNameSymbols(const std::string& path);
