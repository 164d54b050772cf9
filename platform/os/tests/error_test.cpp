#include "platform/os/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace os {
namespace {

TEST(ErrorText, GivesTheSystemTextOfKnownCodes) {
  const struct {
    ErrorCode code;
    const char* text;
  } cases[] = {
      {0, "The operation completed successfully."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {32, "The process cannot access the file because it is being used by another process."},
      {80, "The file exists."},
      {87, "The parameter is incorrect."},
      {183, "Cannot create a file when that file already exists."},
      {1168, "Element not found."},
      {10061, "No connection could be made because the target machine actively refused it."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
}

TEST(ErrorText, FallsBackForCodesWithoutText) {
  EXPECT_EQ(ErrorText(4242), "An unknown system error occurred (code: 4242).");
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), "An unknown system error occurred (code: 4294967295).");
  EXPECT_FALSE(HasErrorText(4242));
  EXPECT_TRUE(HasErrorText(kErrorFileNotFound));
  EXPECT_TRUE(HasErrorText(kErrorSuccess));
}

TEST(ErrorText, EveryCodeCallersStoreOrSendHasItsOwnText) {
  // These numbers travel on the wire and in files; each must keep a real text.
  const ErrorCode codes[] = {0,   1,   2,   3,    5,    6,    8,    13,   14,   19,   21,   32,
                             33,  38,  39,  50,   53,   80,   87,   112,  122,  123,  161,  183,
                             206, 234, 259, 995,  997,  1168, 1223, 1460, 1326, 5023, 6604,
                             10060, 10061};
  for (ErrorCode code : codes) {
    EXPECT_EQ(ErrorText(code).find("unknown system error"), std::string::npos) << "code " << code;
    EXPECT_EQ(ErrorText(code).find('\n'), std::string::npos) << "code " << code;
  }
}

TEST(ErrorText, NamedConstantsKeepTheirNumbers) {
  EXPECT_EQ(kErrorFileNotFound, 2u);
  EXPECT_EQ(kErrorPathNotFound, 3u);
  EXPECT_EQ(kErrorSharingViolation, 32u);
  EXPECT_EQ(kErrorFileExists, 80u);
  EXPECT_EQ(kErrorAlreadyExists, 183u);
  EXPECT_EQ(kErrorNoMoreItems, 259u);
  EXPECT_EQ(kErrorNotFound, 1168u);
  EXPECT_EQ(kErrorTimeout, 1460u);
  EXPECT_EQ(kErrorConnectionTimedOut, 10060u);
  EXPECT_EQ(kErrorConnectionRefused, 10061u);
}

TEST(ErrorFromErrno, MapsPosixErrorsToWindowsCodes) {
  const struct {
    int errno_value;
    ErrorCode code;
  } cases[] = {
      {0, kErrorSuccess},           {ENOENT, kErrorFileNotFound},
      {EACCES, kErrorAccessDenied}, {EPERM, kErrorAccessDenied},
      {EEXIST, kErrorFileExists},   {ENOSPC, kErrorDiskFull},
      {EINVAL, kErrorInvalidParameter}, {ENOMEM, kErrorNotEnoughMemory},
      {ENOTEMPTY, kErrorDirNotEmpty}, {ENAMETOOLONG, kErrorFilenameExceedsRange},
      {EBADF, kErrorInvalidHandle}, {ECONNREFUSED, kErrorConnectionRefused},
      {ETIMEDOUT, kErrorConnectionTimedOut}, {ECONNRESET, kErrorConnectionReset},
      {EXDEV, kErrorNotSameDevice}, {EPROTO, kErrorGenFailure},
      // Outside sockets (net.cpp's own), a process or thread the system cannot make now.
      {EAGAIN, kErrorNoSystemResources},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.errno_value), c.code) << c.errno_value;
}

TEST(ThreadError, BelongsToTheCallingThread) {
  SetThreadError(kErrorAccessDenied);
  ErrorCode seen_elsewhere = 99;
  std::thread other([&] {
    seen_elsewhere = ThreadError();
    SetThreadError(kErrorDiskFull);
  });
  other.join();
  EXPECT_EQ(seen_elsewhere, kErrorSuccess);
  EXPECT_EQ(ThreadError(), kErrorAccessDenied);
  EXPECT_EQ(SetThreadErrorFromErrno(ENOENT), kErrorFileNotFound);
  EXPECT_EQ(ThreadError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace os
