// The CHAP settings one node of a pair hands the other: they open only under the pair's secret,
// for that sender and receiver, whole; the sealed text shows none of them; what does not fit the
// form is refused on both sides.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/link/partner_chap_settings.h"

namespace duplane {
namespace {

// Sealing and opening take the same secret. The wrong secret tried further down has the same 64
// characters' length, so it can only be refused for its value, not for its size.
const std::string kPairSecret(64, 'a');
constexpr char kSender[] = "iqn.2026-12.local.lumivane:mirror-n1";
constexpr char kReceiver[] = "iqn.2026-12.local.lumivane:mirror-n3";

// The first entry leaves both mutual fields empty and the second fills them, so one round trip
// covers both shapes. Every text differs from the others, so a field written into its neighbour's
// place shows up as a mismatch.
std::vector<PartnerChapSetting> TwoSettings() {
  std::vector<PartnerChapSetting> settings(2);
  settings[0].target = "iqn.2026-12.local.lumivane:mirror-n2";
  settings[0].type = 1;
  settings[0].login = "partner-login";
  settings[0].password = "partner-chap-secret-1";
  settings[1].target = "iqn.2026-12.local.lumivane:mirror-n4";
  settings[1].type = 2;
  settings[1].login = "mutual-login";
  settings[1].password = "mutual-chap-secret-2";
  settings[1].mutual_name = "target-name";
  settings[1].mutual_secret = "target-chap-secret-3";
  return settings;
}

TEST(PartnerChapSettings, OpenWholeOnlyUnderThePairsSecretForTheirSenderAndReceiver) {
  const std::vector<PartnerChapSetting> given = TwoSettings();
  const std::string sealed = SealPartnerChapSettings(kPairSecret, kSender, kReceiver, given);
  ASSERT_FALSE(sealed.empty());
  for (const PartnerChapSetting& setting : given) {
    // The target and the type are left out of this search: only the logins and secrets are
    // required to be unreadable.
    for (const std::string* text : {&setting.login, &setting.password, &setting.mutual_name, &setting.mutual_secret}) {
      // The first entry's mutual fields are empty, and find() of an empty string returns 0 rather
      // than npos, which would fail the check for no reason.
      if (!text->empty()) {
        EXPECT_EQ(sealed.find(*text), std::string::npos) << *text << " readable in the sealed text";
      }
    }
  }
  const auto opened = OpenPartnerChapSettings(kPairSecret, kSender, kReceiver, sealed);
  ASSERT_TRUE(opened);
  // This has to stop the test on a mismatch, since the loop below indexes the opened list by the
  // given list's size.
  ASSERT_EQ(opened->size(), given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ((*opened)[i].target, given[i].target);
    EXPECT_EQ((*opened)[i].type, given[i].type);
    EXPECT_EQ((*opened)[i].login, given[i].login);
    EXPECT_EQ((*opened)[i].password, given[i].password);
    EXPECT_EQ((*opened)[i].mutual_name, given[i].mutual_name);
    EXPECT_EQ((*opened)[i].mutual_secret, given[i].mutual_secret);
  }
  // Equal input seals to different text on each call, so sealed texts can't be compared to tell
  // whether the settings changed.
  EXPECT_NE(SealPartnerChapSettings(kPairSecret, kSender, kReceiver, given), sealed) << "a nonce of its own each time";

  std::string altered = sealed;
  // A '0' becomes '1' and anything else becomes '0', so exactly one character changes whatever
  // stood there, and the length stays the same.
  altered[altered.size() / 2] = altered[altered.size() / 2] == '0' ? '1' : '0';
  // Each row departs in one argument from the call that opened above, so a refusal can be put down
  // to that argument alone. The "huge" row is the eight characters of its prefix longer than the
  // limit.
  struct Refused {
    const char* what;
    std::string secret, sender, receiver, sealed;
  } refused[] = {
      {"another pair's secret", std::string(64, 'b'), kSender, kReceiver, sealed},
      {"the other direction", kPairSecret, kReceiver, kSender, sealed},
      {"another sender", kPairSecret, "iqn.2026-12.local.lumivane:mirror-n2", kReceiver, sealed},
      {"another receiver", kPairSecret, kSender, "iqn.2026-12.local.lumivane:mirror-n2", sealed},
      {"one digit changed", kPairSecret, kSender, kReceiver, altered},
      {"cut short", kPairSecret, kSender, kReceiver, sealed.substr(0, sealed.size() - 2)},
      {"no sealed text", kPairSecret, kSender, kReceiver, "partner-chap-secret-1"},
      {"empty", kPairSecret, kSender, kReceiver, ""},
      {"huge", kPairSecret, kSender, kReceiver, "sealed1:" + std::string(kMaxSealedPartnerChapSettings, '0')},
  };
  for (const Refused& row : refused) {
    EXPECT_FALSE(OpenPartnerChapSettings(row.secret, row.sender, row.receiver, row.sealed)) << row.what;
  }
}

TEST(PartnerChapSettings, WhatDoesNotFitTheFormIsNotSealed) {
  // Each entry breaks one rule. Types 0 and 4 lie on either side of the 1 and 2 used above, and
  // the oversized rows go one past their limit.
  const std::vector<std::function<void(std::vector<PartnerChapSetting>&)>> spoil = {
      [](auto& s) { s[0].type = 0; },
      [](auto& s) { s[0].type = 4; },
      [](auto& s) { s[0].target.clear(); },
      [](auto& s) { s[1].password.assign(kMaxPartnerChapText + 1, 'x'); },
      [](auto& s) { s[1].target.assign(kMaxPartnerChapText + 1, 'x'); },
      [](auto& s) { s.resize(kMaxPartnerChapSettings + 1, s[0]); },
  };
  for (size_t i = 0; i < spoil.size(); ++i) {
    // A fresh list for each row keeps one row's fault from hiding whether the next is noticed.
    std::vector<PartnerChapSetting> settings = TwoSettings();
    spoil[i](settings);
    // One bad entry refuses the whole list: in the password row the first entry is still good, yet
    // nothing is sealed.
    EXPECT_TRUE(SealPartnerChapSettings(kPairSecret, kSender, kReceiver, settings).empty()) << "row " << i;
  }
  // A first secret of the receiver's links with another partner travels in the same form.
  std::vector<PartnerChapSetting> introduced = TwoSettings();
  introduced[0].type = kPairLinkSecretSetting;
  // If sealing refused this type it would return an empty text, which doesn't open either, so the
  // one assertion below covers both steps.
  const std::optional<std::vector<PartnerChapSetting>> opened_introduction = OpenPartnerChapSettings(
      kPairSecret, kSender, kReceiver, SealPartnerChapSettings(kPairSecret, kSender, kReceiver, introduced));
  ASSERT_TRUE(opened_introduction);
  EXPECT_EQ((*opened_introduction)[0].type, kPairLinkSecretSetting);
  EXPECT_EQ((*opened_introduction)[0].password, introduced[0].password);
  // The longest texts of the form fit.
  std::vector<PartnerChapSetting> longest = TwoSettings();
  // The list is filled to the largest count with copies of the second entry; the loop then
  // stretches all five texts to the limit, giving the largest list the form allows.
  longest.resize(kMaxPartnerChapSettings, longest[1]);
  for (PartnerChapSetting& setting : longest) {
    for (std::string* text : {&setting.target, &setting.login, &setting.password, &setting.mutual_name, &setting.mutual_secret}) {
      text->assign(kMaxPartnerChapText, 'y');
    }
  }
  const std::string sealed = SealPartnerChapSettings(kPairSecret, kSender, kReceiver, longest);
  ASSERT_FALSE(sealed.empty());
  // Whatever length limit the opener applies must leave room for this text, so raising the count
  // or text limit alone can fail here.
  const auto opened = OpenPartnerChapSettings(kPairSecret, kSender, kReceiver, sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->size(), kMaxPartnerChapSettings);
  // The last field of the last entry is where a cut at the end would show.
  EXPECT_EQ(opened->back().mutual_secret, std::string(kMaxPartnerChapText, 'y'));
}

}  // namespace
}  // namespace duplane
