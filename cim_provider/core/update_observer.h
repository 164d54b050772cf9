#pragma once

// The change observer: it keeps copies of the storage systems, concrete pools and storage
// volumes as they were when the current refresh pass began (the previous generation) and of
// those inserted since (the current one), and turns each change between them into an indication
// for the CIM server's handler of that kind: a creation for a new instance, a modification with
// the previous instance for a changed one, a deletion for one that was removed or not inserted
// again by the end of the pass.
//
// Threads: Insert, Remove, Update and the sends run on the thread that holds the refresh lock
// for writing (the refresh pass, or an operation that changes the model). The handler slots are
// set and cleared from the CIM server's threads without that lock; a send holds its own
// reference to the handler, so a handler is destroyed only once no send uses it (by whichever
// thread lets it go last), and neither side waits for the other.

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/instance_map.h"

namespace cimple {

struct LUMIVANE_AlertIndication;
struct LUMIVANE_InstCreation;
struct LUMIVANE_InstDeletion;
struct LUMIVANE_InstModification;

class LUMIVANE_UpdateObserver {
 public:
  template <class T>
  using Handler = std::shared_ptr<Indication_Handler<T>>;

  LUMIVANE_UpdateObserver() = default;
  LUMIVANE_UpdateObserver(const LUMIVANE_UpdateObserver&) = delete;
  LUMIVANE_UpdateObserver& operator=(const LUMIVANE_UpdateObserver&) = delete;

  // Keeps a copy of `instance` in the current generation and sends a creation indication when
  // the previous generation has none with its keys, a modification when the one there differs.
  // The copy's position; -1, with nothing sent, for null or when one with its keys is there.
  ptrdiff_t Insert(const Instance* instance);
  // Takes the instance with the keys of `instance` out of the current generation and sends a
  // deletion indication for `instance`; nothing when the current generation has none.
  void Remove(const Instance* instance);
  // Begins (true) a refresh pass: the current generation becomes the previous one and the
  // current one starts empty. Ends it (false): a deletion for every previous instance that was
  // not inserted again. A begin while updating, or an end while not, changes nothing.
  void Update(bool begin);

  // Sets (or, with null, clears) the slot of the handler's class. The alert handler is only
  // kept: no alert is ever sent.
  void SetIndicationHandler(Handler<LUMIVANE_InstCreation> handler);
  void SetIndicationHandler(Handler<LUMIVANE_InstModification> handler);
  void SetIndicationHandler(Handler<LUMIVANE_InstDeletion> handler);
  void SetIndicationHandler(Handler<LUMIVANE_AlertIndication> handler);
  // True when any of the four slots holds a handler.
  bool HasActiveSubscriptions() const;

 private:
  // Each hands a new indication with copies of the instances to its handler: 0; 1, with a
  // line, when no handler is set.
  int SendInstCreationNotification(const Instance* instance);
  int SendInstModificationNotification(const Instance* instance, const Instance* previous);
  int SendInstDeletionNotification(const Instance* instance);
  void FindDeletedInstances();

  // A reference of the slot's handler, for one send.
  template <class T>
  Handler<T> Take(const Handler<T>& slot) const;
  // Puts `handler` into `slot` and what the slot held into `handler`.
  template <class T>
  void Exchange(Handler<T>& slot, Handler<T>& handler);

  Instance_Map<Instance> m_previous;
  Instance_Map<Instance> m_current;
  bool m_updating = false;

  mutable std::mutex m_handlersMutex;  // guards the four slots only, never held for a send
  Handler<LUMIVANE_InstCreation> m_InstCreationIndicationHandler;
  Handler<LUMIVANE_InstModification> m_InstModificationIndicationHandler;
  Handler<LUMIVANE_InstDeletion> m_InstDeletionIndicationHandler;
  Handler<LUMIVANE_AlertIndication> m_AlertIndicationHandler;
};

}  // namespace cimple
