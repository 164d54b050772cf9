/*
 * Hands out provider records to COM callers as structures whose strings they own. The record list
 * is fixed when the enumeration is created and is shared, read-only, between an enumeration and
 * its clones, while each has its own position and a mutex guarding it. The position never passes
 * the end of the list, and the methods rely on that.
 */
#include "platform/vss/coordinator/provider_enumeration.h"

#include <memory>
#include <mutex>

#include "platform/com/object.h"
#include "platform/os/text.h"

namespace vss {

namespace {

VSS_PWSZ CopyText(const std::string& text) {
  return CopyTaskString(os::Utf8ToUtf16(text, os::InvalidText::kReplace).value_or(u""));
}

// Fills `item` with its own copy of `record`; false when the strings cannot be had.
bool FillItem(const ProviderRecord& record, VSS_OBJECT_PROP* item) {
  *item = VSS_OBJECT_PROP{};
  item->Type = VSS_OBJECT_PROVIDER;
  VSS_PROVIDER_PROP& provider = item->Obj.Prov;
  provider.m_ProviderId = record.id;
  provider.m_eProviderType = record.type;
  provider.m_ProviderVersionId = record.version_id;
  provider.m_ClassId = record.class_id;
  provider.m_pwszProviderName = CopyText(record.name);
  provider.m_pwszProviderVersion = CopyText(record.version);
  // Either copy may have failed while the other holds memory, so the whole item is freed before
  // the failure is reported.
  if (provider.m_pwszProviderName && provider.m_pwszProviderVersion) return true;
  FreeObjectProperties(item);
  return false;
}

class CProviderEnumeration : public com::ObjectRoot, public IVssEnumObject {
 public:
  using Interfaces = com::InterfaceList<IVssEnumObject>;
  static constexpr bool kAggregatable = false;

  void Initialise(std::shared_ptr<const std::vector<ProviderRecord>> records, std::size_t position) {
    records_ = std::move(records);
    position_ = position;
  }

  HRESULT Next(ULONG count, VSS_OBJECT_PROP* items, ULONG* fetched) override {
    // With one record asked for, the result code alone says whether it came; for other counts the
    // caller needs the number.
    if (!items || (!fetched && count != 1)) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    ULONG given = 0;
    for (; given < count && position_ < records_->size(); ++given) {
      if (!FillItem((*records_)[position_], &items[given])) {
        // All or nothing: FillItem has already freed the failing item, so only those before it are
        // freed here, and the position goes back. Starting at 2 and failing on the third record,
        // given is 2 and the position returns from 4 to 2.
        for (ULONG i = 0; i < given; ++i) FreeObjectProperties(&items[i]);
        position_ -= given;
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      ++position_;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t left = records_->size() - position_;
    // With 5 records and the position at 3, Skip(4) moves by the 2 left, to 5, and answers
    // S_FALSE.
    position_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IVssEnumObject** copy) override {
    if (!copy) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    return Make(records_, position_, copy);
  }

  static HRESULT Make(std::shared_ptr<const std::vector<ProviderRecord>> records, std::size_t position,
                      IVssEnumObject** enumeration) {
    *enumeration = nullptr;
    com::Instance<CProviderEnumeration>* object = nullptr;
    const HRESULT hr = com::Instance<CProviderEnumeration>::Create(&object);
    if (FAILED(hr)) return hr;
    object->Initialise(std::move(records), position);
    return object->QueryInterface(IID_IVssEnumObject, reinterpret_cast<void**>(enumeration));
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const std::vector<ProviderRecord>> records_;
  std::size_t position_ = 0;
};

}  // namespace

HRESULT CreateProviderEnumeration(std::vector<ProviderRecord> records, IVssEnumObject** enumeration) {
  if (!enumeration) return E_POINTER;
  // Allocating the shared list can throw, and an exception must not cross into a COM caller, so it
  // becomes a result code.
  try {
    return CProviderEnumeration::Make(std::make_shared<const std::vector<ProviderRecord>>(std::move(records)), 0,
                                      enumeration);
  } catch (const std::bad_alloc&) {
    *enumeration = nullptr;
    return E_OUTOFMEMORY;
  }
}

}  // namespace vss
