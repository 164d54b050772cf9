// Basic credentials through the shared table of the Base64 codec's callers.
#include <gtest/gtest.h>

#include <string>

#include "platform/cim/http/http_message.h"
#include "platform/os/tests/base64_vectors.h"

namespace cimhttp {
namespace {

TEST(BasicAuthorizationBase64, TheSharedVectors) {
  for (const auto& v : os::testing::kBase64Vectors) {
    std::string user, password;
    const bool parsed =
        parse_basic_authorization("Basic " + std::string(v.text), &user, &password);
    EXPECT_EQ(parsed, v.httpBasic) << v.what;
    if (parsed) {
      EXPECT_EQ(user + ":" + password, v.bytes) << v.what;
    }
  }
}

}  // namespace
}  // namespace cimhttp
