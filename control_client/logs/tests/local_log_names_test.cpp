#include "control_client/logs/local_log_names.h"

#include <gtest/gtest.h>

#include "foundation/values/host_id/host_id.h"

namespace logs {
namespace {

TEST(LocalLogNames, UnsafeCharactersNeverReachAPath) {
  struct Case {
    const char* text;
    std::optional<std::string> safe;
  } cases[] = {
      {"service.log", "service.log"},
      {"../../etc/passwd", "______etc_passwd"},
      {"..\\..\\boot.ini", "______boot.ini"},
      {"a:b", "a_b"},
      {"*.log", "_.log"},
      {"log?.[1]", "log_.[1]"},
      {"x\r\ny", "x__y"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", "__"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeNameComponent(c.text), c.safe) << c.text;
  }
}

TEST(LocalLogNames, PathsNameTheServerByAddressOrSafeHostName) {
  const std::string folder = "/logs/";
  EXPECT_EQ(LocalLogPath(folder, HostID("10.0.0.5", "3261"), LogKind::kService, "app.log"),
            "/logs/10.0.0.5-3261-service-app.log");
  EXPECT_EQ(LocalLogPath(folder, HostID("SRV01", "", "3261"), LogKind::kAppliance, "sys.log"),
            "/logs/SRV01-3261-vsa-sys.log");
  // A host name with path characters or wildcards stays inside the folder and matches no
  // other server's files; a log name with a path in it is refused.
  EXPECT_EQ(LocalLogPath(folder, HostID("../x*", "", "3261"), LogKind::kService, "a*"),
            "/logs/___x_-3261-service-a_");
  for (const char* name : {"../a", "../../x", "a/b", "C:\\x", "a\\b", "a\nb", "..", ""}) {
    EXPECT_EQ(LocalLogPath(folder, HostID("10.0.0.5", "3261"), LogKind::kService, name), std::nullopt) << name;
  }
  EXPECT_EQ(LocalLogPath(folder, HostID("STOR1", "0.0.0.0", "3261"), LogKind::kService, "s.log"),
            "/logs/STOR1-3261-service-s.log");
  EXPECT_EQ(DownloadedLogPath(folder, HostID("10.0.0.5", "3261")), "/logs/host_10.0.0.5_3261.log");
  EXPECT_EQ(DownloadedLogPath(folder, HostID("a/..\\b", "", "1")), "/logs/host_A____B_1.log");
}

}  // namespace
}  // namespace logs
