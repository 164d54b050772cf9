// Binary partner credentials through the shared table of the Base64 codec's callers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mirror_plugin/header/partner_info.h"
#include "platform/os/tests/base64_vectors.h"

namespace duplane {
namespace {

TEST(PartnerCredentialBase64, TheSharedVectors) {
  for (const auto& v : os::testing::kBase64Vectors) {
    std::map<uint32_t, Lv_Partner_Info> nodes;
    const std::string item = "#p0=0b" + std::string(v.text);
    const uint32_t result =
        Lv_Partner_Info::ParseField(Lv_Partner_Info::kFieldChapLogin, item.c_str(), nodes);
    EXPECT_EQ(result, v.partner ? 0u : 13u) << v.what;
    if (v.partner) {
      EXPECT_EQ(std::string(nodes[0].chap_login), v.bytes) << v.what;
    }
  }
}

}  // namespace
}  // namespace duplane
