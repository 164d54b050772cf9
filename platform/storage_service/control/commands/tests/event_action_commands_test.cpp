// Event actions added through the control commands: where a text-file action may write when an
// event comes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

constexpr char kAddRule[] = "eventaction -cmd:add -type:\"textfile\" -severity:\"254\" -plugins:\"4095\" ";

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EventActionCommandsTest : public CommandsFixture {
 protected:
  std::filesystem::path Volume() const { return root_ / "volumes" / "C"; }
};

// A rule file named past its volume, or through a link that leads out of it, receives nothing
// and keeps the other rules' lines coming.
TEST_F(EventActionCommandsTest, ARuleFileNeverTakesAnEventOutOfItsVolume) {
  const std::filesystem::path outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "victim.log") << "kept\n";
  std::filesystem::create_directories(Volume() / "EventLogs" / "folder.log");
  std::filesystem::create_symlink(outside / "victim.log", Volume() / "EventLogs" / "link.log");
  std::filesystem::create_directory_symlink(outside, Volume() / "EventLogs" / "out");
  const std::string absolute = (outside / "victim.log").string();
  for (const std::string& file : {std::string("C:\\EventLogs\\link.log"), std::string("C:\\EventLogs\\out\\victim.log"),
                                  std::string("C:\\..\\outside\\victim.log"), absolute,
                                  std::string("C:\\EventLogs\\folder.log"), std::string("\\\\.\\C:\\x.log")}) {
    ASSERT_EQ(Run(kAddRule + std::string("-filename:\"") + file + "\"").code, kStatusOk) << file;
  }
  ASSERT_EQ(Run(kAddRule + std::string("-filename:\"C:\\EventLogs\\good.log\"")).code, kStatusOk);
  RecordEvent(*services_, EventCode::kDeviceAdded, EventSeverity::kInformation, "disk1;target1");
  EXPECT_EQ(Contents(outside / "victim.log"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Volume() / "EventLogs" / "link.log"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
  EXPECT_NE(Contents(Volume() / "EventLogs" / "good.log").find(";msg=disk1;target1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace storage_service::control
