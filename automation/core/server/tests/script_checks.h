// What the script tests check of a failing member, and the Parameters objects they hand in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "automation/core/server/tests/script_fixture.h"

namespace lumivanex::testing {

// The failure codes a script sees (0x80040000 OR the library's code).
inline constexpr SCODE kPortRange = static_cast<SCODE>(0x80040002u);
inline constexpr SCODE kWrongLogin = static_cast<SCODE>(0x80040003u);
inline constexpr SCODE kNotConnected = static_cast<SCODE>(0x80040004u);
inline constexpr SCODE kError = static_cast<SCODE>(0x80040005u);
inline constexpr SCODE kBadParameters = static_cast<SCODE>(0x80040006u);
inline constexpr SCODE kPluginNotSupported = static_cast<SCODE>(0x80040008u);
inline constexpr SCODE kConnectionLost = static_cast<SCODE>(0x80040009u);
inline constexpr SCODE kAlreadyConnected = static_cast<SCODE>(0x8004000Bu);
inline constexpr SCODE kDeviceNotFound = static_cast<SCODE>(0x8004000Cu);
inline constexpr SCODE kSnapshotNotFound = static_cast<SCODE>(0x80040013u);

// The initiator name the script tests log in to the service's targets with.
inline constexpr char kScriptInitiator[] = "iqn.2026-12.local.lumivane:script-host";

// A member that fails: DISP_E_EXCEPTION carrying `scode` and `description`.
inline void ExpectFailure(com::testing::LateBoundCaller& caller, HRESULT hr, SCODE scode,
                          const std::string& description) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(caller.failure().scode, scode);
  EXPECT_EQ(caller.failure().description, description);
}

// A Parameters object made by its class identifier, as a script makes one, with `pairs`
// appended in order.
inline com::Ptr<IDispatch> Bag(const std::vector<std::pair<std::string, std::string>>& pairs) {
  com::Ptr<IDispatch> bag;
  EXPECT_EQ(CoCreateInstance(CLSID_Parameters, nullptr, CLSCTX_ALL, IID_IDispatch, bag.OutVoid()), S_OK);
  if (!bag.get()) return bag;
  com::testing::LateBoundCaller caller(bag.get());
  for (const auto& [name, value] : pairs) {
    EXPECT_EQ(caller.Method("AppendParam", {com::Variant::Text(name), com::Variant::Text(value)}), S_OK) << name;
  }
  return bag;
}

}  // namespace lumivanex::testing
