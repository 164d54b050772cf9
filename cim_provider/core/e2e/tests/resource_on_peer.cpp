/*
 * Makes the first pass on the real service, then points the shared settings at the peer, so later
 * connections go there while the model keeps what the pass loaded.
 */
#include "cim_provider/core/e2e/tests/resource_on_peer.h"

#include "provider_config/configuration_manager.h"

namespace cim_provider_e2e {

void ResourceOnPeer::SetUp() {
  ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
  ASSERT_NO_FATAL_FAILURE(Pass());
  std::string error;
  ASSERT_TRUE(peer_.Start(&error)) << error;
  LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
  settings.SetIPAddress(peer_.address());
  settings.port = peer_.control_port();
  settings.SetLoginPassword(peer_.password());
}

void ResourceOnPeer::TearDown() {
  // The peer connection must end before the base TearDown, after which COM is gone.
  if (peerServer_) peerServer_->Disconnect();
  peerServer_.Reset();
  ResourceOnService::TearDown();
}

com::Ptr<ILumivaneServer> ResourceOnPeer::PeerServer() {
  if (!peerServer_) peerServer_ = ConnectedServer(peer_.address(), peer_.control_port(), peer_.password());
  return peerServer_;
}

}  // namespace cim_provider_e2e
