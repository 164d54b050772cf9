/*
 * Hands out copies of VARIANTs from a fixed snapshot. CreateVariantEnumerator fills the snapshot
 * once, before any enumerator can see it; after that it is read-only and held through a shared
 * pointer. Each enumerator adds only its own position, so Clone costs no copying and the two then
 * advance independently. The snapshot is cleared when its last holder goes away.
 */
#include "platform/com/enum_variant.h"

#include <memory>
#include <vector>

#include "platform/com/object.h"

namespace {

// The copies, shared by an enumerator and its clones.
class Items {
 public:
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  // The vector frees only its array; strings and interface references inside the VARIANTs need
  // VariantClear.
  ~Items() {
    for (VARIANT& v : items) VariantClear(&v);
  }
  std::vector<VARIANT> items;
};

class VariantEnumerator : public com::ObjectRoot, public IEnumVARIANT {
 public:
  using Interfaces = com::InterfaceList<IEnumVARIANT>;
  static constexpr bool kAggregatable = false;

  void Init(std::shared_ptr<const Items> items, std::size_t position) {
    items_ = std::move(items);
    position_ = position;
  }

  HRESULT Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    // Without `fetched` the result code alone must tell the count, which works only for one item:
    // S_OK means 1, S_FALSE means 0.
    if (!out || (!fetched && count != 1)) return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < items_->items.size()) {
      // VariantCopy clears its destination first, so the caller's uninitialized memory must become
      // a valid empty VARIANT before it.
      VariantInit(&out[done]);
      if (FAILED(VariantCopy(&out[done], &items_->items[position_]))) {
        for (ULONG i = 0; i < done; ++i) VariantClear(&out[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      ++done;
      ++position_;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const std::size_t left = items_->items.size() - position_;
    // Clamping keeps position_ at or below the size, so the subtraction above cannot wrap. With 3
    // items left, Skip(5) moves by 3 and gives S_FALSE; Skip(3) gives S_OK.
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    com::Instance<VariantEnumerator>* clone = nullptr;
    const HRESULT hr = com::Instance<VariantEnumerator>::Create(&clone);
    if (FAILED(hr)) return hr;
    clone->Init(items_, position_);
    return clone->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
  }

 private:
  std::shared_ptr<const Items> items_;
  std::size_t position_ = 0;
};

}  // namespace

namespace com {

HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, REFIID iid, void** enumerator) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  if (count > 0 && !items) return E_INVALIDARG;
  std::shared_ptr<Items> copies;
  try {
    copies = std::make_shared<Items>();
    // Reserving here means push_back below cannot throw, which would lose the VARIANT just copied.
    copies->items.reserve(count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (ULONG i = 0; i < count; ++i) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &items[i]);
    if (FAILED(hr)) return hr;
    copies->items.push_back(copy);
  }
  Instance<VariantEnumerator>* object = nullptr;
  const HRESULT hr = Instance<VariantEnumerator>::Create(&object);
  if (FAILED(hr)) return hr;
  object->Init(std::move(copies), 0);
  // Holds the object across the query, so that a refused `iid` ends in Release destroying it
  // instead of leaking it.
  object->AddRef();
  const HRESULT query = object->QueryInterface(iid, enumerator);
  object->Release();
  return query;
}

}  // namespace com
