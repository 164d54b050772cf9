#pragma once

#include <string>

#include "platform/com/hresult.h"

namespace vss {

// "0x80042306 VSS_E_PROVIDER_VETO": the result's number and, for the results a snapshot set
// meets, its name ("0x80004005" alone for others).
std::string ResultText(HRESULT result);

}  // namespace vss
