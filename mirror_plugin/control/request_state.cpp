#include "mirror_plugin/control/request_state.h"

#include <cstring>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {

const char* ResultCodeText(uint32_t code) {
  switch (code) {
    case 2:
    case 5:
      return kInvalidPath;
    case 1:  // a missing right is no success
    case kResultNoRights:
      return "Failed : insufficient rights";
    case kResultCannotComplete:
      return kCannotComplete;
    case kResultOwnedByDevice:
      return kOwnedByDevice;
    case 6:
      return "Failed: unable to read given path";
    case 8:
      return "Failed: Specified file can not be opened";
    default:
      return kCompleted;
  }
}

ssc::Status FinishSinglePair(RequestState& state, void* answer, uint32_t* length,
                             uint32_t entry_length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  if (*length > entry_length) {
    // A handler that reports a length above the buffer's has written past what it was given.
    LogAlways("Invalid buffer length returned (%u > %u)!", *length, entry_length);
    *length = 0;
    return ssc::kStatusSuccess;
  }
  if (state.text.empty()) state.text = ResultCodeText(state.code);
  if (state.text.size() > kResultTextCapacity) {
    LogAlways("Result text of '%s' is too long (%u > %u characters)!", state.request.c_str(),
              static_cast<uint32_t>(state.text.size()), static_cast<uint32_t>(kResultTextCapacity));
    state.text = kInternalError;
  }
  LogDetail("Return param: '%s' = '%s'", state.request.c_str(), state.text.c_str());
  const ssc::Pairs pairs = {{state.request, state.text}};
  uint32_t room = entry_length;
  uint32_t needed = 0;
  ssc::WriteAnswer(pairs, nullptr, &needed);
  if (answer != nullptr && needed <= room) std::memset(answer, 0, room);
  const ssc::Status status = ssc::WriteAnswer(pairs, answer, &room);
  *length = room;
  return status;
}

}  // namespace duplane
