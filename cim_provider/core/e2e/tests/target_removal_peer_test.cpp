// Removing a target that the server refuses to remove: the scripted control peer lists the
// target and answers its removal with a failure, so the provider must not report success while
// the target is still there; once the peer no longer lists it, the failed removal is a success.

#include "cim_provider/core/e2e/tests/resource_on_peer.h"

namespace cim_provider_e2e {
namespace {

using storage_service::control::ControlReply;

constexpr char kBusy[] = "iqn.2026-12.local.lumivane:busy";

ControlReply TargetList(bool listed) {
  ControlReply reply = ControlReply::Ok();
  if (listed) {
    reply.Field("TargetName", kBusy).Field("TargetAlias", "busy").Field("TargetId", kBusy);
    reply.Field("InitiatorCHAP", "").Field("TargetLuns", "").Field("TargetDevices", "");
  }
  return reply;
}

class TargetRemovalOnPeer : public ResourceOnPeer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnPeer::SetUp());
    ControlReply refused = ControlReply::Failure(201, "Failed");
    refused.description = "the target is busy";
    peer_.Reply(Match::kPrefix, "remove ", refused);
  }
  void List(bool listed) { peer_.Reply(Match::kPrefix, "list -what:\"targets\"", TargetList(listed)); }
};

TEST_F(TargetRemovalOnPeer, ARefusedRemovalOfATargetStillListedFailsWithFour) {
  List(true);
  EXPECT_EQ(resource_->DeleteLumivaneTarget(kBusy, kSystem, true), 4) << LogText();
  EXPECT_EQ(peer_.CountLines("remove " + std::string(kBusy)), 1u);
  EXPECT_NE(LogText().find(std::string("Target '") + kBusy + "' was not removed from the server."), std::string::npos);
}

TEST_F(TargetRemovalOnPeer, ARefusedRemovalOfATargetNoLongerListedIsASuccess) {
  // Listed when the provider connects, gone when it asks again after the refusal.
  size_t lists = 0;
  peer_.Respond(Match::kPrefix, "list -what:\"targets\"", [&](const std::string&) { return TargetList(lists++ == 0); });
  EXPECT_EQ(resource_->DeleteLumivaneTarget(kBusy, kSystem, true), 0) << LogText();
  EXPECT_EQ(peer_.CountLines("remove " + std::string(kBusy)), 1u);
}

}  // namespace
}  // namespace cim_provider_e2e
