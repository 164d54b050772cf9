#include "console/backup/model/archive_list.h"

#include "console/backup/model/archive_records.h"
#include "console/backup/model/base_image_info.h"
#include "console/backup/model/increment_image.h"
#include "console/services/log_manager.h"

namespace {

constexpr std::size_t kCountSize = 4;
// A base-image entry without increments and a machine entry without base images.
constexpr std::size_t kIncrementFiller = _INCREMENTINFO::kSize;
constexpr std::size_t kBaseImageFiller = _BASEIMAGEINFO::kSize + kCountSize + _INCREMENTINFO::kSize;

// Reads the list front to back; every read checks that its bytes are there.
class Cursor {
 public:
  explicit Cursor(backup_wire::Bytes payload) : payload_(payload) {}

  bool Count(int32_t& count) {
    if (!Has(kCountSize)) return false;
    count = backup_wire::ReadS32(payload_, offset_);
    offset_ += kCountSize;
    return true;
  }
  template <class R>
  bool Take(R& record) {
    if (!Has(R::kSize)) return false;
    record.Assign(payload_.subspan(offset_, R::kSize));
    offset_ += R::kSize;
    return true;
  }
  bool Skip(std::size_t count) {
    if (!Has(count)) return false;
    offset_ += count;
    return true;
  }
  std::size_t Offset() const { return offset_; }

 private:
  bool Has(std::size_t count) const { return count <= payload_.size() - offset_; }

  backup_wire::Bytes payload_;
  std::size_t offset_ = 0;
};

// One base image with its increments; false when the entry runs past the end.
bool ReadBaseImage(Cursor& cursor, const ArchiveMachineRecord& machine, ArchiveMap& map) {
  _BASEIMAGEINFO record;
  int32_t increments = 0;
  if (!cursor.Take(record) || !cursor.Count(increments)) return false;
  BaseImageInfo* base = new BaseImageInfo(record, machine);
  const SharedPtr<Archive> held(base);
  if (increments <= 0 && !cursor.Skip(kIncrementFiller)) return false;
  for (int32_t i = 0; i < increments; ++i) {
    _INCREMENTINFO increment;
    if (!cursor.Take(increment)) return false;
    base->AddIncrement(SharedPtr<Archive>(new IncrementImage(increment, *base)));
  }
  SharedPtr<ArchiveList>& list = map[base->GetMachineKey()];
  if (list.Get() == nullptr) list.Reset(new ArchiveList());
  list->push_back(held);
  return true;
}

}  // namespace

std::optional<ArchiveMap> ReadArchiveList(backup_wire::Bytes payload) {
  Cursor cursor(payload);
  ArchiveMap map;
  int32_t machines = 0;
  bool whole = cursor.Count(machines);
  for (int32_t m = 0; whole && m < machines; ++m) {
    ArchiveMachineRecord machine;
    int32_t bases = 0;
    whole = cursor.Take(machine) && cursor.Count(bases);
    if (whole && bases <= 0) whole = cursor.Skip(kBaseImageFiller);
    for (int32_t b = 0; whole && b < bases; ++b) whole = ReadBaseImage(cursor, machine, map);
  }
  if (!whole) {
    GetLogManager().LogInfo("Archive list dropped: it runs past the payload of %zu bytes at %zu",
                            payload.size(), cursor.Offset());
    return std::nullopt;
  }
  return map;
}
