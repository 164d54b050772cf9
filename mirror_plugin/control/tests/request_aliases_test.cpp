/*
 * Checks how a client's request names are turned into those the dispatcher knows, first on the
 * pairs alone and then through the whole dispatch. NamesOf and PairsOf build a raw array of name
 * and value pointers, pass it to WithDispatcherNames and copy the outcome into strings that can be
 * compared. The later tests give the client's form to DispatchControlRequest with a FakeDevice and
 * compare what the device wrote down. The raw arrays only point into the request's strings, so the
 * request has to outlive them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/request_aliases.h"
#include "mirror_plugin/control/tests/fake_device.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

using Names = std::vector<std::string>;

// `count` is passed on untouched, so a caller can make it shorter than the list or let it take in
// the closing null pair.
Names NamesOf(const ssc::Pairs& request, uint32_t count) {
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
  raw.push_back({nullptr, nullptr});
  Names names;
  for (const ssc::NameValuePair& pair : WithDispatcherNames(raw.data(), count)) names.push_back(pair.name);
  return names;
}

TEST(RequestAliases, AClientsRequestAndItsParametersGetTheDispatchersNames) {
  // Compares names alone; the test of the console's forms below covers the values. In the third
  // case SetFlag is the request, so deleteTarget is not taken as a parameter of RemovePartners and
  // stays as it is.
  const struct {
    ssc::Pairs request;
    Names names;
  } cases[] = {
      {{{"RemovePartners", ""}, {"deleteTarget", "1"}, {"deleteDevices", "1"}, {"deleteStoredData", "0"},
        {"deleteServiceData", "1"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget", "IsDeleteDevices", "StoredData", "ServiceData"}},
      // Names are compared without regard to case; a parameter of no row keeps its name.
      {{{"removepartners", ""}, {"DELETETARGET", "1"}, {"other", "x"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget", "other"}},
      // A parameter's alias belongs to its request: alone it is no one's.
      {{{"SetFlag", "SMISHidden"}, {"deleteTarget", "1"}}, {"SetFlag", "deleteTarget"}},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteTarget", "1"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    // The extra 1 counts the null pair, so the null name is what ends these lists: five pairs are
    // passed as six. The empty request has no first name to print, hence the check for it.
    EXPECT_EQ(NamesOf(c.request, static_cast<uint32_t>(c.request.size() + 1)), c.names)
        << (c.request.empty() ? "" : c.request[0].first);
  }
  // The pairs end at the count given or at the first null name, whichever comes first.
  EXPECT_EQ(NamesOf({{"RemovePartners", ""}, {"deleteTarget", "1"}}, 1), Names{"DeleteTargetDevicesAtPartners"});
}

using Pairs = ssc::Pairs;

// Adds no null pair, so here the exact count has to end the list. Values become strings too, which
// requires a non-null value in each returned pair, including those that the aliasing adds.
Pairs PairsOf(const ssc::Pairs& request) {
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
  Pairs named;
  for (const ssc::NameValuePair& pair : WithDispatcherNames(raw.data(), static_cast<uint32_t>(raw.size()))) {
    named.emplace_back(pair.name, pair.value);
  }
  return named;
}

TEST(RequestAliases, TheConsolesFormsCarryTheirValuesWhereTheDispatcherReadsThem) {
  // Order counts in these comparisons. Renamed pairs stay where the client put them, and
  // parameters that a form implies follow at the end. SyncWithPartner shows both: Mode "full"
  // turns into SynchronizationType "1" in place, then the request's own value is repeated as
  // SynchronizerTargetName. When ClearPartners already brings SynchronizationType "5", the implied
  // "3" is not added, and just the missing target name is.
  const struct {
    Pairs request;
    Pairs named;
  } cases[] = {
      {{{"GetHADisksInfo", ""}}, {{"DisksInfo", ""}}},
      {{{"SetSyncDelay", "250"}}, {{"SetDelayForSynchronization", "250"}}},
      {{{"ReserveExtendFile", "4096"}}, {{"Reserve", "4096"}}},
      {{{"ResizeExtendFile", "8192"}}, {{"Resize", "8192"}}},
      {{{"SyncWithPartner", "iqn.t"}, {"Mode", "full"}},
       {{"Synchronize", "iqn.t"}, {"SynchronizationType", "1"}, {"SynchronizerTargetName", "iqn.t"}}},
      {{{"SyncWithPartner", "iqn.t"}, {"Mode", "FAST"}},
       {{"Synchronize", "iqn.t"}, {"SynchronizationType", "2"}, {"SynchronizerTargetName", "iqn.t"}}},
      // A mode of no row reaches the handler as it came, which refuses it.
      {{{"SyncWithPartner", "iqn.t"}, {"Mode", "slow"}},
       {{"Synchronize", "iqn.t"}, {"SynchronizationType", "slow"}, {"SynchronizerTargetName", "iqn.t"}}},
      {{{"NotSynchronizedPartners", ""}},
       {{"InitSynchronize", ""}, {"SynchronizerTargetName", ""}, {"SynchronizationType", "4"}}},
      {{{"ClearPartners", ""}}, {{"InitSynchronize", ""}, {"SynchronizerTargetName", ""}, {"SynchronizationType", "3"}}},
      {{{"SyncFrom", "iqn.p"}},
       {{"InitSynchronize", "iqn.p"}, {"SynchronizerTargetName", "iqn.p"}, {"SynchronizationType", "1"}}},
      {{{"SyncFromSource", "iqn.s"}},
       {{"InitSynchronize", "iqn.s"}, {"SynchronizerTargetName", "iqn.s"}, {"SynchronizationType", "1"}}},
      {{{"SetNodeCHAP", "login1"}, {"password", "secret1"}, {"mutualChapName", "m1"}, {"mutualChapSecret", "q1"},
        {"type", "MutualChap"}, {"partnerTargetName", "iqn.p"}},
       {{"AuthChapChange", "login1"}, {"AuthChapPassword", "secret1"}, {"AuthMChapName", "m1"},
        {"AuthMChapSecret", "q1"}, {"AuthChapType", "MutualChap"}, {"PartnerTargetName", "iqn.p"},
        {"AuthChapLogin", "login1"}}},
      // What the console leaves out for plain CHAP, or without CHAP, arrives empty.
      {{{"SetNodeCHAP", ""}, {"type", "None"}, {"partnerTargetName", "iqn.p"}},
       {{"AuthChapChange", ""}, {"AuthChapType", "None"}, {"PartnerTargetName", "iqn.p"}, {"AuthChapLogin", ""},
        {"AuthChapPassword", ""}, {"AuthMChapName", ""}, {"AuthMChapSecret", ""}}},
      // A form that gives the implied parameter keeps its own.
      {{{"ClearPartners", ""}, {"SynchronizationType", "5"}},
       {{"InitSynchronize", ""}, {"SynchronizationType", "5"}, {"SynchronizerTargetName", ""}}},
      // The module's requests on "-file": its value becomes the request's own, unless that was given.
      {{{"CheckHeader", ""}, {"file", "images\\a.img"}}, {{"CheckHAHeader", "images\\a.img"}, {"file", "images\\a.img"}}},
      {{{"CheckOldHeader", ""}, {"file", "images\\a.img"}},
       {{"CheckOldHAHeader", "images\\a.img"}, {"file", "images\\a.img"}}},
      {{{"CreateImage", ""}, {"file", "images\\b.img"}, {"size", "4"}},
       {{"CreateImage", "images\\b.img"}, {"file", "images\\b.img"}, {"size", "4"}}},
      {{{"CreateImage", "images\\c.img"}, {"Size", "4"}}, {{"CreateImage", "images\\c.img"}, {"Size", "4"}}},
      // The plug-in's own names stay as they are.
      {{{"Synchronize", "x"}, {"SynchronizationType", "2"}, {"SynchronizerTargetName", "iqn.t"}},
       {{"Synchronize", "x"}, {"SynchronizationType", "2"}, {"SynchronizerTargetName", "iqn.t"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(PairsOf(c.request), c.named) << c.request[0].first;
}

// What each of the console's forms makes the device do, through the dispatcher.
TEST(RequestAliases, TheConsolesFormsReachTheirHandlers) {
  // The calls are written in FakeDevice's notation. SyncWithPartner leads to
  // SynchronizeCurrentNode, target first, while the forms that become InitSynchronize lead to
  // InitialSynchronization, type first. CHAP type names arrive as numbers: None is 0 and Chap is
  // 1.
  const struct {
    Pairs request;
    std::string call;
  } cases[] = {
      {{{"GetHADisksInfo", ""}}, "GetDisksInfo()"},
      {{{"SetSyncDelay", "250"}}, "SetSynchronizationDelay(250)"},
      {{{"ReserveExtendFile", "4096"}}, "Reserve(4096)"},
      {{{"ResizeExtendFile", "8192"}}, "Resize(8192)"},
      {{{"SyncWithPartner", "iqn.t"}, {"Mode", "full"}}, "SynchronizeCurrentNode(iqn.t,1)"},
      {{{"SyncWithPartner", "iqn.t"}, {"Mode", "fast"}}, "SynchronizeCurrentNode(iqn.t,2)"},
      {{{"NotSynchronizedPartners", ""}}, "InitialSynchronization(4,)"},
      {{{"ClearPartners", ""}}, "InitialSynchronization(3,)"},
      {{{"SyncFrom", "iqn.p"}}, "InitialSynchronization(1,iqn.p)"},
      {{{"SyncFromSource", "iqn.s"}}, "InitialSynchronization(1,iqn.s)"},
      {{{"SetNodeCHAP", "login1"}, {"password", "secret1"}, {"type", "Chap"}, {"partnerTargetName", "iqn.p"}},
       "SetCHAPAuthParamsForPartner(iqn.p,1,login1)"},
      {{{"SetNodeCHAP", ""}, {"type", "None"}, {"partnerTargetName", "iqn.p"}},
       "SetCHAPAuthParamsForPartner(iqn.p,0,)"},
  };
  // The context holds a pointer to the table, so the table is declared first and outlives it.
  ImageFolderTable folders;
  const ControlContext context{&folders, {}};
  for (const auto& c : cases) {
    // A new device for each case starts with an empty `last_call`, so a request that reaches no
    // operation cannot pass on the previous case's text.
    FakeDevice device;
    std::vector<ssc::NameValuePair> raw;
    for (const auto& [name, value] : c.request) raw.push_back({name.c_str(), value.c_str()});
    std::vector<uint8_t> answer(4096, 0);
    uint32_t length = static_cast<uint32_t>(answer.size());
    // The returned status is not looked at: the subject is which operation was called, and
    // FakeDevice answers GetDisksInfo with 1 in any case.
    DispatchControlRequest(context, &device, raw.data(), static_cast<uint32_t>(raw.size()), answer.data(), &length);
    EXPECT_EQ(device.last_call, c.call) << c.request[0].first;
  }
}

TEST(RequestAliases, ThePartnersRemovalReachesTheDeviceWithItsFourFlags) {
  ImageFolderTable folders;
  const ControlContext context{&folders, {}};
  FakeDevice device;
  // deleteDevices is the one flag set to 0, so its place in the recorded list can be told from the
  // other three.
  const ssc::Pairs request = {{"RemovePartners", ""},
                              {"deleteTarget", "1"},
                              {"deleteDevices", "0"},
                              {"deleteStoredData", "1"},
                              {"deleteServiceData", "1"}};
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
  std::vector<uint8_t> answer(4096, 0);
  uint32_t length = static_cast<uint32_t>(answer.size());
  ASSERT_EQ(DispatchControlRequest(context, &device, raw.data(), static_cast<uint32_t>(raw.size()), answer.data(),
                                   &length),
            ssc::kStatusSuccess);
  EXPECT_EQ(device.partners_removal, (std::vector<uint32_t>{1, 0, 1, 1}));
  const auto pairs = ssc::ReadAnswer(answer.data(), length);
  ASSERT_TRUE(pairs);
  // The answer carries the dispatcher's name for the request, not the RemovePartners that the
  // client sent.
  EXPECT_EQ(*pairs, (ssc::Pairs{{"DeleteTargetDevicesAtPartners", "Completed"}}));
}

}  // namespace
}  // namespace duplane::testing
