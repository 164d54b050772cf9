#pragma once

#include "platform/com/guid.h"

// The test provider of the coordinator's tests: a software provider that writes one line per
// call it gets into the file LUMIVANE_VSS_TEST_PROVIDER_LOG names, and vetoes the step that
// LUMIVANE_VSS_TEST_PROVIDER_VETO names (a method name) with VSS_E_PROVIDER_VETO. Every volume
// is supported but those that LUMIVANE_VSS_TEST_PROVIDER_REFUSE names.
inline constexpr CLSID CLSID_TestProvider = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F601");
inline constexpr const char* kTestProviderLogVariable = "LUMIVANE_VSS_TEST_PROVIDER_LOG";
inline constexpr const char* kTestProviderVetoVariable = "LUMIVANE_VSS_TEST_PROVIDER_VETO";
inline constexpr const char* kTestProviderRefuseVariable = "LUMIVANE_VSS_TEST_PROVIDER_REFUSE";
