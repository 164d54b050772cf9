// The provider resource of ResourceOnService with a first pass made on the real service, then
// configured for the scripted control-protocol peer: what the peer answers is what the
// service cannot give (refusals it would not make, snapshot replies), and the peer's record
// of lines shows what the provider sent.
#pragma once

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace cim_provider_e2e {

class ResourceOnPeer : public ResourceOnService {
 protected:
  using Match = test_support::ScriptedControlPeer::Match;
  using ControlReply = storage_service::control::ControlReply;

  void SetUp() override;
  void TearDown() override;

  // A server object of the test's own, connected to the peer.
  com::Ptr<ILumivaneServer> PeerServer();

  test_support::ScriptedControlPeer peer_;
  com::Ptr<ILumivaneServer> peerServer_;
};

}  // namespace cim_provider_e2e
