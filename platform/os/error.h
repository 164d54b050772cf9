#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Windows error codes of the operating-system layer. The numbers are kept exactly: they travel
// on the wire, are stored in files and are compared by callers, so a constant never changes
// its value. Every function of the layer that fails reports one of these codes.
namespace os {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorInvalidFunction = 1;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorTooManyOpenFiles = 4;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorInvalidData = 13;
inline constexpr ErrorCode kErrorOutOfMemory = 14;
inline constexpr ErrorCode kErrorNotSameDevice = 17;
inline constexpr ErrorCode kErrorNoMoreFiles = 18;
inline constexpr ErrorCode kErrorWriteProtect = 19;
inline constexpr ErrorCode kErrorBadUnit = 20;
inline constexpr ErrorCode kErrorNotReady = 21;
inline constexpr ErrorCode kErrorGenFailure = 31;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorLockViolation = 33;
inline constexpr ErrorCode kErrorHandleEof = 38;
inline constexpr ErrorCode kErrorHandleDiskFull = 39;
inline constexpr ErrorCode kErrorNotSupported = 50;
inline constexpr ErrorCode kErrorBadNetPath = 53;
inline constexpr ErrorCode kErrorFileExists = 80;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorNetWriteFault = 88;
inline constexpr ErrorCode kErrorBrokenPipe = 109;
inline constexpr ErrorCode kErrorBufferOverflow = 111;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorInsufficientBuffer = 122;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorModNotFound = 126;
inline constexpr ErrorCode kErrorProcNotFound = 127;
inline constexpr ErrorCode kErrorDirNotEmpty = 145;
inline constexpr ErrorCode kErrorBadPathname = 161;
inline constexpr ErrorCode kErrorBusy = 170;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorBadExeFormat = 193;
inline constexpr ErrorCode kErrorFilenameExceedsRange = 206;
inline constexpr ErrorCode kErrorMoreData = 234;
inline constexpr ErrorCode kErrorWaitTimeout = 258;
inline constexpr ErrorCode kErrorNoMoreItems = 259;
inline constexpr ErrorCode kErrorDirectory = 267;
inline constexpr ErrorCode kErrorInvalidAddress = 487;
inline constexpr ErrorCode kErrorAppInitFailure = 575;
inline constexpr ErrorCode kErrorUserApc = 737;
inline constexpr ErrorCode kErrorNotCapable = 775;
inline constexpr ErrorCode kErrorOperationAborted = 995;
inline constexpr ErrorCode kErrorIoPending = 997;
inline constexpr ErrorCode kErrorFileInvalid = 1006;
// Service control manager results, compared by the callers that start and stop services.
inline constexpr ErrorCode kErrorServiceAlreadyRunning = 1056;
inline constexpr ErrorCode kErrorInvalidServiceAccount = 1057;
inline constexpr ErrorCode kErrorServiceDisabled = 1058;
inline constexpr ErrorCode kErrorCircularDependency = 1059;
inline constexpr ErrorCode kErrorServiceDoesNotExist = 1060;
inline constexpr ErrorCode kErrorServiceNotActive = 1062;
inline constexpr ErrorCode kErrorServiceLogonFailed = 1069;
inline constexpr ErrorCode kErrorServiceExists = 1073;
inline constexpr ErrorCode kErrorNoUnicodeTranslation = 1113;
inline constexpr ErrorCode kErrorShutdownInProgress = 1115;
inline constexpr ErrorCode kErrorIoDevice = 1117;
inline constexpr ErrorCode kErrorDiskOperationFailed = 1127;
inline constexpr ErrorCode kErrorDdeFail = 1156;
inline constexpr ErrorCode kErrorDeviceNotConnected = 1167;
inline constexpr ErrorCode kErrorNotFound = 1168;
inline constexpr ErrorCode kErrorCancelled = 1223;
inline constexpr ErrorCode kErrorConnectionInvalid = 1229;
inline constexpr ErrorCode kErrorRetry = 1237;
inline constexpr ErrorCode kErrorAlreadyInitialized = 1247;
inline constexpr ErrorCode kErrorOnlyIfConnected = 1251;
inline constexpr ErrorCode kErrorUnidentifiedError = 1287;
inline constexpr ErrorCode kErrorLogonFailure = 1326;
inline constexpr ErrorCode kErrorInternalError = 1359;
inline constexpr ErrorCode kErrorFileCorrupt = 1392;
inline constexpr ErrorCode kErrorNoSystemResources = 1450;
inline constexpr ErrorCode kErrorTimeout = 1460;
inline constexpr ErrorCode kErrorXmlParseError = 1465;
inline constexpr ErrorCode kErrorUnknownFeature = 1606;
inline constexpr ErrorCode kErrorFunctionFailed = 1627;
inline constexpr ErrorCode kErrorUnsupportedType = 1630;
inline constexpr ErrorCode kErrorInvalidPatchXml = 1650;
inline constexpr ErrorCode kErrorNotConnected = 2250;
inline constexpr ErrorCode kErrorRequestRefused = 4320;
inline constexpr ErrorCode kErrorRemoteStorageNotActive = 4351;
inline constexpr ErrorCode kErrorInvalidState = 5023;
inline constexpr ErrorCode kErrorLogBlockIncomplete = 6603;
inline constexpr ErrorCode kErrorLogInvalidRange = 6604;
inline constexpr ErrorCode kErrorLogBlocksExhausted = 6605;
inline constexpr ErrorCode kErrorLogReadContextInvalid = 6606;
inline constexpr ErrorCode kErrorLogBlockInvalid = 6609;
inline constexpr ErrorCode kErrorLogMetadataCorrupt = 6612;
inline constexpr ErrorCode kErrorLogMetadataInconsistent = 6614;
inline constexpr ErrorCode kErrorLogCantDelete = 6616;
inline constexpr ErrorCode kErrorLogTailInvalid = 6627;
inline constexpr ErrorCode kErrorLogFull = 6628;
inline constexpr ErrorCode kErrorLogArchiveNotInProgress = 6632;
inline constexpr ErrorCode kErrorLogNotEnoughContainers = 6635;
inline constexpr ErrorCode kErrorLogContainerReadFailed = 6639;
inline constexpr ErrorCode kErrorLogContainerWriteFailed = 6640;
inline constexpr ErrorCode kErrorLogContainerOpenFailed = 6641;
inline constexpr ErrorCode kErrorLogContainerStateInvalid = 6642;
inline constexpr ErrorCode kErrorLogStateInvalid = 6643;
inline constexpr ErrorCode kErrorLogMetadataFlushFailed = 6645;
inline constexpr ErrorCode kErrorLogCorruptionDetected = 6817;
// Socket errors keep their Winsock numbers.
inline constexpr ErrorCode kErrorSocketInterrupted = 10004;
inline constexpr ErrorCode kErrorSocketWouldBlock = 10035;
inline constexpr ErrorCode kErrorSocketInProgress = 10036;
inline constexpr ErrorCode kErrorSocketAlready = 10037;
inline constexpr ErrorCode kErrorNotSocket = 10038;
inline constexpr ErrorCode kErrorSocketMessageSize = 10040;
inline constexpr ErrorCode kErrorAddressInUse = 10048;
inline constexpr ErrorCode kErrorAddressNotAvailable = 10049;
inline constexpr ErrorCode kErrorNetworkDown = 10050;
inline constexpr ErrorCode kErrorNetworkUnreachable = 10051;
inline constexpr ErrorCode kErrorConnectionAborted = 10053;
inline constexpr ErrorCode kErrorConnectionReset = 10054;
inline constexpr ErrorCode kErrorSocketNotConnected = 10057;
inline constexpr ErrorCode kErrorSocketShutdown = 10058;
inline constexpr ErrorCode kErrorConnectionTimedOut = 10060;
inline constexpr ErrorCode kErrorConnectionRefused = 10061;
inline constexpr ErrorCode kErrorHostUnreachable = 10065;
inline constexpr ErrorCode kErrorHostNotFound = 11001;

// The English message text of a code, one sentence ending in a full stop, without line breaks.
// A code without a text of its own gives "An unknown system error occurred (code: N)." with N the
// code in decimal. Safe from any thread.
std::string ErrorText(ErrorCode code);
// The code has a message text of its own (ErrorText gives more than the unknown-error text).
bool HasErrorText(ErrorCode code);

// How the suite's tools describe a system error to people (the automation library's error texts,
// the service tool's lines): the code's message with every carriage return removed and trailing
// blanks, tabs and line feeds stripped, then " (code: N)", the whole cut to at most
// kSystemErrorDescriptionLimit bytes (never inside a character); for a code without a message
// "An unknown system error occurred (code: N)."; N is the code as a signed 32-bit number, so
// 0xFFFFFFFF shows as -1. Safe from any thread.
inline constexpr std::size_t kSystemErrorDescriptionLimit = 4096;
std::string SystemErrorDescription(ErrorCode code);
// The same for `message`, the text the system gave for `code` (empty: it gave none).
std::string SystemErrorDescription(std::string_view message, ErrorCode code);

// The code that stands for a POSIX errno value (ENOENT gives kErrorFileNotFound, ECONNREFUSED
// kErrorConnectionRefused, ...); 0 gives kErrorSuccess, an errno without a closer match
// kErrorGenFailure.
ErrorCode ErrorFromErrno(int errno_value);

// The calling thread's last error, read after a failed call. Every function of
// the layer that fails stores its code here too; success leaves it unchanged unless said.
// SetThreadError returns `code`, so a failing function can end with `return SetThreadError(x);`.
ErrorCode SetThreadError(ErrorCode code);
ErrorCode ThreadError();

// Maps `errno_value` with ErrorFromErrno, stores it as the thread's last error and returns it.
ErrorCode SetThreadErrorFromErrno(int errno_value);

}  // namespace os
