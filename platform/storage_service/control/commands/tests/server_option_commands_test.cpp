// The server's options and its iSNS list as the service keeps them across a restart.
#include <gtest/gtest.h>

#include <string>

#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

// Runs commands against a store that can be reopened between them, which tells a value written to
// the file from one held only in memory.
class ServerOptionsCommandsTest : public CommandsFixture {
 protected:
  static std::string Value(const ControlReply& reply) {
    for (const auto& [key, value] : reply.fields) {
      if (key == "Value") return value;
    }
    return "<none>";
  }
  // The store read again from its file, as a restarted service reads it.
  void Restart() {
    std::string error;
    // The services were built on the current store, so they go before it is replaced.
    services_.reset();
    store_ = ControlStore::Open(root_.string(), &error);
    // A failure here leaves only Restart, with services_ still null; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test stops too.
    ASSERT_TRUE(store_) << error;
    services_ = std::make_unique<CommandServices>(CommandServices{*config_, *store_, root_.string(), host_.get(), {}});
    // The table starts afresh because the commands in the old one were added for the services just
    // dropped. The configuration and the host are carried over as they are.
    table_ = MakeServiceCommandTable();
    AddServiceCommands(table_, *services_);
  }
};

TEST_F(ServerOptionsCommandsTest, AnOptionNeverSetHasNoValueAndASetOneIsKept) {
  EXPECT_EQ(Value(Run("get MinBufferSize")), "<none>") << "the console shows its default";
  EXPECT_EQ(Run("set MinBufferSize = \"4096\"").code, kStatusOk);
  EXPECT_EQ(Run("set DefaultStoragePoolPath = \"\"").code, kStatusOk);
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Value(Run("get MinBufferSize")), "4096");
  EXPECT_EQ(Value(Run("get DefaultStoragePoolPath")), "") << "set empty is not unset";
}

TEST_F(ServerOptionsCommandsTest, TheISNSListIsKeptAndListedBack) {
  // Unlike an option never set, a list never set answers with an empty value, not with a missing
  // field.
  EXPECT_EQ(Value(Run("isns -cmd:list")), "");
  EXPECT_EQ(Run("isns -cmd:set -servers:\"10.0.0.5:3205,isns.lab:3205\"").code, kStatusOk);
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Value(Run("isns -cmd:list")), "10.0.0.5:3205,isns.lab:3205");
  // An empty list that is given clears the stored one; leaving out -servers is an error, as the
  // next test shows.
  EXPECT_EQ(Run("isns -cmd:set -servers:\"\"").code, kStatusOk);
  EXPECT_EQ(Value(Run("isns -cmd:list")), "");
}

TEST_F(ServerOptionsCommandsTest, AListWithAPieceThatIsNoServerIsRefusedWhole) {
  // A good list is stored first, so that the check after the refusals can show it untouched.
  ASSERT_EQ(Run("isns -cmd:set -servers:\"isns.lab:3205\"").code, kStatusOk);
  // Each list breaks one rule: no port, no host, an empty piece between two good ones, a port just
  // outside either end of the range (0 and 65536), or a port that is not a plain number. With a
  // second colon, as in a:b:3205, the reason given is the port.
  const struct {
    const char* list;
    const char* why;
  } cases[] = {
      {"isns.lab", "needs a host name or address"},
      {":3205", "needs a host name or address"},
      {"a:3205,,b:3205", "needs a host name or address"},
      {"a:0", "a port from 1 to 65535"},
      {"a:65536", "a port from 1 to 65535"},
      {"a:32x", "a port from 1 to 65535"},
      {"a:b:3205", "a port from 1 to 65535"},
  };
  for (const auto& c : cases) {
    const ControlReply reply = Run(std::string("isns -cmd:set -servers:\"") + c.list + "\"");
    EXPECT_EQ(reply.code, kStatusParameterError) << c.list;
    EXPECT_NE(reply.description.find(c.why), std::string::npos) << c.list << ": " << reply.description;
  }
  const ControlReply unnamed = Run("isns -cmd:set");
  EXPECT_EQ(unnamed.code, kStatusParameterError) << "no list given is no empty list";
  EXPECT_NE(unnamed.description.find("-servers"), std::string::npos) << unnamed.description;
  EXPECT_EQ(Value(Run("isns -cmd:list")), "isns.lab:3205") << "a refused list changes nothing";
  EXPECT_EQ(Run("isns -cmd:add").code, kStatusParameterError);
}

// An update or rollback succeeds only while it names no module; another operation, or none, is a
// parameter error.
TEST_F(ServerOptionsCommandsTest, AModulesSwitchNamingNoModuleIsTakenAndAnyModuleIsNotTheServices) {
  struct Case {
    const char* line;
    int code;
  };
  const Case cases[] = {
      {"expfeatures -operation:\"update\"", kStatusOk},
      {"expfeatures -operation:\"rollback\"", kStatusOk},
      {"expfeatures -operation:\"enable\"", kStatusParameterError},
      {"expfeatures", kStatusParameterError},
      {"expfeatures -operation:\"update\" -module:\"dedup,cache\"", kStatusParameterError},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line).code, c.code) << c.line;
  // The refusal must quote dedup, the first module of the list, by itself and not the list as one
  // name.
  EXPECT_NE(Run("expfeatures -operation:\"update\" -module:\"dedup,cache\"").description.find("'dedup'"),
            std::string::npos);
  EXPECT_EQ(Run("list -what:\"expfeatures\"").code, kStatusOk) << "the list stays empty";
}

}  // namespace
}  // namespace storage_service::control
