// The texts libiscsi reports for a refused login and what the initiators make of them.
#include "platform/iscsi/common/login_failure.h"

#include <gtest/gtest.h>

namespace initiator {
namespace {

// One error text and the outcome expected from it. The CHAP name is a pointer so that null can
// stand for "none", which an empty string would not tell apart from an empty name.
struct FailureCase {
  const char* text;
  os::ErrorCode code;
  const char* target_chap_name;  // null: none learned
};

// The number in parentheses decides, not the words before it: "Authentication failure(5x3)" falls
// back to the general failure code although 513 under the same words is a logon failure. The
// number is the iSCSI status class times 256 plus its detail, so 513 is 2 * 256 + 1.
TEST(LoginFailureTest, MapsLibiscsiTextsToTheCallersCodes) {
  const FailureCase cases[] = {
      {"Failed to log in to target. Status: Authentication failure(513)", os::kErrorLogonFailure, nullptr},
      {"Failed to log in to target. Status: Authorization failure(514)", os::kErrorLogonFailure, nullptr},
      {"Failed to log in to target. Status: Target not found(515)", os::kErrorNotFound, nullptr},
      {"Failed to log in to target. Status: Target removed(516)", os::kErrorNotFound, nullptr},
      {"Failed to log in to target. Status: Service unavailable(769)", os::kErrorNotReady, nullptr},
      {"Failed to log in to target. Status: Target moved temporarily(257)", os::kErrorFunctionFailed, nullptr},
      {"Failed to log in to target. Wrong CHAP targetname received: target-user", os::kErrorLogonFailure,
       "target-user"},
      {"Authentication failed. Invalid CHAP_R response from the target", os::kErrorLogonFailure, nullptr},
      {"Failed to log in to target. Status: Authentication failure(5x3)", os::kErrorFunctionFailed, nullptr},
      {"socket error", os::kErrorFunctionFailed, nullptr},
  };
  for (const FailureCase& c : cases) {
    const LoginFailure failure = InterpretLoginError(c.text);
    EXPECT_EQ(failure.code, c.code) << c.text;
    // Absence needs its own check, because a null expectation cannot be compared as text.
    if (c.target_chap_name == nullptr) {
      EXPECT_FALSE(failure.target_chap_name) << c.text;
    } else {
      EXPECT_EQ(failure.target_chap_name, c.target_chap_name) << c.text;
    }
  }
}

}  // namespace
}  // namespace initiator
