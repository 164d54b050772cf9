// Feeds arbitrary bytes to the import of a partner's compare-and-write block list, in a buffer of
// exactly their size so that any read past it is caught, then works on what was imported: the
// list is exported again (into a roomy and a tight buffer) and the first imported block gets a
// partner's reuse and leave notices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mirror_plugin/filters/mirrored_compare_and_write.h"
#include "mirror_plugin/runtime/trace_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::SetTraceLogLevel(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace duplane;
  CHADeviceSscFilterCompareAndWrite filter(nullptr, nullptr);
  std::vector<uint8_t> state(input, input + size);
  filter.importState_CMD_V1(state.empty() ? nullptr : state.data(), uint32_t(state.size()));

  for (const uint32_t room : {uint32_t(0x40000), uint32_t(size / 2 + 1)}) {
    std::vector<uint8_t> exported(room);
    uint32_t length = room;
    filter.exportState_CMD_V1(exported.data(), &length);
  }
  if (size >= kCawStateHeaderSize + kCawStateRecordSize) {
    LockedBlockGuid id;
    const uint8_t* guid = input + kCawStateHeaderSize + 16;
    id.data1 = uint32_t(guid[0]) | uint32_t(guid[1]) << 8 | uint32_t(guid[2]) << 16 |
               uint32_t(guid[3]) << 24;
    id.data2 = uint16_t(guid[4] | guid[5] << 8);
    id.data3 = uint16_t(guid[6] | guid[7] << 8);
    for (int i = 0; i < 8; ++i) id.data4[i] = guid[8 + i];
    filter.reuseLockedBlockFromPartner(id, 0, 1);
    filter.leaveLockedBlockFromPartner(id);
    filter.leaveLockedBlockFromPartner(id);
  }
  return 0;
}
