// libiscsi's whole conformance suite, every test once, against one LUN as child processes (two
// invocations, so one test's leftover PDU hook cannot alter the CDBs of the tests after it):
// destructive tests allowed, two initiator names, and a second path to the same LUN for the
// multipath tests. Shared by the comparison with tgt and the mirrored LUN's end-to-end test, so both
// run the same invocation. Stateless; any thread may call it.
#pragma once

#include <string>

namespace storage_service::iscsi::conformance {

// The two initiator names the suite logs in with.
inline constexpr char kFirstInitiator[] = "iqn.2026-12.local.lumivane:conformance-a";
inline constexpr char kSecondInitiator[] = "iqn.2026-12.local.lumivane:conformance-b";

// Runs every test against `path` (iscsi://HOST:PORT/TARGET/LUN), with `second_path` as the
// multipath tests' other path, and returns the tool's verbose output of both invocations once they have ended (the
// data on the LUN is lost). Empty with `error` when the tool could not run.
std::string RunWholeSuite(const std::string& path, const std::string& second_path, std::string* error);

}  // namespace storage_service::iscsi::conformance
