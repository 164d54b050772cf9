// A library that reports its version the way GetDllVersion asks for it.
#include <cstdint>

struct VersionRecord {
  uint32_t size, major, minor, build, platformId;
};

extern "C" __attribute__((visibility("default"))) int32_t DllGetVersion(VersionRecord* record) {
  if (record == nullptr || record->size != sizeof(VersionRecord)) return -1;
  record->major = 6;
  record->minor = 10;
  record->build = 7601;
  record->platformId = 2;
  return 0;
}
