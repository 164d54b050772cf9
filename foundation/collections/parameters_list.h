#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Named values that also remember the order in which each name was first set, so that callers
// can walk them by index (wizard parameters, operation parameters, console command results).
// Names are compared case-sensitively. A list belongs to one thread at a time; it is a copyable
// value.
template <class T>
class ParametersList {
 public:
  // Sets the value of `name`. A new name goes to the end of the order; setting a name again
  // replaces its value and keeps its place.
  void SetValue(const std::string& name, const T& value) {
    auto [entry, inserted] = values_.insert_or_assign(name, value);
    if (inserted) names_.push_back(&entry->first);
  }

  bool Contains(const std::string& name) const { return values_.count(name) != 0; }

  // Removes `name` from the values and from the order; nothing when it is absent.
  void Remove(const std::string& name) {
    auto found = values_.find(name);
    if (found == values_.end()) return;
    std::erase(names_, &found->first);
    values_.erase(found);
  }

  void Clear() {
    values_.clear();
    names_.clear();
  }

  // The value of `name`, or a default T (empty text, empty pointer) when it is absent; adds
  // nothing.
  T GetValue(const std::string& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? T() : found->second;
  }

  int GetCount() const { return static_cast<int>(names_.size()); }

  // The index-th name and value in first-set order. An index outside 0 .. GetCount() - 1 throws
  // std::out_of_range naming the index and the count.
  const std::string& GetNameAt(int index) const { return *names_[CheckedIndex(index)]; }
  const T& GetValueAt(int index) const { return values_.at(GetNameAt(index)); }

  ParametersList() = default;
  ParametersList(const ParametersList& other) { *this = other; }
  ParametersList& operator=(const ParametersList& other) {
    if (this == &other) return *this;
    values_.clear();
    names_.clear();
    for (const std::string* name : other.names_) SetValue(*name, other.values_.at(*name));
    return *this;
  }

 private:
  size_t CheckedIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= names_.size()) {
      throw std::out_of_range("parameter index " + std::to_string(index) +
                              " is outside a list of " + std::to_string(names_.size()));
    }
    return static_cast<size_t>(index);
  }

  std::map<std::string, T> values_;
  // Points at the keys of values_, which stay where they are while the entry exists.
  std::vector<const std::string*> names_;
};
