// Scripted partners of the snapshot and restore tests: one linked to a device over real logins on
// loopback, and the answers a partner gives about its task, its snapshot list and its
// reservations.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {

// A partner's answer to a task status request (version 2): the status and error words.
inline ScriptedAnswer TaskStatus(uint32_t status) {
  return AnswerWords({status, 0}, kTaskStatusHeaderV2);
}

// The reservation state of a node without reservations, as a partner exports it.
inline ScriptedAnswer ReservationState() {
  ResLunReservationEx engine("iqn.2026-12.local.lumivane:mirror");
  std::vector<uint8_t> state(4096);
  uint32_t length = static_cast<uint32_t>(state.size());
  EXPECT_TRUE(engine.exportState_CMD_V1(state.data(), &length));
  state.resize(length);
  ScriptedAnswer answer = Good();
  answer.data = state;
  answer.short_read = true;
  return answer;
}

// A partner's snapshot list holding one record per sync id, as it answers: first the size it
// needs, then the list.
inline void AnswerPartnerList(ScriptedLun& lun, const std::vector<uint32_t>& sync_ids) {
  std::vector<uint8_t> data(kSnapshotListHeader + sync_ids.size() * kSnapshotRecordSize, 0);
  PutLittleEndian(data.data() + 4, sync_ids.size() * kSnapshotRecordSize, 4);
  for (size_t i = 0; i < sync_ids.size(); ++i) {
    SnapshotInformation record = NewSnapshotInformation();
    record.internal_id = static_cast<uint32_t>(i + 1);
    record.sync_id = sync_ids[i];
    std::memcpy(data.data() + kSnapshotListHeader + i * kSnapshotRecordSize, &record,
                sizeof record);
  }
  ScriptedAnswer list = Good();
  list.data = data;
  lun.ScriptControl(COMMAND_HA_GET_SNAPSHOTS_LIST,
                    {AnswerWords({122, uint32_t(sync_ids.size() * kSnapshotRecordSize)}), list});
}

// A partner of `type` and priority `id` on a new scripted node kept in `partners`, with both
// channels linked and its status `status`.
inline CHAPartnerNode* LinkSnapshotPartner(DispatchDevice& device,
                                           std::vector<std::unique_ptr<ScriptedPartner>>& partners,
                                           uint32_t id, uint32_t status, uint32_t type) {
  partners.push_back(std::make_unique<ScriptedPartner>());
  ScriptedPartner& partner = *partners.back();
  partner.lun().AnswerLinkProbes();
  std::string error;
  EXPECT_TRUE(partner.Start(&error)) << error;
  CHAPartnerNode* node = device.AddPartnerNode(id + 1, type, kPartnerTarget, partner.port(),
                                               partner.port(), 15, id);
  EXPECT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
  EXPECT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT); }));
  EXPECT_TRUE(Eventually([&] { return node->GetSyncStatusIsActual(); }));
  node->SetSyncStatus(status);
  return node;
}

}  // namespace duplane::testing
