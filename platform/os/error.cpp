#include "platform/os/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace os {
namespace {

struct ErrorMessage {
  ErrorCode code;
  const char* text;
};

// Sorted by code: looked up by binary search.
constexpr ErrorMessage kMessages[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command."},
    {kErrorInvalidData, "The data is invalid."},
    {kErrorOutOfMemory, "Not enough memory resources are available to complete this operation."},
    {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
    {kErrorNoMoreFiles, "There are no more files."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorBadUnit, "The system cannot find the device specified."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorGenFailure, "A device attached to the system is not functioning."},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {kErrorLockViolation,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {kErrorHandleEof, "Reached the end of the file."},
    {kErrorHandleDiskFull, "The disk is full."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorBadNetPath, "The network path was not found."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorNetWriteFault, "A write fault occurred on the network."},
    {kErrorBrokenPipe, "The pipe has been ended."},
    {kErrorBufferOverflow, "The file name is too long."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorModNotFound, "The specified module could not be found."},
    {kErrorProcNotFound, "The specified procedure could not be found."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorBadPathname, "The specified path is invalid."},
    {kErrorBusy, "The requested resource is in use."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorBadExeFormat, "The module is not a valid shared library."},
    {kErrorFilenameExceedsRange, "The filename or extension is too long."},
    {kErrorMoreData, "More data is available."},
    {kErrorWaitTimeout, "The wait operation timed out."},
    {kErrorNoMoreItems, "No more data is available."},
    {kErrorDirectory, "The directory name is invalid."},
    {kErrorAppInitFailure, "The application was unable to start correctly."},
    {kErrorUserApc, "A user-mode asynchronous procedure call was delivered."},
    {kErrorNotCapable, "The requested operation is not possible on this system."},
    {kErrorOperationAborted,
     "The I/O operation has been aborted because of either a thread exit or an application "
     "request."},
    {kErrorIoPending, "Overlapped I/O operation is in progress."},
    {kErrorFileInvalid, "The volume for a file has been externally altered so that the opened "
                        "file is no longer valid."},
    {kErrorServiceAlreadyRunning, "An instance of the service is already running."},
    {kErrorInvalidServiceAccount, "The account name is invalid or does not exist, or the password "
                                  "is invalid for the account name specified."},
    {kErrorServiceDisabled, "The service cannot be started, either because it is disabled or "
                            "because it has no enabled devices associated with it."},
    {kErrorCircularDependency, "Circular service dependency was specified."},
    {kErrorServiceDoesNotExist, "The specified service does not exist as an installed service."},
    {kErrorServiceNotActive, "The service has not been started."},
    {kErrorServiceLogonFailed, "The service did not start due to a logon failure."},
    {kErrorServiceExists, "The specified service already exists."},
    {kErrorNoUnicodeTranslation,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {kErrorShutdownInProgress, "A system shutdown is in progress."},
    {kErrorDiskOperationFailed, "While accessing the hard disk, a disk operation failed even "
                                "after retries."},
    {kErrorDdeFail, "An error occurred in sending the command to the application."},
    {kErrorDeviceNotConnected, "The device is not connected."},
    {kErrorNotFound, "Element not found."},
    {kErrorCancelled, "The operation was canceled by the user."},
    {kErrorConnectionInvalid, "An operation was attempted on a nonexistent network connection."},
    {kErrorRetry, "The operation could not be completed. A retry should be performed."},
    {kErrorAlreadyInitialized, "An attempt was made to perform an initialization operation when "
                               "initialization has already been completed."},
    {kErrorOnlyIfConnected,
     "This operation is supported only when you are connected to the server."},
    {kErrorUnidentifiedError, "Unspecified error."},
    {kErrorLogonFailure, "The user name or password is incorrect."},
    {kErrorInternalError, "An internal error occurred."},
    {kErrorFileCorrupt, "The file or directory is corrupted and unreadable."},
    {kErrorNoSystemResources, "Insufficient system resources exist to complete the requested service."},
    {kErrorTimeout, "This operation returned because the timeout period expired."},
    {kErrorXmlParseError, "The XML data could not be parsed."},
    {kErrorUnknownFeature, "The feature is not recognized."},
    {kErrorFunctionFailed, "Function failed during execution."},
    {kErrorUnsupportedType, "Data of this type is not supported."},
    {kErrorInvalidPatchXml, "The XML patch data is invalid."},
    {kErrorNotConnected, "The network connection does not exist."},
    {kErrorRequestRefused, "The operator or administrator has refused the request."},
    {kErrorInvalidState, "The group or resource is not in the correct state to perform the "
                         "requested operation."},
    {kErrorLogBlockIncomplete, "Log block is incomplete."},
    {kErrorLogInvalidRange, "Attempt to access beyond the end of the log."},
    {kErrorLogBlocksExhausted, "Log space is exhausted."},
    {kErrorLogReadContextInvalid, "The log read context is invalid."},
    {kErrorLogBlockInvalid, "Log block is invalid."},
    {kErrorLogMetadataCorrupt, "Log metadata is corrupt."},
    {kErrorLogMetadataInconsistent, "Log metadata is inconsistent."},
    {kErrorLogCantDelete, "Log cannot be deleted."},
    {kErrorLogTailInvalid, "The log tail is invalid."},
    {kErrorLogFull, "Log space is full."},
    {kErrorLogArchiveNotInProgress, "Log archive is not in progress."},
    {kErrorLogNotEnoughContainers, "The log has too few containers."},
    {kErrorLogContainerReadFailed, "Log container could not be read."},
    {kErrorLogContainerWriteFailed, "Log container could not be written."},
    {kErrorLogContainerOpenFailed, "Log container could not be opened."},
    {kErrorLogContainerStateInvalid, "Log container is in an invalid state."},
    {kErrorLogStateInvalid, "Log is in an invalid state."},
    {kErrorLogMetadataFlushFailed, "Log metadata could not be flushed."},
    {kErrorLogCorruptionDetected, "The log has detected corruption."},
    {kErrorSocketInterrupted, "A blocking operation was interrupted."},
    {kErrorSocketWouldBlock, "A non-blocking socket operation could not be completed "
                             "immediately."},
    {kErrorSocketInProgress, "A blocking operation is currently executing."},
    {kErrorSocketAlready,
     "An operation was attempted on a non-blocking socket that already had an operation in "
     "progress."},
    {kErrorNotSocket, "An operation was attempted on something that is not a socket."},
    {kErrorSocketMessageSize, "A message sent on a datagram socket was larger than the internal "
                              "message buffer."},
    {kErrorAddressInUse, "Only one usage of each socket address is normally permitted."},
    {kErrorAddressNotAvailable, "The requested address is not valid in its context."},
    {kErrorNetworkDown, "A socket operation encountered a dead network."},
    {kErrorNetworkUnreachable, "A socket operation was attempted to an unreachable network."},
    {kErrorConnectionAborted,
     "An established connection was aborted by the software in your host machine."},
    {kErrorConnectionReset, "An existing connection was forcibly closed by the remote host."},
    {kErrorSocketNotConnected, "A request to send or receive data was disallowed because the "
                               "socket is not connected."},
    {kErrorSocketShutdown, "A request to send or receive data was disallowed because the socket "
                           "had already been shut down."},
    {kErrorConnectionTimedOut,
     "A connection attempt failed because the connected party did not properly respond after a "
     "period of time, or established connection failed because connected host has failed to "
     "respond."},
    {kErrorConnectionRefused,
     "No connection could be made because the target machine actively refused it."},
    {kErrorHostUnreachable, "A socket operation was attempted to an unreachable host."},
    {kErrorHostNotFound, "No such host is known."},
};

static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                             [](const ErrorMessage& a, const ErrorMessage& b) {
                               return a.code < b.code;
                             }),
              "kMessages must stay sorted by code");

thread_local ErrorCode t_last_error = kErrorSuccess;

const ErrorMessage* FindMessage(ErrorCode code) {
  const auto* found =
      std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                       [](const ErrorMessage& entry, ErrorCode value) { return entry.code < value; });
  return found != std::end(kMessages) && found->code == code ? found : nullptr;
}

}  // namespace

bool HasErrorText(ErrorCode code) { return FindMessage(code) != nullptr; }

std::string ErrorText(ErrorCode code) {
  if (const ErrorMessage* found = FindMessage(code)) return found->text;
  char text[96];
  std::snprintf(text, sizeof text, "An unknown system error occurred (code: %u).",
                static_cast<unsigned>(code));
  return text;
}

std::string SystemErrorDescription(ErrorCode code) {
  const ErrorMessage* found = FindMessage(code);
  return SystemErrorDescription(found ? std::string_view(found->text) : std::string_view(), code);
}

std::string SystemErrorDescription(std::string_view message, ErrorCode code) {
  const std::string number = std::to_string(static_cast<std::int32_t>(code));
  std::string text;
  for (const char c : message) {
    if (c != '\r') text += c;
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.pop_back();
  if (text.empty()) return "An unknown system error occurred (code: " + number + ").";
  text += " (code: " + number + ")";
  if (text.size() > kSystemErrorDescriptionLimit) {
    std::size_t end = kSystemErrorDescriptionLimit;
    // Back to the first byte of the character the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  return text;
}

ErrorCode ErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EILSEQ: return kErrorNoUnicodeTranslation;
    case EXDEV: return kErrorNotSameDevice;
    case EROFS: return kErrorWriteProtect;
    case ENODEV:
    case ENXIO: return kErrorBadUnit;
    case EIO: return kErrorGenFailure;
    case ENOLCK: return kErrorLockViolation;
    case ENOSYS:
    case EOPNOTSUPP: return kErrorNotSupported;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ERANGE:
    case E2BIG: return kErrorInsufficientBuffer;
    case ENAMETOOLONG: return kErrorFilenameExceedsRange;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ELOOP: return kErrorBadPathname;
    case EBUSY:
    case ETXTBSY: return kErrorBusy;
    case ECANCELED: return kErrorOperationAborted;
    case EINTR: return kErrorSocketInterrupted;
    case EAGAIN: return kErrorNoSystemResources;  // sockets say "would block" (net.cpp)
    case EINPROGRESS: return kErrorSocketInProgress;
    case EALREADY: return kErrorSocketAlready;
    case ENOTSOCK: return kErrorNotSocket;
    case EMSGSIZE: return kErrorSocketMessageSize;
    case EADDRINUSE: return kErrorAddressInUse;
    case EADDRNOTAVAIL: return kErrorAddressNotAvailable;
    case ENETDOWN: return kErrorNetworkDown;
    case ENETUNREACH: return kErrorNetworkUnreachable;
    case ECONNABORTED: return kErrorConnectionAborted;
    case ECONNRESET: return kErrorConnectionReset;
    case ENOTCONN: return kErrorSocketNotConnected;
    case ESHUTDOWN: return kErrorSocketShutdown;
    case ETIMEDOUT: return kErrorConnectionTimedOut;
    case ECONNREFUSED: return kErrorConnectionRefused;
    case EHOSTUNREACH: return kErrorHostUnreachable;
    default: return kErrorGenFailure;
  }
}

ErrorCode SetThreadError(ErrorCode code) {
  t_last_error = code;
  return code;
}

ErrorCode ThreadError() { return t_last_error; }

ErrorCode SetThreadErrorFromErrno(int errno_value) {
  const ErrorCode code = ErrorFromErrno(errno_value);
  t_last_error = code;
  return code;
}

}  // namespace os
