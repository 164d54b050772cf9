/*
 * Compares two generations of instance copies and sends the differences to the subscribed
 * handlers. `Insert` finds creations and modifications as instances arrive, `Remove` reports a
 * deletion at once, and the end of a pass finds what did not come back. Each send takes its own
 * reference to the handler under the slots' mutex and delivers after the mutex is free. The
 * generations themselves have no lock here, so changes to them must not overlap.
 */
#include "cim_provider/core/update_observer.h"

#include <cstdio>

#include "cim_provider/classes/schema/LUMIVANE_AlertIndication.h"
#include "cim_provider/classes/schema/LUMIVANE_InstCreation.h"
#include "cim_provider/classes/schema/LUMIVANE_InstDeletion.h"
#include "cim_provider/classes/schema/LUMIVANE_InstModification.h"
#include "cim_provider/core/observed_changes.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The texts of one kind of send: what goes to the standard output, and the line when nobody
// subscribed.
struct SendTexts {
  const char* printed;
  const char* undelivered;
};

// Hands a new `Indication` about `instance` (and, for a modification, `previous`) to `handler`,
// which then owns it: 0; 1, with the undelivered line, for no handler.
template <class Indication>
int Deliver(const LUMIVANE_UpdateObserver::Handler<Indication>& handler, const SendTexts& texts,
            const Instance* instance, const Instance* previous) {
  // `printed` is a format with one %s for the class name. It goes out before the handler is looked
  // at, so it appears without a subscriber too.
  std::printf(texts.printed, instance->meta_class->name);
  std::fflush(stdout);
  if (!handler) {
    LogLine(0, kFacilityResource, "%s", texts.undelivered);
    return 1;
  }
  Indication* indication = Indication::create(false);
  // The indication gets its own clones, because the observer's copies are dropped by later passes
  // while a receiver may still keep the indication.
  indication->SourceInstance = clone(instance);
  // Compiled in just for a class that has this member, so the null `previous` of creations and
  // deletions is not cloned.
  if constexpr (requires { indication->PreviousInstance; }) indication->PreviousInstance = clone(previous);
  indication->IndicationTime.set(Datetime::now());
  indication->SourceInstanceModelPath.set(String(ObservedInstancePath(instance, ObjectPathHostName())));
  handler->handle(indication);
  return 0;
}

}  // namespace

template <class T>
LUMIVANE_UpdateObserver::Handler<T> LUMIVANE_UpdateObserver::Take(const Handler<T>& slot) const {
  // The lock covers the copying of the pointer; the returned reference keeps the handler alive
  // after the slot is cleared.
  std::lock_guard<std::mutex> lock(m_handlersMutex);
  return slot;
}

ptrdiff_t LUMIVANE_UpdateObserver::Insert(const Instance* instance) {
  if (!instance) return -1;
  Instance* copy = clone(instance);
  // A negative position means the keys are present already; the copy was not taken over then and
  // has to be destroyed here.
  const ptrdiff_t position = m_current.insert(copy);
  if (position < 0) {
    destroy(copy);
    return -1;
  }
  // The lookup goes by keys, so it finds the earlier state of the same instance even when its
  // other values differ.
  const Instance* previous = m_previous.lookup(instance);
  if (!previous) {
    SendInstCreationNotification(instance);
  } else if (CompareObservedInstances(previous, instance) == InstanceComparison::kModified) {
    SendInstModificationNotification(instance, previous);
  }
  return position;
}

void LUMIVANE_UpdateObserver::Remove(const Instance* instance) {
  const ptrdiff_t position = m_current.find(instance);
  if (position < 0) return;
  // Taken out before the send, so the end of a running pass does not count it as current. The
  // indication is built from the caller's instance, not from the copy just removed.
  m_current.remove(static_cast<size_t>(position));
  SendInstDeletionNotification(instance);
}

void LUMIVANE_UpdateObserver::Update(bool begin) {
  // A second begin is ignored: it would replace the previous generation with a half-filled current
  // one, and instances not yet inserted again would lose their deletion.
  if (begin && !m_updating) {
    m_previous.clear();
    // Cloned, because the current generation is cleared right after.
    for (size_t i = 0; i < m_current.size(); ++i) m_previous.insert(clone(m_current[i]));
    m_current.clear();
    m_updating = true;
  } else if (!begin && m_updating) {
    // An end without a begin must not compare: after a pass that lost dev2, a repeated end would
    // report dev2 as deleted again.
    m_updating = false;
    FindDeletedInstances();
  }
}

void LUMIVANE_UpdateObserver::FindDeletedInstances() {
  LUMIVANE_TRACE("cimple::LUMIVANE_UpdateObserver::FindDeletedInstances");
  for (size_t i = 0; i < m_previous.size(); ++i) {
    const Instance* previous = m_previous[i];
    // An instance that is back was already dealt with by `Insert`, changed or not.
    if (m_current.find(previous) >= 0) continue;
    if (SendInstDeletionNotification(previous) != 0) {
      LogLine(0, kFacilityResource, "Failed to deliver InstDelete indication for m_StorageVolumesMap.");
    }
  }
}

int LUMIVANE_UpdateObserver::SendInstCreationNotification(const Instance* instance) {
  LUMIVANE_TRACE("cimple::LUMIVANE_UpdateObserver::SendInstCreationNotification");
  static constexpr SendTexts kTexts{
      "Instance created: \"%s\"\n",
      "Failed to deliver InstCreation indication. m_InstCreationIndicationHandler = 0."};
  return Deliver(Take(m_InstCreationIndicationHandler), kTexts, instance, nullptr);
}

int LUMIVANE_UpdateObserver::SendInstModificationNotification(const Instance* instance, const Instance* previous) {
  LUMIVANE_TRACE("cimple::LUMIVANE_UpdateObserver::SendInstModificationNotification");
  static constexpr SendTexts kTexts{
      "Instance modification: \"%s\"\n",
      "Failed to deliver InstModification indication. m_InstModificationIndicationHandler = 0."};
  return Deliver(Take(m_InstModificationIndicationHandler), kTexts, instance, previous);
}

int LUMIVANE_UpdateObserver::SendInstDeletionNotification(const Instance* instance) {
  LUMIVANE_TRACE("cimple::LUMIVANE_UpdateObserver::SendInstDeletionNotification");
  static constexpr SendTexts kTexts{
      "Instance deletion: \"%s\"\n",
      "Failed to deliver InstDeletion indication. m_InstDeletionIndicationHandler = 0."};
  return Deliver(Take(m_InstDeletionIndicationHandler), kTexts, instance, nullptr);
}

// The handler taken out of its slot goes with `handler`, the parameter, once the lock is given
// back: its destruction ends a subscription, which must not happen under the slots' lock.
template <class T>
void LUMIVANE_UpdateObserver::Exchange(Handler<T>& slot, Handler<T>& handler) {
  std::lock_guard<std::mutex> lock(m_handlersMutex);
  // A swap destroys nothing, so no handler's end runs while the mutex is held.
  slot.swap(handler);
}

// Taken by value: the parameter receives the old handler and lives until this function is left,
// after the lock in `Exchange` is gone.
void LUMIVANE_UpdateObserver::SetIndicationHandler(Handler<LUMIVANE_InstCreation> handler) {
  Exchange(m_InstCreationIndicationHandler, handler);
}
void LUMIVANE_UpdateObserver::SetIndicationHandler(Handler<LUMIVANE_InstModification> handler) {
  Exchange(m_InstModificationIndicationHandler, handler);
}
void LUMIVANE_UpdateObserver::SetIndicationHandler(Handler<LUMIVANE_InstDeletion> handler) {
  Exchange(m_InstDeletionIndicationHandler, handler);
}
void LUMIVANE_UpdateObserver::SetIndicationHandler(Handler<LUMIVANE_AlertIndication> handler) {
  Exchange(m_AlertIndicationHandler, handler);
}

bool LUMIVANE_UpdateObserver::HasActiveSubscriptions() const {
  // One lock for all four slots gives an answer for a single moment; a handler may be set or
  // cleared right after.
  std::lock_guard<std::mutex> lock(m_handlersMutex);
  return m_InstCreationIndicationHandler || m_InstModificationIndicationHandler || m_InstDeletionIndicationHandler ||
         m_AlertIndicationHandler;
}

}  // namespace cimple
