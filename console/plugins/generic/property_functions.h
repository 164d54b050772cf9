#pragma once

#include <string>

class IParameters;
struct PropertyFunction;

// The value of a property's value function for `device`: a function with a plug-in number asks
// that plug-in first (a non-empty answer wins, and its language provider formats "FormatCTime");
// else the console's functions by name (case ignored): "CalculateSizeInMB",
// "CalculateSizeFromMB", "ConvertToDateTime", "FormatCTime", "AddSectorSizeUnits",
// "IncrementIntValue", "ConvertToShortTime". Any other name, a missing param, a null function
// or device give the empty text. User-interface thread (it reads the console's language).
std::string EvaluatePropertyFunction(const PropertyFunction* function, const IParameters* device);
