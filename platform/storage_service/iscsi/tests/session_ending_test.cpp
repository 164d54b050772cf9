// The engine ends the sessions of chosen initiators on a target and leaves every other session,
// discovery sessions and other targets alone.
#include <algorithm>
#include <vector>

#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

constexpr char kOtherTarget[] = "iqn.2026-12.local.lumivane:other";
constexpr char kAliceInitiator[] = "iqn.2026-12.local.lumivane:alice";
constexpr char kBob[] = "iqn.2026-12.local.lumivane:bob";

class SessionEndingTest : public TargetFixture {
 protected:
  void SetUp() override {
    TargetFixture::SetUp();
    catalogue_.Add(TargetInfo{kOtherTarget, "", {}, {{0, std::make_shared<RamDisk>("other", 64)}}});
    StartEngine();
  }
  IscsiContext LoggedIn(const std::string& initiator, const char* target = kTargetName) {
    IscsiContext context = NewContext(initiator);
    iscsi_set_targetname(context.get(), target);
    EXPECT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
    return context;
  }
  static bool Serves(iscsi_context* context) {
    ScsiTaskPtr ready(iscsi_testunitready_sync(context, 0));
    return ready && ready->status == SCSI_STATUS_GOOD;
  }
};

TEST_F(SessionEndingTest, EndsTheNamedInitiatorsOrAllButThem) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    SessionChoice choice;
    bool alice_ends, bob_ends;
  } cases[] = {
      {"alice by name, in other letter case", {"IQN.2026-12.local.lumivane:Alice"}, SessionChoice::kNamed, true, false},
      {"all but bob", {kBob}, SessionChoice::kAllButNamed, true, false},
      {"all but nobody", {}, SessionChoice::kAllButNamed, true, true},
      {"nobody by name", {}, SessionChoice::kNamed, false, false},
      {"someone without a session", {"iqn.2026-12.local.lumivane:carol"}, SessionChoice::kNamed, false, false},
  };
  for (const Case& c : cases) {
    IscsiContext alice = LoggedIn(kAliceInitiator), bob = LoggedIn(kBob), elsewhere = LoggedIn(kAliceInitiator, kOtherTarget);
    std::vector<std::string> expected;
    if (c.alice_ends) expected.push_back(kAliceInitiator);
    if (c.bob_ends) expected.push_back(kBob);
    std::vector<std::string> ended =
        engine_->EndSessions(kTargetName, c.names, c.choice, std::chrono::seconds(10));
    // The sessions of the case before may still be closing, and count again when picked.
    std::sort(ended.begin(), ended.end());
    ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
    EXPECT_EQ(ended, expected) << c.what;
    EXPECT_EQ(!Serves(alice.get()), c.alice_ends) << c.what;
    EXPECT_EQ(!Serves(bob.get()), c.bob_ends) << c.what;
    EXPECT_TRUE(Serves(elsewhere.get())) << c.what << ": a session on another target stays";
  }
}

TEST_F(SessionEndingTest, AStoppedEngineEndsNothing) {
  engine_->Stop();
  EXPECT_TRUE(engine_->EndSessions(kTargetName, {}, SessionChoice::kAllButNamed).empty());
}

}  // namespace
}  // namespace storage_service::iscsi
