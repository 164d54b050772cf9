#include "mirror_plugin/runtime/lv_btree.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/page_allocator.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

class MemoryStore final : public NodePageStore {
 public:
  uint8_t* AllocatePage(uint32_t size, int64_t* page) override {
    auto* data = static_cast<uint8_t*>(DefaultAllocator().AllocateFilled(size, 0));
    if (data != nullptr) errno = errno_value::kNotImplemented;  // memory pages have no numbers
    *page = -1;
    return data;
  }
  uint8_t* LoadPage(int64_t, uint32_t*) override {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  void FreePage(uint8_t* data, int64_t) override { DefaultAllocator().Free(data); }
};

constexpr int kCreateAssertLine = 66;
constexpr int kLoadAssertLine = 136;

}  // namespace

NodePageStore& MemoryPageStore() {
  static MemoryStore store;
  return store;
}

BTreeNode::BTreeNode(NodePageStore* store, Ref related, Ref parent)
    : store_(store != nullptr ? store : &MemoryPageStore()),
      related_(std::move(related)),
      parent_(std::move(parent)) {}

BTreeNode::~BTreeNode() {
  if (data_ != nullptr) store_->FreePage(data_, page_);
}

BTreeNode::Ref BTreeNode::MakeNode(NodePageStore* store, int64_t page, Ref related, Ref parent) {
  Ref node(new (std::nothrow) BTreeNode(store, std::move(related), std::move(parent)));
  if (!node) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  if (page != -1 && node->LoadNodePage(page) != 0) return nullptr;
  return node;
}

bool BTreeNode::RefuseSecondPage(int line) {
  if (data_ == nullptr) return false;
  // Replacing the page would lose the one the node holds.
  LogAssertFailed("lv_btree", line, "!data_");
  errno = errno_value::kInvalid;
  return true;
}

int BTreeNode::CreateNodePage(uint32_t size, uint32_t value1, uint32_t flags, uint32_t value2,
                              uint64_t value, const Ref* children, size_t count) {
  if (RefuseSecondPage(kCreateAssertLine)) return -1;
  if (size < sizeof(NodePageHeader)) {
    errno = errno_value::kInvalid;
    return -1;
  }
  const bool keeps_children = (flags & kNodeNoChildReferences) == 0;
  if (keeps_children) {
    try {
      children_.reserve(children_.size() + count);
    } catch (const std::bad_alloc&) {
      errno = errno_value::kNoMemory;
      return -1;
    }
  }
  int64_t page = -1;
  uint8_t* data = store_->AllocatePage(size, &page);
  if (data == nullptr) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  const NodePageHeader header{size,  value1, value2,
                              flags, value,  parent_ ? parent_->page_number() : -1};
  std::memcpy(data, &header, sizeof header);
  data_ = data;
  data_size_ = size;
  page_ = page;
  if (keeps_children && children != nullptr) {
    children_.insert(children_.end(), children, children + count);
  }
  dirty_ = true;
  return 0;
}

int BTreeNode::LoadNodePage(int64_t page) {
  if (RefuseSecondPage(kLoadAssertLine)) return -1;
  uint32_t size = 0;
  uint8_t* data = store_->LoadPage(page, &size);
  if (data == nullptr) return -1;
  data_ = data;
  data_size_ = size;
  page_ = page;
  return 0;
}

BTreeNode::Ref BTreeNode::FindChild(int64_t page, size_t index) const {
  if (page == -1) {
    if (index < children_.size()) return children_[index];
  } else {
    for (const Ref& child : children_) {
      if (child && child->page_number() == page) return child;
    }
  }
  errno = errno_value::kNoChild;
  return nullptr;
}

}  // namespace duplane
