#include "mirror_plugin/runtime/error_mapping.h"

#include <cerrno>

#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/error.h"
#include "platform/os/host.h"

namespace duplane {
namespace {

// The second Windows code that the run time reads as "already exists".
constexpr uint32_t kErrorAlsoExists = 2014;

}  // namespace

int Win32ErrorToErrno(uint32_t code) {
  int value;
  switch (code) {
    case os::kErrorSuccess:
      value = errno_value::kNone;
      break;
    case os::kErrorFileNotFound:
    case os::kErrorNotFound:
      value = errno_value::kNoEntry;
      break;
    case os::kErrorTooManyOpenFiles:
      value = errno_value::kTooManyFiles;
      break;
    case os::kErrorAccessDenied:
      value = errno_value::kAccessDenied;
      break;
    case os::kErrorInvalidData:
      value = errno_value::kIllegalSequence;
      break;
    case os::kErrorInvalidParameter:
      value = errno_value::kInvalid;
      break;
    case os::kErrorInsufficientBuffer:
      value = errno_value::kArgumentTooBig;
      break;
    case os::kErrorAlreadyInitialized:
    case kErrorAlsoExists:
      value = errno_value::kExists;
      break;
    case os::kErrorTimeout:
      value = errno_value::kBusy;
      break;
    default:
      value = static_cast<int>(code);
      break;
  }
  errno = value;
  return value;
}

std::string GetHostDnsName() {
  std::string name = os::FullyQualifiedHostName();
  if (name.empty()) Win32ErrorToErrno(os::ThreadError());
  return name;
}

}  // namespace duplane
