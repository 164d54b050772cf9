/*
 * Reads the demo target's `luns` from the configuration in the data folder and stores two further
 * targets built on them, passing failures back through `error`.
 */
#include "platform/iscsi/tests/node_targets.h"

#include "platform/storage_service/config/service_config.h"

namespace initiator::e2e {

bool AddSecuredTargets(const std::string& data_folder, const std::string& demo_target, std::string* error) {
  const auto config = storage_service::ServiceConfig::Open(data_folder, error);
  if (!config) return false;
  const auto demo = config->Target(demo_target);
  if (!demo) {
    *error = "the node in '" + data_folder + "' has no target '" + demo_target + "'";
    return false;
  }
  storage_service::TargetRecord chap;
  chap.name = kChapTarget;
  chap.luns = demo->luns;
  chap.initiator_chap = storage_service::ChapCredential{kChapName, kChapSecret};
  // Copied only after the initiator's credential is set, so the mutual target carries the same
  // luns and initiator login and adds its own credential.
  storage_service::TargetRecord mutual = chap;
  mutual.name = kMutualTarget;
  mutual.target_chap = storage_service::ChapCredential{kTargetChapName, kTargetChapSecret};
  return config->PutTarget(chap, error) && config->PutTarget(mutual, error);
}

}  // namespace initiator::e2e
