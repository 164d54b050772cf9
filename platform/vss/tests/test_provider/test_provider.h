#pragma once

#include "platform/com/guid.h"

// The test provider of the coordinator's tests: a software provider that writes one line per
// call it gets into the file LUMIVANE_VSS_TEST_PROVIDER_LOG names, and vetoes the step that
// LUMIVANE_VSS_TEST_PROVIDER_VETO names (a method name) with VSS_E_PROVIDER_VETO. Every volume
// is supported but those that LUMIVANE_VSS_TEST_PROVIDER_REFUSE names. It writes its progress
// into the snapshot agent's block when an agent runs (2 after BeginPrepareSnapshot, 3 to 7 after
// the later steps, 0 on abort). With LUMIVANE_VSS_TEST_PROVIDER_IN_BAND set to 1 it also reaches
// the disk of the set's first volume through the volume's device handle: a volume is supported
// when it lies on one disk extent, BeginPrepareSnapshot and EndPrepareSnapshots send the prepare
// command (the latter until the disk answers 0, at most 10 times), CommitSnapshots the commit
// signal with the agent's snapshot id and AbortSnapshots the abort signal; a failure of the disk
// logs a line "InBand ..." and gives VSS_E_UNEXPECTED_PROVIDER_ERROR.
inline constexpr CLSID CLSID_TestProvider = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F601");
inline constexpr const char* kTestProviderLogVariable = "LUMIVANE_VSS_TEST_PROVIDER_LOG";
inline constexpr const char* kTestProviderVetoVariable = "LUMIVANE_VSS_TEST_PROVIDER_VETO";
inline constexpr const char* kTestProviderRefuseVariable = "LUMIVANE_VSS_TEST_PROVIDER_REFUSE";
inline constexpr const char* kTestProviderInBandVariable = "LUMIVANE_VSS_TEST_PROVIDER_IN_BAND";
