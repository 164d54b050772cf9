// The children of referenced elements: lists of them, new ones numbered with the smallest free
// identifier, removal of snapshots by name and the task-list text of a replication schedule.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {
namespace {

// The one task type for which AddTask insists on both a start time and a period.
constexpr int32_t kTaskSnapCreate = 4;

// The references of every object `enumerate` puts into a collection, in its document and mode.
template <typename Kind, typename Enumerate>
int Collect(HeaderNodeRef& source, HeaderNodeList& list, Enumerate enumerate) {
  // Cleared before the first check, so a caller that ignores a failure does not go on with the
  // entries of an earlier listing.
  list.Clear();
  Kind* kind = ElementAs<Kind>(source);
  if (kind == nullptr) return -1;
  RefLock hold(source);
  HeaderElementList found;
  if (enumerate(*kind, found) != 0) return -1;
  // Take hands each found object over to the reference derived from it, so the references in the
  // list do not depend on `found`, which ends with this call.
  for (size_t i = 0; i < found.size(); ++i) list.Append(source.Derive(found.Take(i)));
  return 0;
}

// The smallest identifier that no element of `siblings` carries.
int LowestFreeIdOf(const HeaderElementList& siblings, uint32_t* id) {
  std::vector<uint32_t> ids;
  ids.reserve(siblings.size());
  for (size_t i = 0; i < siblings.size(); ++i) {
    // Objects that are not a HeaderElement have no identifier to read and are passed over.
    if (auto* element = dynamic_cast<HeaderElement*>(siblings.at(i))) ids.push_back(element->GetId());
  }
  return LowestFreeId(std::move(ids), id);
}

// Numbers the new child, fills it and saves unless deferred; any failure takes it out again.
template <typename Fill>
HeaderNodeRef Finish(HeaderNodeRef& parent, const HeaderElementList& siblings,
                     std::unique_ptr<HeaderElement> child, Fill fill) {
  if (!child) return HeaderNodeRef();
  uint32_t id = 0;
  // The order matters: the child is numbered and filled before the save, so that a half-filled
  // element is not what gets saved. The chain stops at the first step that fails.
  if (LowestFreeIdOf(siblings, &id) != 0 || child->SetId(id) != 0 || fill(*child) != 0 ||
      parent.SaveUnlessDeferred() != 0) {
    // Remove may change errno, and the caller should see the reason of the first failure.
    const int error = errno;
    child->Remove();
    errno = error;
    return HeaderNodeRef();
  }
  return parent.Derive(std::move(child));
}

// Moves ownership from one interface of an object to another. A null pointer stays null, so an
// element that could not be added reaches Finish as an empty child and ends there as an empty
// reference.
template <typename Kind, typename Interface>
std::unique_ptr<Interface> Cast(std::unique_ptr<Kind> object) {
  return std::unique_ptr<Interface>(dynamic_cast<Interface*>(object.release()));
}

// Whether `time` is the epoch, 1 January 1970 00:00:00, which stands for "no time given". A
// zero-initialised structure is not that: its day of the month is 0, while the epoch's is 1.
// Weekday and day of the year are not compared.
bool IsNoTime(const BrokenDownTime& time) {
  const std::time_t zero = 0;
  BrokenDownTime epoch{};
  gmtime_r(&zero, &epoch);
  return time.tm_year == epoch.tm_year && time.tm_mon == epoch.tm_mon &&
         time.tm_mday == epoch.tm_mday && time.tm_hour == epoch.tm_hour &&
         time.tm_min == epoch.tm_min && time.tm_sec == epoch.tm_sec;
}

// Reads an unsigned number in C notation at `*at`, moving past it.
uint64_t ReadNumber(const char** at) {
  char* end = nullptr;
  // Base 0 takes the notation from the prefix: "16", "0x10" and "020" all give 16. Without any
  // digits the result is 0 and the position does not move; a number too large gives the largest
  // 64-bit value.
  const unsigned long long value = std::strtoull(*at, &end, 0);
  if (end != nullptr) *at = end;
  return value;
}

// Skips one separator character when any is left.
void SkipOne(const char** at, const char* end) {
  if (*at < end) ++*at;
}

}  // namespace

// Sorts its own copy and walks it with a candidate that moves up on each match. For {3, 1, 0, 1}
// the sorted order is 0, 1, 1, 3: the candidate goes to 1, then 2, the second 1 is below it and
// changes nothing, and 3 ends the walk with 2. An empty list gives 0.
int LowestFreeId(std::vector<uint32_t> ids, uint32_t* id) {
  std::sort(ids.begin(), ids.end());
  uint32_t candidate = 0;
  for (uint32_t taken : ids) {
    // In sorted order nothing after a larger identifier can equal the candidate, so the gap is
    // found.
    if (taken > candidate) break;
    if (taken == candidate) {
      // Reached when every 32-bit value is taken; going one further would wrap to 0, which is in
      // use.
      if (candidate == 0xFFFFFFFFu) return FailWith(errno_value::kRange);
      ++candidate;
    }
  }
  *id = candidate;
  return 0;
}

// Asks only for a HeaderElement, whereas the listings below need a more specific kind of element
// and return -1 for a reference to another kind.
int HeaderNodeRef::ListParameters(HeaderNodeList& list) {
  return Collect<HeaderElement>(*this, list, [](HeaderElement& e, HeaderElementList& found) {
    return e.EnumParameters(found);
  });
}
int HeaderNodeRef::ListTasks(HeaderNodeList& list) {
  return Collect<ServiceElement>(*this, list, [](ServiceElement& e, HeaderElementList& found) {
    return e.EnumTasks(found);
  });
}
int HeaderNodeRef::ListServiceStorages(HeaderNodeList& list) {
  return Collect<ServiceElement>(*this, list, [](ServiceElement& e, HeaderElementList& found) {
    return e.EnumStorageRefs(found);
  });
}
int HeaderNodeRef::ListServiceSnapshots(HeaderNodeList& list) {
  return Collect<ServiceElement>(*this, list, [](ServiceElement& e, HeaderElementList& found) {
    return e.EnumSnapshots(found);
  });
}
// `type` is handed on to EnumLinks as its filter; AddLink passes -1 there, a value it refuses as
// the type of a new link.
int HeaderNodeRef::ListLinks(HeaderNodeList& list, int32_t type) {
  return Collect<TransportElement>(*this, list,
                                   [type](TransportElement& e, HeaderElementList& found) {
                                     return e.EnumLinks(found, type);
                                   });
}
int HeaderNodeRef::ListStorageSnapshots(HeaderNodeList& list) {
  return Collect<StorageElement>(*this, list, [](StorageElement& e, HeaderElementList& found) {
    return e.EnumAllSnapshots(found);
  });
}
int HeaderNodeRef::ListNodeStorages(HeaderNodeList& list) {
  return Collect<ReferencingElement>(*this, list,
                                     [](ReferencingElement& e, HeaderElementList& found) {
                                       return e.EnumStorageRefs(found);
                                     });
}
// An empty reference comes back both when the listing fails and when there are no storage
// references; the result does not tell the two apart.
HeaderNodeRef HeaderNodeRef::GetFirstNodeStorage() {
  HeaderNodeList references;
  if (ListNodeStorages(references) != 0 || references.empty()) return HeaderNodeRef();
  return references[0].GetRelated();
}
int HeaderNodeRef::ListCaches(HeaderNodeList& list) {
  return Collect<StorageElement>(*this, list, [](StorageElement& e, HeaderElementList& found) {
    return e.EnumCaches(found);
  });
}
int HeaderNodeRef::ListServices(HeaderNodeList& list) {
  return Collect<StorageElement>(*this, list, [](StorageElement& e, HeaderElementList& found) {
    return e.EnumServices(found);
  });
}

// Arguments are checked before anything is added, so a refused task leaves the document untouched.
// The time may be the epoch for a task without one, except for kTaskSnapCreate.
HeaderNodeRef HeaderNodeRef::AddTask(int32_t type, const BrokenDownTime& time, uint32_t duration,
                                     uint32_t period, uint32_t iterations) {
  const bool timed = !IsNoTime(time);
  // timegm normalises the structure it is given, so the check works on a copy and the caller's
  // fields are stored as they came.
  BrokenDownTime check = time;
  if ((timed && timegm(&check) == -1) || type < 0 || type > 5 ||
      (type == kTaskSnapCreate && (!timed || period == 0))) {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  ServiceElement* service = ElementAs<ServiceElement>(*this);
  if (service == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  // The existing tasks are listed before service->AddTask() runs, as Finish needs for its
  // numbering.
  HeaderElementList tasks;
  if (service->EnumTasks(tasks) != 0) return HeaderNodeRef();
  return Finish(*this, tasks, Cast<TaskElement, HeaderElement>(service->AddTask()),
                [&](HeaderElement& element) {
                  auto& task = dynamic_cast<TaskElement&>(element);
                  if (task.SetType(type) != 0) return -1;
                  // A period, duration or iteration count of 0 means "not given" and is not set on
                  // the task; the same goes for the epoch as time.
                  if (period != 0 && task.SetPeriod(period) != 0) return -1;
                  if (timed && task.SetTime(time) != 0) return -1;
                  if (duration != 0 && task.SetDuration(duration) != 0) return -1;
                  if (iterations != 0 && task.SetIterations(iterations) != 0) return -1;
                  return 0;
                });
}

// Unlike the other additions this one does not go through Finish: the reference is numbered with
// the target's own number, which is how it points at the target, and not with the smallest free
// one.
HeaderNodeRef HeaderNodeRef::AddStorageRef(HeaderNodeRef& target) {
  if (target.empty()) {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  ReferencingElement* owner = ElementAs<ReferencingElement>(*this);
  if (owner == nullptr) return HeaderNodeRef();
  // The target may belong to another document, and its number is read while this one is changed,
  // so both are locked.
  DocumentPairLock hold(document(), target.document());
  const uint32_t id = target.GetUInt();
  std::unique_ptr<HeaderElement> reference = Cast<StorageRefElement, HeaderElement>(
      owner->AddStorageRef());
  if (!reference) return HeaderNodeRef();
  if (reference->SetId(id) != 0 || SaveUnlessDeferred() != 0) {
    const int error = errno;
    // Without this a reference that was not numbered or not saved would stay in the document in
    // memory.
    reference->Remove();
    errno = error;
    return HeaderNodeRef();
  }
  return Derive(std::move(reference));
}

// Adds a snapshot of `target` to this service. The service's identifier is stored as the author,
// and a null `time` leaves the snapshot without one.
HeaderNodeRef HeaderNodeRef::AddSnapshot(HeaderNodeRef& target, const char* name,
                                         const BrokenDownTime* time) {
  if (name == nullptr || name[0] == '\0' || target.empty()) {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  ServiceElement* service = ElementAs<ServiceElement>(*this);
  if (service == nullptr) return HeaderNodeRef();
  DocumentPairLock hold(document(), target.document());
  HeaderElementList snapshots;
  if (service->EnumSnapshots(snapshots) != 0) return HeaderNodeRef();
  const uint32_t author = service->GetId();
  const uint32_t target_id = target.GetUInt();
  return Finish(*this, snapshots, Cast<SnapshotElement, HeaderElement>(service->AddSnapshot()),
                [&](HeaderElement& element) {
                  auto& snapshot = dynamic_cast<SnapshotElement&>(element);
                  if (snapshot.SetName(name) != 0 || snapshot.SetAuthor(author) != 0) return -1;
                  if (time != nullptr && snapshot.SetTime(*time) != 0) return -1;
                  // The snapshot finds its storage through this child, numbered like the target.
                  // If it cannot be made, fill fails and Finish takes the whole snapshot out
                  // again.
                  std::unique_ptr<StorageRefElement> reference = snapshot.AddStorageRef();
                  return reference && reference->SetId(target_id) == 0 ? 0 : -1;
                });
}

// The peer's endpoint is required and the local one is optional: with a null `local` none is set
// on the link.
HeaderNodeRef HeaderNodeRef::AddLink(int32_t type, uint16_t priority, uint32_t connections,
                                     const Ipv4Endpoint* local, const Ipv4Endpoint* peer) {
  if (peer == nullptr || connections == 0 || type == -1) {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  TransportElement* transport = ElementAs<TransportElement>(*this);
  if (transport == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  HeaderElementList links;
  if (transport->EnumLinks(links, -1) != 0) return HeaderNodeRef();
  return Finish(*this, links, Cast<LinkElement, HeaderElement>(transport->AddLink()),
                [&](HeaderElement& element) {
                  auto& link = dynamic_cast<LinkElement&>(element);
                  if (link.SetType(type) != 0 || link.SetPriority(priority) != 0 ||
                      link.SetConnections(connections) != 0) {
                    return -1;
                  }
                  if (local != nullptr && link.SetLocal(*local) != 0) return -1;
                  return link.SetPeer(*peer);
                });
}

// Adds a cache to this storage, with a reference to `target` numbered like it. Type, size and
// level are always set, a level of 0 included.
HeaderNodeRef HeaderNodeRef::AddCache(HeaderNodeRef& target, uint64_t size, uint32_t level,
                                      int32_t type, uint64_t flags, uint32_t expiration,
                                      uint32_t hwm, uint32_t lwm) {
  if (size == 0 || target.empty() || type == -1) {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  StorageElement* storage = ElementAs<StorageElement>(*this);
  if (storage == nullptr) return HeaderNodeRef();
  DocumentPairLock hold(document(), target.document());
  HeaderElementList caches;
  if (storage->EnumCaches(caches) != 0) return HeaderNodeRef();
  const uint32_t target_id = target.GetUInt();
  return Finish(*this, caches, Cast<CacheElement, HeaderElement>(storage->AddCache()),
                [&](HeaderElement& element) {
                  auto& cache = dynamic_cast<CacheElement&>(element);
                  if (cache.SetType(type) != 0 || cache.SetSize(size) != 0 ||
                      cache.SetLevel(level) != 0) {
                    return -1;
                  }
                  // For these four, 0 means "not given" and the value is left out.
                  if ((flags != 0 && cache.SetFlags(flags) != 0) ||
                      (expiration != 0 && cache.SetExpiration(expiration) != 0) ||
                      (hwm != 0 && cache.SetHighWaterMark(hwm) != 0) ||
                      (lwm != 0 && cache.SetLowWaterMark(lwm) != 0)) {
                    return -1;
                  }
                  std::unique_ptr<StorageRefElement> reference = cache.AddStorageRef();
                  return reference && reference->SetId(target_id) == 0 ? 0 : -1;
                });
}

// Does not look for a replication service that is already there: a second call adds another one
// under the next free identifier.
HeaderNodeRef HeaderNodeRef::AddReplicationService() {
  StorageElement* storage = ElementAs<StorageElement>(*this);
  if (storage == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  HeaderElementList services;
  if (storage->EnumServices(services) != 0) return HeaderNodeRef();
  return Finish(*this, services, Cast<ServiceElement, HeaderElement>(storage->AddService()),
                [](HeaderElement& element) {
                  auto& service = dynamic_cast<ServiceElement&>(element);
                  return service.SetName("replication") == 0 && service.SetType(1) == 0 ? 0 : -1;
                });
}

// Removes each snapshot of this service whose name is in `names`, including several of the same
// name. A name that matches nothing is no error.
int HeaderNodeRef::RemoveSnapshotsByName(const std::vector<std::string>& names) {
  RefLock hold(*this);
  // The matches are taken from a list made beforehand, so removing one does not disturb the walk.
  // Listing takes the document's lock again inside this one, which therefore has to allow nesting.
  HeaderNodeList snapshots;
  if (ListServiceSnapshots(snapshots) != 0) return -1;
  for (HeaderNodeRef& snapshot : snapshots) {
    const std::string name = snapshot.GetText().c_str();
    if (std::find(names.begin(), names.end(), name) != names.end()) snapshot.Remove();
  }
  return 0;
}

// Reads items separated by commas, each "type:start:duration:period:iterations" and then optional
// parameters; the separators may be other characters that cannot continue a number.
// "4:3600:0:60:8:a=1::b=2" gives a task of type 4 starting at 01:00:00 on 1 January 1970, with
// period 60, 8 iterations, no duration, and parameters a and b. Tasks are added as they are read,
// so when a later item fails the earlier ones stay.
int HeaderNodeRef::ParseTaskList(const char* text) {
  // Checked up front, so that a reference to another kind of element fails even when the text is
  // empty or null.
  if (ElementAs<ServiceElement>(*this) == nullptr) return -1;
  RefLock hold(*this);
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string item(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // A doubled or trailing comma adds no task.
    if (item.empty()) continue;
    const char* at = item.c_str();
    const char* end = at + item.size();
    const auto type = static_cast<int32_t>(ReadNumber(&at));
    SkipOne(&at, end);
    const auto start = static_cast<std::time_t>(ReadNumber(&at));
    uint32_t numbers[3] = {};  // duration, period, iterations
    for (uint32_t& number : numbers) {
      // Numbers missing at the end of an item stay 0, which AddTask treats as not given: "2:3600"
      // is a task with only a type and a start.
      if (at >= end) break;
      SkipOne(&at, end);
      number = static_cast<uint32_t>(ReadNumber(&at));
    }
    BrokenDownTime time{};
    // A start of 0, or none at all, becomes the epoch here, which AddTask takes as a task without
    // a time.
    gmtime_r(&start, &time);
    HeaderNodeRef task = AddTask(type, time, numbers[0], numbers[1], numbers[2]);
    if (task.empty()) return -1;
    // Parameters: one separator, "name=value", and two characters between pairs.
    SkipOne(&at, end);
    while (at < end) {
      const char* equals = static_cast<const char*>(std::memchr(at, '=', end - at));
      // A pair without "=" or with an empty name ends the parsing with an error, and the task it
      // belongs to has already been added.
      if (equals == nullptr || equals == at) return FailWith(errno_value::kIllegalSequence);
      const std::string name(at, equals);
      // The value runs to the next colon or to the end of the item, so it can hold "=" but neither
      // a colon nor a comma: "a=b=c" gives a the value "b=c".
      const char* value_end = static_cast<const char*>(std::memchr(equals + 1, ':', end - equals - 1));
      if (value_end == nullptr) value_end = end;
      const std::string value(equals + 1, value_end);
      if (value.empty()) return FailWith(errno_value::kIllegalSequence);
      HeaderNodeRef parameter = task.GetOrAddChild(name.c_str());
      if (parameter.empty()) return -1;
      parameter.SetValueText(value.c_str());
      at = value_end;
      // After "a=1" in "a=1::b=2" the position is on the first colon, and two steps bring it to
      // "b". At the end of the item both steps do nothing and the loop ends.
      SkipOne(&at, end);
      SkipOne(&at, end);
    }
  }
  return 0;
}

}  // namespace duplane
