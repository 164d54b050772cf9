// Operational negotiation key by key: each offer and the answer the target gives by the key's
// rule, and the values the session then runs with.
#include <string>

#include <gtest/gtest.h>

#include "platform/storage_service/iscsi/negotiation.h"

namespace storage_service::iscsi {
namespace {

using namespace std::string_literals;

struct OfferCase {
  SessionType type;
  TextKey offer;
  std::string answer;  // the whole answer text, pairs ended by NUL
};

TEST(NegotiationTest, AnswersEachKeyByItsRule) {
  const OfferCase cases[] = {
      {SessionType::kNormal, {"HeaderDigest", "CRC32C,None"}, "HeaderDigest=CRC32C\0"s},
      {SessionType::kNormal, {"HeaderDigest", "None,CRC32C"}, "HeaderDigest=None\0"s},
      {SessionType::kNormal, {"DataDigest", "MD5"}, "DataDigest=Reject\0"s},
      {SessionType::kNormal, {"MaxBurstLength", "4096"}, "MaxBurstLength=4096\0"s},
      {SessionType::kNormal, {"MaxBurstLength", "0x1000"}, "MaxBurstLength=4096\0"s},
      {SessionType::kNormal, {"MaxBurstLength", "16777216"}, "MaxBurstLength=Reject\0"s},
      {SessionType::kNormal, {"FirstBurstLength", "100"}, "FirstBurstLength=Reject\0"s},
      {SessionType::kNormal, {"FirstBurstLength", "abc"}, "FirstBurstLength=Reject\0"s},
      {SessionType::kNormal, {"MaxOutstandingR2T", "4"}, "MaxOutstandingR2T=1\0"s},
      {SessionType::kNormal, {"InitialR2T", "No"}, "InitialR2T=No\0"s},
      {SessionType::kNormal, {"InitialR2T", "Yes"}, "InitialR2T=Yes\0"s},
      {SessionType::kNormal, {"ImmediateData", "Yes"}, "ImmediateData=Yes\0"s},
      {SessionType::kNormal, {"ImmediateData", "No"}, "ImmediateData=No\0"s},
      {SessionType::kNormal, {"DataPDUInOrder", "No"}, "DataPDUInOrder=Yes\0"s},
      {SessionType::kNormal, {"IFMarker", "Yes"}, "IFMarker=No\0"s},
      {SessionType::kNormal, {"ErrorRecoveryLevel", "2"}, "ErrorRecoveryLevel=0\0"s},
      {SessionType::kNormal, {"DefaultTime2Wait", "5"}, "DefaultTime2Wait=5\0"s},
      {SessionType::kNormal, {"DefaultTime2Retain", "20"}, "DefaultTime2Retain=0\0"s},
      {SessionType::kNormal, {"MaxConnections", "8"}, "MaxConnections=1\0"s},
      {SessionType::kNormal, {"MaxRecvDataSegmentLength", "8192"},
       "MaxRecvDataSegmentLength=262144\0"s},  // declarative: the target declares its own
      {SessionType::kNormal, {"X-com.example.tune", "1"}, "X-com.example.tune=NotUnderstood\0"s},
      {SessionType::kDiscovery, {"MaxBurstLength", "4096"}, "MaxBurstLength=Irrelevant\0"s},
      {SessionType::kDiscovery, {"InitialR2T", "No"}, "InitialR2T=Irrelevant\0"s},
      {SessionType::kDiscovery, {"HeaderDigest", "None"}, "HeaderDigest=None\0"s},
  };
  for (const OfferCase& c : cases) {
    OperationalNegotiator negotiator(TargetLimits{}, c.type);
    TextWriter answer;
    EXPECT_TRUE(negotiator.Negotiate(c.offer, &answer)) << c.offer.name;
    EXPECT_EQ(answer.text(), c.answer) << c.offer.name << "=" << c.offer.value;
  }
  // A key that is not operational is left to the login.
  OperationalNegotiator negotiator(TargetLimits{}, SessionType::kNormal);
  TextWriter answer;
  EXPECT_FALSE(negotiator.Negotiate({"TargetName", "iqn.2026-12.local.lumivane:x"}, &answer));
  EXPECT_TRUE(answer.empty());
}

// FirstBurstLength never exceeds MaxBurstLength, in what the target answers as in what it
// runs with, even when its own limits have them the other way round.
TEST(NegotiationTest, FirstBurstNeverExceedsMaxBurst) {
  TargetLimits limits;
  limits.max_burst_length = 65536;
  limits.first_burst_length = 262144;
  OperationalNegotiator negotiator(limits, SessionType::kNormal);
  TextWriter answer;
  ASSERT_TRUE(negotiator.Negotiate({"MaxBurstLength", "262144"}, &answer));
  ASSERT_TRUE(negotiator.Negotiate({"FirstBurstLength", "262144"}, &answer));
  EXPECT_EQ(answer.text(), "MaxBurstLength=65536\0FirstBurstLength=65536\0"s);
  EXPECT_EQ(negotiator.parameters().max_burst_length, 65536u);
  EXPECT_EQ(negotiator.parameters().first_burst_length, 65536u);
}

}  // namespace
}  // namespace storage_service::iscsi
