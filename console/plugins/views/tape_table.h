#pragma once

#include <string>

class ILanguageDataProvider;
class IParameters;

// The markup of a group's display function for `device`: for "display_tapes" (case ignored)
// the grid of the device's "tapesinfo" (entries split at ";", fields at ","), any other name
// the empty text. Texts from the server and the provider enter the markup escaped, so a tape
// name shows as text; the markup is otherwise fixed. `provider` may be null (English headers).
std::string RunGroupDisplayFunction(const std::string& name, const IParameters* device,
                                    const ILanguageDataProvider* provider);
