// A registry hive of one test's own (LUMIVANE_REGISTRY_DIR points at a temporary folder while the
// object lives), into which lumivane-regsvr, a child process, registers and unregisters modules
// as an installer does. One per test; not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace com::testing {

class RegisteredHive {
 public:
  RegisteredHive();
  ~RegisteredHive();
  RegisteredHive(const RegisteredHive&) = delete;
  RegisteredHive& operator=(const RegisteredHive&) = delete;

  // lumivane-regsvr [-u] MODULE; its exit status (0 success, 1 the call failed, 2 the module
  // or the command line is wrong), -1 when it could not be run.
  static int RunRegsvr(const std::vector<std::string>& arguments);
  int Register(const std::string& module) { return RunRegsvr({module}); }
  int Unregister(const std::string& module) { return RunRegsvr({"-u", module}); }

  // Under HKCR: whether the key exists; a string value ("" the default one), or "<no key>" or
  // "<no value>".
  static bool KeyExists(const std::string& path);
  static std::string Value(const std::string& path, const std::string& name = "");

  // A module that the build puts in build/lib.
  static std::string LibraryPath(const std::string& file);

  const std::string& folder() const { return folder_.path(); }

 private:
  test_support::TemporaryFolder folder_{"lumivane-hive"};
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace com::testing
