// The CIM server as the tests of its configurators run it: a home folder with its namespace
// table and a user, and the class names of the provider's namespace that wbemcli reads.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace test_support {

// Puts the namespace table into `home` and adds `user` with `password`; the run that added it.
ChildProcess::RunResult PrepareCimServerHome(const std::string& home, const std::string& user,
                                             const std::string& password);

// wbemcli's class names of the provider's namespace at `url_base` (scheme://user:pw@host:port).
ChildProcess::RunResult CimClassNames(const std::string& url_base, const std::vector<std::string>& options = {});

}  // namespace test_support
