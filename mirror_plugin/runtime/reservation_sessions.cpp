#include "mirror_plugin/runtime/reservation_sessions.h"

#include <cstring>

namespace duplane {
namespace {

bool SameText(const StringBuf& held, const char* given) {
  return std::strcmp(held.c_str(), given != nullptr ? given : "") == 0;
}

}  // namespace

ResLunSessionRecord::ResLunSessionRecord(const char* target_name, uint32_t session_id,
                                         const char* initiator_name, uint8_t flag_b)
    : flag_b(flag_b),
      initiator_name_(initiator_name),
      target_name_(target_name),
      session_id_(session_id) {}

ResLunSessionRecord::~ResLunSessionRecord() {
  unit_attentions.clear();
  initiator_name_.Free();
  target_name_.Free();
}

ResLunSessionRecord* ResLunSessionEngine::registerSession(const char* target_name,
                                                          uint32_t session_id,
                                                          const char* initiator_name,
                                                          uint8_t flag_b) {
  auto* record = new ResLunSessionRecord(target_name, session_id, initiator_name, flag_b);
  SrwExclusiveGuard guard(&lock_);
  sessions_.push_back(record);
  return record;
}

template <typename Match>
ResLunSessionRecord* ResLunSessionEngine::Find(Match match) {
  SrwSharedGuard guard(&lock_);
  for (IntrusiveListItem* item = sessions_.begin(); item != sessions_.end(); item = item->next()) {
    auto* record = static_cast<ResLunSessionRecord*>(item);
    if (match(*record)) return record;
  }
  return nullptr;
}

ResLunSessionRecord* ResLunSessionEngine::findSession(const char* target_name,
                                                      uint32_t session_id) {
  return Find([&](const ResLunSessionRecord& record) {
    return record.session_id() == session_id && SameText(record.target_name(), target_name);
  });
}

ResLunSessionRecord* ResLunSessionEngine::findSessionByNames(const char* target_name,
                                                             const char* initiator_name) {
  return Find([&](const ResLunSessionRecord& record) {
    return SameText(record.target_name(), target_name) &&
           SameText(record.initiator_name(), initiator_name);
  });
}

}  // namespace duplane
