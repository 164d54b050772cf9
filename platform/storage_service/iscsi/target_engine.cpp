#include "platform/storage_service/iscsi/target_engine.h"

#include "platform/storage_service/iscsi/listener.h"

namespace storage_service::iscsi {

TargetEngine::TargetEngine(TargetCatalogue& catalogue, EngineSettings settings)
    : catalogue_(catalogue), settings_(std::move(settings)) {}

TargetEngine::~TargetEngine() { Stop(); }

bool TargetEngine::Start(std::string* error) {
  listener_ = std::make_unique<Listener>(catalogue_, settings_);
  if (listener_->Start(error)) return true;
  listener_.reset();
  return false;
}

uint16_t TargetEngine::port() const { return listener_ ? listener_->port() : 0; }

void TargetEngine::Stop() {
  if (listener_) listener_->Stop();
  listener_.reset();
}

}  // namespace storage_service::iscsi
