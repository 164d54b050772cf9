#pragma once

// The CIM server's indication subscriptions, kept in its interop namespace ("interop") as the
// instances of three classes: a CIM_IndicationFilter ("SELECT * FROM <indication class>" over a
// source namespace), a CIM_ListenerDestinationCIMXML (the listener's URL) and a
// CIM_IndicationSubscription joining one filter to one destination. Clients make, list, read
// and delete them with the intrinsic operations; only a client that authenticated may touch
// them (none at all when the server runs without authentication), a destination must lie in
// the networks the planned configuration allows (loopback by default) and each class holds at
// most the configured number of instances. A filter or destination that a subscription uses
// cannot be deleted.
//
// The first subscription that reaches an indication provider of the module enables it, and the
// last one that goes disables it; every indication the provider then hands over is written once
// as an ExportIndication and queued for each subscribed listener (Listener_Delivery), on the
// provider's own thread, which never waits for a listener. A deleted subscription's queued
// indications go with it. The subscriptions last as long as the server runs.
//
// Safe from any thread. Providers are enabled and disabled outside the lock that their
// indications take, so a provider that delivers while it is being disabled never waits on a
// request thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cim/framework/catalogue.h"
#include "platform/cim/framework/handlers.h"
#include "platform/cim/server/listener_delivery.h"
#include "platform/cim/server/listener_url.h"
#include "platform/cim/server/namespace_table.h"
#include "platform/cim/xml/cim_status.h"
#include "platform/cim/xml/request.h"
#include "platform/cim/xml/xml_writer.h"

namespace cimserver {

inline constexpr const char* kInteropNamespace = "interop";

class Indication_Subscriptions {
 public:
  struct Settings {
    Listener_Networks networks;
    size_t max_each = 64;
    Delivery_Settings delivery;
  };

  Indication_Subscriptions(const cimple::Module_Catalogue& catalogue, const Namespace_Table& namespaces,
                           std::string host, Settings settings, Delivery_Log log);
  ~Indication_Subscriptions();
  Indication_Subscriptions(const Indication_Subscriptions&) = delete;
  Indication_Subscriptions& operator=(const Indication_Subscriptions&) = delete;

  // The class of that name that the interop namespace knows through this service (the three
  // and their bases), or null.
  const cimple::Meta_Class* find_class(std::string_view name_space, std::string_view name) const;

  // Whether `request` is an instance operation on one of this service's classes in the interop
  // namespace.
  bool handles(const cimxml::Request& request) const;
  // Answers such a request: the content of its IRETURNVALUE into `out` (`*empty_result` for the
  // operations that return nothing), or false with the error. `authenticated`: the request
  // proved a user of the server.
  bool answer(const cimxml::Request& request, bool authenticated, cimxml::Xml_Writer& out, bool* empty_result,
              cimxml::Cim_Error* error);

  // Disables every enabled provider and stops every delivery: before the module is unloaded.
  void stop();

 private:
  struct Filter;
  struct Destination;
  struct Subscription;
  class Sink;

  bool enumerate(const std::string& class_name, bool names_only, cimxml::Xml_Writer& out, cimxml::Cim_Error* e);
  bool get(const cimxml::Request& request, cimxml::Xml_Writer& out, cimxml::Cim_Error* e);
  bool create(const cimxml::Request& request, cimxml::Xml_Writer& out, cimxml::Cim_Error* e);
  bool remove(const cimxml::Request& request, cimxml::Cim_Error* e);
  bool create_filter(cimple::Instance* instance, cimxml::Cim_Error* e);
  bool create_destination(cimple::Instance* instance, cimxml::Cim_Error* e);
  bool create_subscription(cimple::Instance* instance, cimxml::Cim_Error* e);
  // The indication providers a filter's class reaches in its source namespace.
  std::vector<const cimple::Registration*> providers_of(const Filter& filter) const;
  // Counts a subscription in (+1) or out (-1) of each provider; enables on the first, disables
  // after the last. With change_lock_ held, lock_ not.
  bool count_providers(const Filter& filter, int step, cimxml::Cim_Error* e);
  // Queues `indication` (taken over) for each subscription it matches.
  void deliver(const cimple::Registration* provider, cimple::Instance* indication);
  void fill_keys(cimple::Instance* instance) const;

  const cimple::Module_Catalogue& catalogue_;
  const Namespace_Table& namespaces_;
  const std::string host_;
  const Settings settings_;
  const Delivery_Log log_;
  std::mutex change_lock_;   // one creation or deletion at a time
  mutable std::mutex lock_;  // the instances; taken by deliveries too
  std::vector<std::shared_ptr<Filter>> filters_;
  std::vector<std::shared_ptr<Destination>> destinations_;
  std::vector<std::shared_ptr<Subscription>> subscriptions_;
  std::map<const cimple::Registration*, std::unique_ptr<Sink>> sinks_;  // under change_lock_
  uint64_t next_id_ = 1;
  uint64_t message_id_ = 1000;
  bool stopped_ = false;
};

}  // namespace cimserver
