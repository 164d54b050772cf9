// Feeds arbitrary bytes to the readers of what a partner sends back: the first byte picks the
// reader, the rest is the reply as it arrived (its length the bytes transferred), in a buffer
// of exactly that size so that any read past it is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_payloads.h"

namespace {

using namespace duplane;

// The fixed replies are read from a zero-filled buffer of their full size, as the senders do.
std::vector<uint8_t> Padded(const uint8_t* data, size_t size, size_t full) {
  std::vector<uint8_t> buffer(full, 0);
  std::memcpy(buffer.data(), data, size < full ? size : full);
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  const uint8_t which = input[0] % 8;
  const std::vector<uint8_t> reply(input + 1, input + size);
  const uint32_t transferred = static_cast<uint32_t>(reply.size());
  switch (which) {
    case 0: {
      SnapshotListReply header;
      if (DecodeSnapshotListHeader(reply.data(), transferred, transferred, &header) == 0 &&
          header.result == 0) {
        std::vector<SnapshotInformation> records;
        AppendSnapshotRecords(reply.data() + kSnapshotListHeader, header.length, 135, &records);
        AppendSnapshotRecords(reply.data() + kSnapshotListHeader, header.length, 100, &records);
      }
      break;
    }
    case 1: {
      uint8_t caller[64];
      uint32_t length = sizeof caller;
      DecodeListReply(reply.data(), transferred, caller, &length);
      break;
    }
    case 2:
    case 3: {
      uint32_t status = 0, error = 0, value = 0, length = 32;
      uint8_t result[32];
      DecodeTaskStatusReply(which == 2 ? 2 : 1, reply.data(), transferred,
                            TaskStatusOutputs{&status, &error, result, &length, &value});
      break;
    }
    case 4: {
      const std::vector<uint8_t> info = Padded(reply.data(), reply.size(), node_information::kSize);
      DecodeNodeInformation(info.data());
      break;
    }
    case 5: {
      const std::vector<uint8_t> ping = Padded(reply.data(), reply.size(), 28);
      for (uint16_t version = 1; version <= 3; ++version) DecodePingReply(version, ping.data(), 1);
      const std::vector<uint8_t> credentials =
          Padded(reply.data(), reply.size(), kCredentialsReplySize);
      char login[260], password[260];
      DecodeCredentialsReply(credentials.data(), transferred, login, password);
      break;
    }
    default: {
      Lv_Partner_Info description;
      if (ReadPartnerDescriptionRecord(reply.data(), reply.size(), &description) == 0) {
        PartnerDescriptionRecord again;
        description.Context(&again);
        description.Valid(kCheckAll);
      }
      break;
    }
  }
  return 0;
}
