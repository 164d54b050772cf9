/*
 * Puts a thread-safe front on one Listener, which exists in listener_ from a successful Start
 * until Stop. Calls that end sessions or abort tasks copy the shared pointer under lock_, release
 * the lock, and work through the listener's registry. The End calls differ mainly in the predicate
 * they hand over; the registry does the closing and waiting.
 */
#include "platform/storage_service/iscsi/target_engine.h"

#include <algorithm>

#include "platform/storage_service/iscsi/listener.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::iscsi {
namespace {

// An empty list matches nobody. EndSessions with kAllButNamed and no names therefore ends every
// session on the target, and with kNamed none.
bool IsOneOfInitiators(const std::vector<std::string>& initiators, std::string_view initiator) {
  return std::any_of(initiators.begin(), initiators.end(),
                     [&](const std::string& name) { return ssc::EqualsNoCase(name, initiator); });
}

}  // namespace

TargetEngine::TargetEngine(TargetCatalogue& catalogue, EngineSettings settings)
    : catalogue_(catalogue), settings_(std::move(settings)) {}

TargetEngine::~TargetEngine() { Stop(); }

bool TargetEngine::Start(std::string* error) {
  auto listener = std::make_shared<Listener>(catalogue_, settings_);
  // The listener is started before it is published, so a failed start leaves listener_ as it was
  // and other threads do not see one that is half started. The lock is not held meanwhile, so
  // port() need not wait for the bind.
  if (!listener->Start(error)) return false;
  std::lock_guard hold(lock_);
  listener_ = std::move(listener);
  return true;
}

uint16_t TargetEngine::port() const {
  std::lock_guard hold(lock_);
  return listener_ ? listener_->port() : 0;
}

// The returned reference keeps the listener and its registry alive for the caller even if Stop
// clears listener_ in the meantime.
std::shared_ptr<Listener> TargetEngine::RunningListener() const {
  std::lock_guard hold(lock_);
  return listener_;
}

std::vector<std::string> TargetEngine::EndSessions(std::string_view target_name,
                                                   const std::vector<std::string>& initiators,
                                                   SessionChoice choice,
                                                   std::chrono::milliseconds wait) {
  const std::shared_ptr<Listener> listener = RunningListener();
  if (!listener) return {};
  return listener->registry().CloseSessions(
      target_name,
      [&](const SessionRegistry::Identity& session) {
        // Comparing the two truths covers both choices: a listed initiator gives true, which
        // equals true for kNamed and differs from false for kAllButNamed; an unlisted one gives
        // the reverse.
        return IsOneOfInitiators(initiators, session.initiator_name) == (choice == SessionChoice::kNamed);
      },
      wait);
}

std::vector<std::string> TargetEngine::EndChapSessions(std::string_view target_name, std::string_view chap_user,
                                                       std::chrono::milliseconds wait) {
  const std::shared_ptr<Listener> listener = RunningListener();
  // An empty name is how a session without CHAP is recorded, so letting it through would end all
  // such sessions on the target.
  if (!listener || chap_user.empty()) return {};
  return listener->registry().CloseSessions(
      target_name,
      [&](const SessionRegistry::Identity& session) { return !session.partner_link && session.chap_user == chap_user; },
      wait);
}

std::vector<std::string> TargetEngine::EndPartnerLinkSessions(std::string_view target_name,
                                                              const std::vector<std::string>& chap_names,
                                                              std::chrono::milliseconds wait) {
  const std::shared_ptr<Listener> listener = RunningListener();
  if (!listener || chap_names.empty()) return {};
  return listener->registry().CloseSessions(
      target_name,
      [&](const SessionRegistry::Identity& session) {
        // The flag is tested as well as the name because a CHAP permission and a partner link are
        // told apart by it alone once the names are equal.
        return session.partner_link &&
               std::find(chap_names.begin(), chap_names.end(), session.chap_user) != chap_names.end();
      },
      wait);
}

std::vector<SessionRegistry::Identity> TargetEngine::EndSessionsWhere(
    const std::function<bool(const SessionRegistry::Identity&)>& ends, std::chrono::milliseconds wait) {
  const std::shared_ptr<Listener> listener = RunningListener();
  if (!listener) return {};
  // The predicate is passed on unchanged, with no target filter, so it must check the target name
  // itself if that matters.
  return listener->registry().CloseSessionsWhere(ends, wait);
}

size_t TargetEngine::AbortTasks(std::string_view target_name, uint64_t lun,
                                const std::vector<std::string>& excepted_initiators) {
  const std::shared_ptr<Listener> listener = RunningListener();
  if (!listener) return 0;
  // With no excepted initiators the predicate accepts everyone. It runs under the registry's lock,
  // so it does no more than compare names.
  return listener->registry().AbortLunTasks(target_name, lun, [&](std::string_view initiator) {
    return !IsOneOfInitiators(excepted_initiators, initiator);
  });
}

void TargetEngine::Stop() {
  std::shared_ptr<Listener> listener;
  {
    std::lock_guard hold(lock_);
    // Moving the pointer out leaves listener_ null: later calls find the engine not running, and a
    // second Stop, such as the destructor's, does nothing.
    listener = std::move(listener_);
  }
  // Runs outside lock_, because stopping waits for connections and their tasks, and a backend
  // finishing a task may itself call AbortTasks, which needs that lock.
  if (listener) listener->Stop();
}

}  // namespace storage_service::iscsi
