// A CHAP permission is saved twice: in the service configuration, which decides logins, then
// as its row in the control store, which lists it. A kill between the two saves of an add
// leaves a permission in force without its row; it must stay listed and removable, and its id
// taken. A kill between those of a remove leaves the row alone; removing it again must touch
// nothing else.
#include <set>

#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

class PermissionCrashTest : public CommandsFixture {
 protected:
  // What a restart after such a kill finds: the configuration holds permission "1", the
  // store neither its row nor its number.
  void SetUp() override {
    CommandsFixture::SetUp();
    std::string error;
    ASSERT_TRUE(config_->AddChapPermission({"1", "", {"orphan", "orphan-secret-1"}, std::nullopt}, &error)) << error;
  }

  std::set<std::string> ListedIds() {
    std::set<std::string> ids;
    for (const auto& [key, value] : Run("list -what:\"permissions\"").fields) {
      if (key == "Id") ids.insert(value);
    }
    return ids;
  }
};

TEST_F(PermissionCrashTest, APermissionWhoseRowWasLostIsListedAndRemovable) {
  const ControlReply list = Run("list -what:\"permissions\"");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Id", "1"}, {"TargetName", ""}, {"initiator", ""}, {"access", "allow"}, {"chapName", "orphan"},
      {"target", ""}, {"chapLocalName", "orphan"}, {"chapLocalSecret", "***************"},
      {"chapPeerName", ""}, {"chapPeerSecret", ""}};
  EXPECT_EQ(list.fields, expected);

  const ControlReply removed = Run("permission -cmd:remove -Id:1");
  EXPECT_EQ(removed.code, kStatusOk) << removed.description;
  EXPECT_FALSE(config_->FindChapPermission("1"));
  EXPECT_TRUE(ListedIds().empty());
}

TEST_F(PermissionCrashTest, ANewPermissionOfEitherFormGetsAnIdOfItsOwn) {
  ASSERT_EQ(Run("addtarget -name:\"iqn.2026-12.local.lumivane:t1\"").code, kStatusOk);
  const char* const adds[] = {
      "permission -cmd:add -target:\"\" -chapName:\"fresh\" -chapSecret:\"fresh-secret-1\"",
      "permission -cmd:add -TargetName:\"iqn.2026-12.local.lumivane:t1\" -initiator:\"*\"",
  };
  for (const char* add : adds) {
    const ControlReply reply = Run(add);
    ASSERT_EQ(reply.code, kStatusOk) << add << ": " << reply.description;
    ASSERT_FALSE(reply.fields.empty()) << add;
    EXPECT_NE(reply.fields.front().second, "1") << add;
  }
  EXPECT_EQ(ListedIds().size(), 3u);
  EXPECT_TRUE(config_->FindChapPermission("1"));
}

TEST_F(PermissionCrashTest, RemovingTheRowOfARemovedPermissionKeepsTheTargetsOwnChap) {
  ASSERT_EQ(Run("addtarget -name:\"iqn.2026-12.local.lumivane:t1\"").code, kStatusOk);
  auto target = config_->Target("iqn.2026-12.local.lumivane:t1");
  ASSERT_TRUE(target);
  target->initiator_chap = ChapCredential{"own", "own-secret-123"};
  std::string error;
  ASSERT_TRUE(config_->PutTarget(*target, &error)) << error;
  ASSERT_TRUE(store_->SetRows("permissions", {{"2", target->name, "", "allow", "gone"}}, &error)) << error;

  const ControlReply removed = Run("permission -cmd:remove -Id:2");
  EXPECT_EQ(removed.code, kStatusOk) << removed.description;
  EXPECT_EQ(ListedIds(), std::set<std::string>{"1"});
  const auto kept = config_->Target(target->name)->initiator_chap;
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->name, "own");
}

}  // namespace
}  // namespace storage_service::control
