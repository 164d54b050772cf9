// A target's connection mode: the automation library sends the target's definition again with
// the clustered value asked for (the service keeps no such value, so the scripted peer lists the
// target and records the definition it is sent).

#include "cim_provider/core/e2e/tests/resource_on_peer.h"

namespace cim_provider_e2e {
namespace {

constexpr char kSharedTarget[] = "iqn.2026-12.local.lumivane:shared";

// Puts one target with one device on the scripted peer and the same target into the model, so each
// test starts with an SPC that both sides know.
class ConnectionModesOnPeer : public ResourceOnPeer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnPeer::SetUp());
    ControlReply listed = ControlReply::Ok();
    listed.Field("TargetName", kSharedTarget).Field("TargetAlias", "shared").Field("TargetId", kSharedTarget);
    listed.Field("InitiatorCHAP", "").Field("TargetLuns", "0-disk").Field("TargetDevices", "disk");
    peer_.Reply(Match::kPrefix, "list -what:\"targets\"", listed);
    ControlReply devices = ControlReply::Ok();
    devices.Field("DeviceName", "disk").Field("DeviceType", "Image file").Field("DeviceId", "disk");
    devices.Field("TargetName", kSharedTarget).Field("TargetId", kSharedTarget).Field("LunId", "0");
    peer_.Reply(Match::kPrefix, "list -what:\"devices\"", devices);
    // Accepts a redefinition by default; a test that wants a refusal scripts the same prefix
    // again.
    peer_.Reply(Match::kPrefix, "redefinetarget ", ControlReply::Ok().Field("TargetName", kSharedTarget));
    ASSERT_TRUE(resource_->AddTargetToStorageSystem("shared", kSharedTarget, kSharedTarget, kSystem, nullptr, &spc_));
  }
  // The definitions the peer was sent, in order.
  std::vector<std::string> Definitions() const {
    // Keeps the peer's order, which lets a test match the first definition to its first call and
    // the second to the next.
    std::vector<std::string> sent;
    for (const std::string& line : peer_.Lines()) {
      if (line.rfind("redefinetarget ", 0) == 0) sent.push_back(line);
    }
    return sent;
  }
  Single_Instance<LUMIVANE_iSCSINode> spc_;
};

TEST_F(ConnectionModesOnPeer, ATargetIsDefinedAgainWithTheModeAskedFor) {
  EXPECT_EQ(resource_->SetTargetMuliConnectionMode(spc_.get()), 0) << LogText();
  EXPECT_EQ(resource_->SetTargetSingleConnectionMode(spc_.get()), 0) << LogText();
  const std::vector<std::string> sent = Definitions();
  ASSERT_EQ(sent.size(), 2u);
  // Name, alias and devices have to come along in both definitions, since the command defines the
  // whole target again and not just its mode.
  for (const std::string& line : sent) {
    EXPECT_NE(line.find(std::string("-name:\"").append(kSharedTarget).append("\"")), std::string::npos) << line;
    EXPECT_NE(line.find("-alias:\"shared\""), std::string::npos) << line;
    EXPECT_NE(line.find("-devices:\"disk\""), std::string::npos) << line;
  }
  // The multi-connection call was made first, so its line carries yes and the single-connection
  // line no.
  EXPECT_NE(sent[0].find("-clustered:yes"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("-clustered:no"), std::string::npos) << sent[1];
}

TEST_F(ConnectionModesOnPeer, AModeTheServerRefusesOrATargetItLacksFailsWithOne) {
  peer_.Reply(Match::kPrefix, "redefinetarget ", ControlReply::Failure(201, "Failed"));
  EXPECT_EQ(resource_->SetTargetMuliConnectionMode(spc_.get()), 1);
  EXPECT_NE(LogText().find("SetTargetMuliConnectionMode: LumivaneX Error: "), std::string::npos);
  // Works on a clone, so the new name does not reach the fixture's own SPC.
  Single_Instance<LUMIVANE_iSCSINode> missing(clone(spc_.get()));
  missing->Name.set("iqn.2026-12.local.lumivane:no-such-target");
  // Counted after the refused call, whose definition may be among the lines already; what matters
  // is that the number does not grow.
  const size_t sent = Definitions().size();
  EXPECT_EQ(resource_->SetTargetSingleConnectionMode(missing.get()), 1);
  EXPECT_NE(LogText().find("SetTargetSingleConnectionMode: LumivaneX Error: "), std::string::npos);
  EXPECT_EQ(Definitions().size(), sent) << "nothing is sent for a target the server lacks";
  // A null node gives the same result, 1, as a server error.
  EXPECT_EQ(resource_->SetTargetSingleConnectionMode(nullptr), 1);
}

}  // namespace
}  // namespace cim_provider_e2e
