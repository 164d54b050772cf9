#pragma once

// The value of an array property: an ordered list of elements with append and remove.
// Value semantics; one owner.

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace cimple {

template <class T>
class Array {
 public:
  Array() = default;
  Array(std::initializer_list<T> elements) : elements_(elements) {}

  size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const T& operator[](size_t i) const { return elements_[i]; }
  T& operator[](size_t i) { return elements_[i]; }
  const T* data() const { return elements_.data(); }

  void append(const T& element) { elements_.push_back(element); }
  // Removes the element at `position`; a position past the end changes nothing.
  void remove(size_t position) {
    if (position < elements_.size()) elements_.erase(elements_.begin() + position);
  }
  void clear() { elements_.clear(); }

  typename std::vector<T>::const_iterator begin() const { return elements_.begin(); }
  typename std::vector<T>::const_iterator end() const { return elements_.end(); }

  friend bool operator==(const Array& a, const Array& b) { return a.elements_ == b.elements_; }

 private:
  std::vector<T> elements_;
};

}  // namespace cimple
