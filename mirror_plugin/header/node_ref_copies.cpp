// Copies of element trees from one document into another (or the same): each copy holds both
// documents' locks in their fixed order for its whole run and writes the destination through
// its reference, which saves unless deferred.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {
namespace {

// Element trees are copied from the top down: a Copy method writes the element's own values and
// passes its child elements to CopyChildren, which adds a new child to the destination and calls
// the matching Copy method on the pair. CopyBase supplies name, identifier and parameters for
// every kind here but tasks, which take CopyName alone. Children are added without being matched
// against those the destination already has, while parameters are matched by name. A step that
// reports failure ends the copy with -1, and what was written before it stays in the destination.
bool IsZero(const void* record, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Enumerates the source's children of one kind, adds one child to the destination for each and
// copies into it; saves the destination at the end unless it is deferred.
template <typename Source, typename Destination, typename Enumerate, typename Add,
          typename CopyOne>
int CopyChildren(HeaderNodeRef& source, HeaderNodeRef& destination, Enumerate enumerate, Add add,
                 CopyOne copy) {
  // Both references must be of the expected kinds. ElementAs has already set EFAULT or ENOSYS when
  // one is not.
  Source* from = ElementAs<Source>(source);
  Destination* to = ElementAs<Destination>(destination);
  if (from == nullptr || to == nullptr) return -1;
  // The list is complete before the first add, so a copy within one document does not go on to
  // enumerate the children it has just added.
  HeaderElementList children;
  // ENOSYS means that this kind of source has no such children, which counts as nothing to copy.
  // Any other error fails the copy.
  if (enumerate(*from, children) != 0) return errno == errno_value::kNotImplemented ? 0 : -1;
  for (size_t i = 0; i < children.size(); ++i) {
    HeaderNodeRef child = source.Derive(children.Take(i));
    HeaderNodeRef added = destination.Derive(add(*to));
    if (added.empty() || copy(child, added) != 0) return -1;
  }
  // The add calls work on the element directly and do not save, so this save also covers a child
  // into which no value was written.
  return destination.SaveUnlessDeferred();
}

// The Add calls return different pointer types while Derive takes a HeaderObject. Ownership moves
// to the result, and a null pointer stays null.
template <typename Kind>
std::unique_ptr<HeaderObject> Object(std::unique_ptr<Kind> kind) {
  return std::unique_ptr<HeaderObject>(kind.release());
}

// Copies the references only, through CopyBase. The storages they point to are not copied.
int CopyStorageRefs(HeaderNodeRef& source, HeaderNodeRef& destination) {
  return CopyChildren<ReferencingElement, ReferencingElement>(
      source, destination,
      [](ReferencingElement& e, HeaderElementList& list) { return e.EnumStorageRefs(list); },
      [](ReferencingElement& e) { return Object(e.AddStorageRef()); },
      [](HeaderNodeRef& from, HeaderNodeRef& to) { return from.CopyBase(to); });
}

// The source's `type` into the destination: a type that reads as -1 fails with EINVAL.
int CopyType(HeaderNodeRef& source, HeaderNodeRef& destination) {
  const int32_t type = source.GetType();
  // GetType also returns -1 for an empty reference or a kind without a type, so its EFAULT or
  // ENOSYS is replaced by EINVAL here.
  if (type == -1) return FailWith(errno_value::kInvalid);
  return destination.SetType(type);
}

bool IsUsablePeer(const Ipv4Endpoint& endpoint) {
  return endpoint.family == kIpv4Family && endpoint.address != 0 &&
         endpoint.address != 0xFFFFFFFFu;
}

}  // namespace

// An element without a name (or one of a kind that has none) copies no name.
int HeaderNodeRef::CopyName(HeaderNodeRef& destination) {
  // CopyBase already holds this pair when it calls CopyName, and the writes below enter the
  // destination's lock once more, so the locks have to be re-entrant.
  DocumentPairLock hold(document(), destination.document());
  const StringBuf name = GetText();
  if (name.empty()) return empty() ? -1 : 0;
  return destination.SetName(name.c_str());
}

int HeaderNodeRef::CopyBase(HeaderNodeRef& destination) {
  DocumentPairLock hold(document(), destination.document());
  if (CopyName(destination) != 0) return -1;
  // Identifiers count from 0, so an identifier of 0 is copied as any other.
  errno = 0;
  // GetUInt returns 0 both for identifier 0 and for an element that has none; only ENOSYS tells
  // them apart. Without the reset, an ENOSYS left by CopyName on an element without a name would
  // make a valid identifier look absent.
  const uint32_t id = GetUInt();
  if (errno != errno_value::kNotImplemented && destination.SetId(id) != 0) return -1;
  HeaderNodeList parameters;
  // A kind that has no parameters ends here with success, its name and identifier already copied.
  if (ListParameters(parameters) != 0) return errno == errno_value::kNotImplemented ? 0 : -1;
  for (HeaderNodeRef& parameter : parameters) {
    const StringBuf name = parameter.GetText();
    // GetText yields the parameter's name. A parameter of that name in the destination is reused
    // and overwritten, one it lacks is added, and others it has are left alone. An empty name
    // gives an empty reference and fails the copy.
    HeaderNodeRef target = destination.GetOrAddChild(name.c_str());
    if (target.empty()) return -1;
    parameter.CopyValueText(target);
  }
  return 0;
}

int HeaderNodeRef::CopyStorageBase(HeaderNodeRef& destination) { return CopyBase(destination); }

int HeaderNodeRef::CopyTask(HeaderNodeRef& destination) {
  TaskElement* from = ElementAs<TaskElement>(*this);
  TaskElement* to = ElementAs<TaskElement>(destination);
  if (from == nullptr || to == nullptr) return -1;
  DocumentPairLock hold(document(), destination.document());
  if (CopyName(destination) != 0 || CopyType(*this, destination) != 0) return -1;
  BrokenDownTime time{};
  // The time is optional: when GetTime reports none, the copy goes on without one.
  if (from->GetTime(&time) == 0) {
    // timegm normalises the structure it is given, so the check runs on a scratch copy and the
    // time is written exactly as it was read. Its error result of -1 is also the value of the
    // second before the epoch, which is refused too.
    BrokenDownTime check = time;
    if (timegm(&check) == -1) return FailWith(errno_value::kInvalid);
    if (GuardedWrite<TaskElement>(
            destination, time,
            [](TaskElement& e) {
              // Zeroed first, so that the value kept for the rollback is defined even when the
              // destination has no time yet.
              BrokenDownTime old{};
              e.GetTime(&old);
              return old;
            },
            [](TaskElement& e, const BrokenDownTime& value) { return e.SetTime(value); }) != 0) {
      return -1;
    }
  }
  const auto write = [&](uint32_t value, auto get, auto set) {
    return GuardedWrite<TaskElement>(destination, value, get, set);
  };
  // Period and duration are written even when they are 0, unlike the iterations below.
  if (write(from->GetPeriod(), [](TaskElement& e) { return e.GetPeriod(); },
            [](TaskElement& e, uint32_t v) { return e.SetPeriod(v); }) != 0 ||
      write(from->GetDuration(), [](TaskElement& e) { return e.GetDuration(); },
            [](TaskElement& e, uint32_t v) { return e.SetDuration(v); }) != 0) {
    return -1;
  }
  // No iterations means a task that repeats without end.
  const uint32_t iterations = from->GetIterations();
  if (iterations == 0) return 0;
  return write(iterations, [](TaskElement& e) { return e.GetIterations(); },
               [](TaskElement& e, uint32_t v) { return e.SetIterations(v); });
}

int HeaderNodeRef::CopyLink(HeaderNodeRef& destination) {
  LinkElement* from = ElementAs<LinkElement>(*this);
  if (from == nullptr || ElementAs<LinkElement>(destination) == nullptr) return -1;
  DocumentPairLock hold(document(), destination.document());
  // Base and type are written before the link's own values are checked, so a link refused below
  // has already received them.
  if (CopyBase(destination) != 0 || CopyType(*this, destination) != 0) return -1;
  const Ipv4Endpoint peer = from->GetPeer();
  const Ipv4Endpoint local = from->GetLocal();
  const uint16_t priority = from->GetPriority();
  const uint32_t connections = from->GetConnections();
  if (!IsUsablePeer(peer) || local.family != kIpv4Family || local.address == 0xFFFFFFFFu ||
      priority == 0 || connections == 0) {
    return FailWith(errno_value::kInvalid);
  }
  // One writer serves both ends; the flag picks the matching getter and setter, so a rollback
  // restores the same end that was written.
  const auto endpoint = [&](const Ipv4Endpoint& value, bool is_peer) {
    return GuardedWrite<LinkElement>(
        destination, value,
        [is_peer](LinkElement& e) { return is_peer ? e.GetPeer() : e.GetLocal(); },
        [is_peer](LinkElement& e, const Ipv4Endpoint& v) {
          return is_peer ? e.SetPeer(v) : e.SetLocal(v);
        });
  };
  if (endpoint(peer, true) != 0 || endpoint(local, false) != 0) return -1;
  if (GuardedWrite<LinkElement>(
          destination, priority, [](LinkElement& e) { return e.GetPriority(); },
          [](LinkElement& e, uint16_t v) { return e.SetPriority(v); }) != 0) {
    return -1;
  }
  return GuardedWrite<LinkElement>(
      destination, connections, [](LinkElement& e) { return e.GetConnections(); },
      [](LinkElement& e, uint32_t v) { return e.SetConnections(v); });
}

int HeaderNodeRef::CopyCache(HeaderNodeRef& destination) {
  CacheElement* from = ElementAs<CacheElement>(*this);
  if (from == nullptr || ElementAs<CacheElement>(destination) == nullptr) return -1;
  DocumentPairLock hold(document(), destination.document());
  if (CopyBase(destination) != 0) return -1;
  const uint64_t size = from->GetSize();
  // A cache without a size is refused with EFAULT, one without a level further down with EINVAL.
  if (size == 0) return FailWith(errno_value::kFault);
  // HeaderNodeRef::SetSize works on StorageElement, so a cache's size needs its own guarded write.
  if (GuardedWrite<CacheElement>(
          destination, size, [](CacheElement& e) { return e.GetSize(); },
          [](CacheElement& e, uint64_t v) { return e.SetSize(v); }) != 0 ||
      CopyType(*this, destination) != 0) {
    return -1;
  }
  const uint32_t level = from->GetLevel();
  if (level == 0) return FailWith(errno_value::kInvalid);
  if (GuardedWrite<CacheElement>(
          destination, level, [](CacheElement& e) { return e.GetLevel(); },
          [](CacheElement& e, uint32_t v) { return e.SetLevel(v); }) != 0) {
    return -1;
  }
  return CopyStorageRefs(*this, destination);
}

int HeaderNodeRef::CopySnapshot(HeaderNodeRef& destination) {
  SnapshotElement* from = ElementAs<SnapshotElement>(*this);
  if (from == nullptr || ElementAs<SnapshotElement>(destination) == nullptr) return -1;
  DocumentPairLock hold(document(), destination.document());
  if (CopyBase(destination) != 0) return -1;
  BrokenDownTime time{};
  if (from->GetTime(&time) == 0 &&
      GuardedWrite<SnapshotElement>(
          destination, time,
          [](SnapshotElement& e) {
            BrokenDownTime old{};
            e.GetTime(&old);
            return old;
          },
          [](SnapshotElement& e, const BrokenDownTime& v) { return e.SetTime(v); }) != 0) {
    return -1;
  }
  for (const bool title : {true, false}) {
    errno = 0;
    const auto text = title ? from->GetTitle() : from->GetDescription();
    if (!text || text->empty()) {
      // A missing title or description is skipped, and so is one the element does not support. One
      // that is present but empty fails with EINVAL, which is why errno is cleared before each
      // read.
      if (errno == errno_value::kNotImplemented || !text) continue;
      return FailWith(errno_value::kInvalid);
    }
    if (GuardedWrite<SnapshotElement>(
            destination, *text,
            [title](SnapshotElement& e) {
              return (title ? e.GetTitle() : e.GetDescription()).value_or("");
            },
            [title](SnapshotElement& e, const std::string& v) {
              return title ? e.SetTitle(v.c_str()) : e.SetDescription(v.c_str());
            }) != 0) {
      return -1;
    }
  }
  return CopyStorageRefs(*this, destination);
}

int HeaderNodeRef::CopyService(HeaderNodeRef& destination) {
  DocumentPairLock hold(document(), destination.document());
  if (CopyBase(destination) != 0 || CopyType(*this, destination) != 0) return -1;
  // CopyChildren also checks that both elements are services; CopyBase and CopyType accept other
  // kinds as well.
  if (CopyChildren<ServiceElement, ServiceElement>(
          *this, destination,
          [](ServiceElement& e, HeaderElementList& list) { return e.EnumTasks(list); },
          [](ServiceElement& e) { return Object(e.AddTask()); },
          [](HeaderNodeRef& from, HeaderNodeRef& to) { return from.CopyTask(to); }) != 0 ||
      CopyStorageRefs(*this, destination) != 0) {
    return -1;
  }
  return CopyChildren<ServiceElement, ServiceElement>(
      *this, destination,
      [](ServiceElement& e, HeaderElementList& list) { return e.EnumSnapshots(list); },
      [](ServiceElement& e) { return Object(e.AddSnapshot()); },
      [](HeaderNodeRef& from, HeaderNodeRef& to) { return from.CopySnapshot(to); });
}

int HeaderNodeRef::CopyTransport(HeaderNodeRef& destination) {
  DocumentPairLock hold(document(), destination.document());
  if (CopyType(*this, destination) != 0 || CopyBase(destination) != 0) return -1;
  // The links are added to those the destination's transport already holds.
  return CopyChildren<TransportElement, TransportElement>(
      *this, destination,
      [](TransportElement& e, HeaderElementList& list) { return e.EnumLinks(list, -1); },
      [](TransportElement& e) { return Object(e.AddLink()); },
      [](HeaderNodeRef& from, HeaderNodeRef& to) { return from.CopyLink(to); });
}

int HeaderNodeRef::CopyNode(HeaderNodeRef& destination) {
  DocumentPairLock hold(document(), destination.document());
  // The shut flag, node flags and active flag are written even when false or 0, so they replace
  // whatever the destination had.
  if (CopyBase(destination) != 0 || destination.SetShut(GetShut()) != 0 ||
      destination.SetNodeFlags(GetNodeFlags()) != 0 ||
      destination.SetNodeActive(IsNodeActive()) != 0) {
    return -1;
  }
  return CopyStorageRefs(*this, destination);
}

int HeaderNodeRef::CopyStorage(HeaderNodeRef& destination) {
  StorageElement* from = ElementAs<StorageElement>(*this);
  if (from == nullptr || ElementAs<StorageElement>(destination) == nullptr) return -1;
  DocumentPairLock hold(document(), destination.document());
  if (CopyStorageBase(destination) != 0 || CopyType(*this, destination) != 0) return -1;
  const int32_t type = from->GetType();
  const uint64_t size = from->GetSize();
  // A size of 0 counts as not set and leaves the destination's size alone.
  if (size != 0 && destination.SetSize(size) != 0) return -1;
  errno = 0;
  const uint64_t offset = from->GetOffset();
  // CopyBase can succeed and still leave ENOSYS in errno, so errno is cleared before the offset is
  // read; otherwise a real offset could be taken for an unsupported one.
  if (offset != 0 && errno != errno_value::kNotImplemented && destination.SetOffset(offset) != 0) {
    return -1;
  }
  const uint64_t consumption = from->GetMaxConsumption();
  // Neither 0 nor kAllOnes is copied as a consumption limit.
  if (consumption != 0 && consumption != kAllOnes &&
      GuardedWrite<StorageElement>(
          destination, consumption, [](StorageElement& e) { return e.GetMaxConsumption(); },
          [](StorageElement& e, uint64_t v) { return e.SetMaxConsumption(v); }) != 0) {
    return -1;
  }
  std::unique_ptr<AuthenticationInfo> authentication = from->GetAuthentication();
  // SetAuthentication checks the record again, so a source whose record lacks a field its type
  // requires fails the copy.
  if (authentication && authentication->type != kAuthenticationNone &&
      destination.SetAuthentication(*authentication) != 0) {
    return -1;
  }
  if (CopyChildren<StorageElement, StorageElement>(
          *this, destination,
          [](StorageElement& e, HeaderElementList& list) { return e.EnumCaches(list); },
          [](StorageElement& e) { return Object(e.AddCache()); },
          [](HeaderNodeRef& a, HeaderNodeRef& b) { return a.CopyCache(b); }) != 0 ||
      CopyChildren<StorageElement, StorageElement>(
          *this, destination,
          [](StorageElement& e, HeaderElementList& list) { return e.EnumServices(list); },
          [](StorageElement& e) { return Object(e.AddService()); },
          [](HeaderNodeRef& a, HeaderNodeRef& b) { return a.CopyService(b); }) != 0) {
    return -1;
  }
  if (type == kStorageTypeRemote) {
    // The destination's transport is fetched and not added here, so a remote storage fails to copy
    // when either side yields none.
    HeaderNodeRef source_transport = GetTransport();
    HeaderNodeRef target_transport = destination.GetTransport();
    if (source_transport.empty() || target_transport.empty() ||
        source_transport.CopyTransport(target_transport) != 0) {
      return -1;
    }
  }
  // Only these three types carry the values below, and type 1 takes the inquiry and geometry but
  // no LUN.
  if (type != 1 && type != kStorageTypeRemote && type != kStorageTypeDevice) return 0;
  if (type != 1 && destination.SetLun(from->GetLun()) != 0) return -1;
  const InquiryRecord inquiry = from->GetInquiry();
  // A record of nothing but zero bytes counts as not set and is not written.
  if (!IsZero(&inquiry, sizeof inquiry) && destination.SetInquiry(inquiry) != 0) return -1;
  const DiskGeometry geometry = from->GetGeometry();
  // This has to come after the size: SetGeometry computes the cylinders from the destination's
  // size and may round that size down.
  if (!IsZero(&geometry, sizeof geometry) && destination.SetGeometry(geometry) != 0) return -1;
  return 0;
}

}  // namespace duplane
