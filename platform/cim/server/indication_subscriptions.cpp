/*
 * Keeps the filters, listener destinations and subscriptions that clients create in the interop
 * namespace, and passes indications from providers to the destinations subscribed to them. A
 * request goes through handles and then answer, which hands it to enumerate, get, create or
 * remove; an indication comes in through a provider's Sink to deliver, which posts it to each
 * matching destination. change_lock_ lets one create, remove or stop run at a time, while lock_
 * guards the lists for short stretches. change_lock_ is taken first, and providers are switched on
 * or off and deliveries stopped only with lock_ released.
 */
#include "platform/cim/server/indication_subscriptions.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/cim/framework/text_compare.h"
#include "platform/cim/server/CIM_IndicationFilter.h"
#include "platform/cim/server/CIM_IndicationSubscription.h"
#include "platform/cim/server/CIM_ListenerDestination.h"
#include "platform/cim/server/CIM_ListenerDestinationCIMXML.h"
#include "platform/cim/server/owned_instance.h"
#include "platform/cim/xml/decode.h"
#include "platform/cim/xml/encode.h"

namespace cimserver {
namespace {

using cimple::Instance;
using cimple::Meta_Class;
using cimple::Registration;
using cimxml::Cim_Error;
using cimxml::Parameter;

// The classes this service answers for, the concrete ones first.
const Meta_Class* const kClasses[] = {
    &cimple::CIM_IndicationFilter::static_meta_class,
    &cimple::CIM_ListenerDestinationCIMXML::static_meta_class,
    &cimple::CIM_IndicationSubscription::static_meta_class,
};

// Walks from each served class up through its superclasses, so the name of an abstract base such
// as CIM_ListenerDestination is found too. The result may therefore be a class that cannot be
// created, which create checks for. Null means the name belongs to none of the chains.
const Meta_Class* own_class(std::string_view name) {
  for (const Meta_Class* mc : kClasses) {
    for (const Meta_Class* c = mc; c; c = c->super_meta) {
      if (cimple::equal_ignoring_case(c->name, name)) return c;
    }
  }
  return nullptr;
}

// Compares by name and not by address, and a null class matches nothing.
bool is(const Meta_Class* mc, const Meta_Class& which) {
  return mc && cimple::equal_ignoring_case(mc->name, which.name);
}

// The class a request is about, as it names it.
std::string class_of(const cimxml::Request& r) {
  // Each parameter counts only when it has the expected kind, since the kind says which of its
  // fields is filled. A request that fits none gives "", which own_class does not find, so handles
  // declines it.
  const Parameter* p = nullptr;
  if ((p = r.parameter("ClassName")) && p->kind == Parameter::Kind::CLASS_NAME) return p->text;
  if ((p = r.parameter("InstanceName")) && p->kind == Parameter::Kind::INSTANCE_NAME)
    return p->references[0].class_name;
  if ((p = r.parameter("NewInstance")) && p->kind == Parameter::Kind::INSTANCE) return p->instance->class_name;
  if ((p = r.parameter("ModifiedInstance")) && p->kind == Parameter::Kind::NAMED_INSTANCE) {
    return p->references[0].class_name;
  }
  return "";
}

// The indication class of "SELECT * FROM <class>" (letter case and blanks free), or "".
std::string queried_class(std::string_view query) {
  auto skip_blanks = [&](size_t at) {
    while (at < query.size() && (query[at] == ' ' || query[at] == '\t' || query[at] == '\r' || query[at] == '\n')) ++at;
    return at;
  };
  // Skips blanks, then moves past the expected word. Blanks before a word are optional, so
  // "select*from X" is accepted. skip_blanks never goes beyond the end of the query, which keeps
  // substr within its range.
  auto word = [&](size_t* at, std::string_view expected) {
    *at = skip_blanks(*at);
    if (!cimple::equal_ignoring_case(query.substr(*at, expected.size()), expected)) return false;
    *at += expected.size();
    return true;
  };
  size_t at = 0;
  if (!word(&at, "SELECT") || !word(&at, "*") || !word(&at, "FROM")) return "";
  // Without a blank after FROM, "FROMX" would be read as the keyword followed by class X.
  if (at < query.size() && query[at] != ' ' && query[at] != '\t') return "";
  at = skip_blanks(at);
  const size_t start = at;
  while (at < query.size() && (std::isalnum(static_cast<unsigned char>(query[at])) || query[at] == '_')) ++at;
  const std::string name(query.substr(start, at - start));
  // Anything left after the name refuses the whole query: "SELECT * FROM X WHERE a = 1" stops at
  // the W and gives "", as does a query that ends at FROM. A condition is thus refused and not
  // silently ignored.
  return skip_blanks(at) == query.size() ? name : "";
}

std::string text(const cimple::String& s) { return s.c_str(); }

// The most that one kept part may take as CIM-XML: a few names, a query and a URL fit many times
// over, while the parts a client may keep stay small whatever it sends.
constexpr size_t kMaxPartText = 16 * 1024;

}  // namespace

// The class and the namespace are worked out once, in create_filter, and deliver and providers_of
// match against them without reading the query again.
struct Indication_Subscriptions::Filter {
  Owned_Instance instance;
  const Meta_Class* indication_class = nullptr;
  std::string source_namespace;
};

// Pairs the stored instance with the one delivery that all subscriptions to this destination
// share.
struct Indication_Subscriptions::Destination {
  Owned_Instance instance;
  std::unique_ptr<Listener_Delivery> delivery;
};

// Shares its filter and destination with the lists, so both can be compared by address and stay
// alive while a subscription that has left its list is being wound up.
struct Indication_Subscriptions::Subscription {
  Owned_Instance instance;
  // Marks this subscription's posts in the shared delivery, so that remove can have just these
  // forgotten.
  uint64_t id = 0;
  std::shared_ptr<Filter> filter;
  std::shared_ptr<Destination> destination;
};

// The receiver one indication provider hands its indications to while subscriptions reach it.
class Indication_Subscriptions::Sink final : public cimple::Indication_Receiver {
 public:
  Sink(Indication_Subscriptions* owner, const Registration* provider) : owner_(owner), provider_(provider) {}
  // Ownership of the instance passes to deliver; a null one is ignored.
  void receive(Instance* instance) override {
    if (instance) owner_->deliver(provider_, instance);
  }
  void subscription_ended() override {}

  // How many subscriptions reach this provider. It changes only under change_lock_, and its steps
  // between 0 and 1 switch the provider's indications on and off.
  int subscriptions = 0;

 private:
  Indication_Subscriptions* owner_;
  const Registration* provider_;
};

Indication_Subscriptions::Indication_Subscriptions(const cimple::Module_Catalogue& catalogue,
                                                   const Namespace_Table& namespaces, std::string host,
                                                   Settings settings, Delivery_Log log)
    : catalogue_(catalogue),
      namespaces_(namespaces),
      host_(std::move(host)),
      settings_(std::move(settings)),
      log_(std::move(log)) {}

Indication_Subscriptions::~Indication_Subscriptions() { stop(); }

const Meta_Class* Indication_Subscriptions::find_class(std::string_view name_space, std::string_view name) const {
  return cimple::equal_ignoring_case(name_space, kInteropNamespace) ? own_class(name) : nullptr;
}

bool Indication_Subscriptions::handles(const cimxml::Request& request) const {
  // Outside the interop namespace the same class names are not this service's business, and
  // neither are extrinsic methods.
  if (!request.intrinsic || !cimple::equal_ignoring_case(request.name_space, kInteropNamespace)) return false;
  // ModifyInstance is claimed although it is not served, so that answer can refuse it with its own
  // reason.
  static const char* const kOperations[] = {"EnumerateInstances", "EnumerateInstanceNames", "GetInstance",
                                            "CreateInstance",     "DeleteInstance",         "ModifyInstance"};
  const bool instance_operation = std::any_of(std::begin(kOperations), std::end(kOperations), [&](const char* m) {
    return cimple::equal_ignoring_case(request.method, m);
  });
  return instance_operation && own_class(class_of(request)) != nullptr;
}

bool Indication_Subscriptions::answer(const cimxml::Request& request, bool authenticated, cimxml::Xml_Writer& out,
                                      bool* empty_result, Cim_Error* e) {
  // Comes before any lookup, so an unauthenticated client does not learn which parts exist.
  if (!authenticated) {
    return fail_with(e, cimxml::CIM_ERR_ACCESS_DENIED,
                     "indication subscriptions are kept for authenticated clients only, and this server "
                     "authenticates none (enableAuthentication=false)");
  }
  auto method = [&](const char* name) { return cimple::equal_ignoring_case(request.method, name); };
  *empty_result = false;
  try {
    if (method("EnumerateInstances") || method("EnumerateInstanceNames")) {
      return enumerate(class_of(request), method("EnumerateInstanceNames"), out, e);
    }
    if (method("GetInstance")) return get(request, out, e);
    if (method("CreateInstance")) return create(request, out, e);
    if (method("DeleteInstance")) {
      *empty_result = true;
      return remove(request, e);
    }
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, "a subscription's parts are made and deleted, never modified");
  } catch (const std::bad_alloc&) {
    // Running out of memory fails this one request with a CIM error and goes no further up.
    return fail_with(e, cimxml::CIM_ERR_FAILED, "the server ran out of memory");
  }
}

bool Indication_Subscriptions::enumerate(const std::string& class_name, bool names_only, cimxml::Xml_Writer& out,
                                         Cim_Error*) {
  // Relies on handles having accepted the request: own_class gives null for a class that is not
  // served, and the result is used below without a check.
  const Meta_Class* asked = own_class(class_name);
  cimxml::Instance_Options options{host_, kInteropNamespace};
  // Held until everything is written, so no part is added, removed or freed while its instance is
  // being encoded.
  std::lock_guard<std::mutex> hold(lock_);
  auto write = [&](const Instance* i) {
    // Asking for a base class also gives the instances of its subclasses: CIM_ListenerDestination
    // lists the CIM-XML destinations, for example.
    if (!cimple::is_subclass(asked, i->meta_class)) return;
    if (names_only) {
      cimxml::write_instance_name(out, i);
      return;
    }
    out.start("VALUE.NAMEDINSTANCE");
    cimxml::write_instance_name(out, i);
    cimxml::write_instance(out, i, options);
    out.end();
  };
  for (const auto& f : filters_) write(f->instance.get());
  for (const auto& d : destinations_) write(d->instance.get());
  for (const auto& s : subscriptions_) write(s->instance.get());
  return true;
}

bool Indication_Subscriptions::get(const cimxml::Request& request, cimxml::Xml_Writer& out, Cim_Error* e) {
  const Parameter* p = request.parameter("InstanceName");
  // own_class serves as the class lookup, so a path can only name a class of this service.
  Owned_Instance path(cimxml::instance_from_path(p->references[0], nullptr, own_class, e));
  if (!path) return false;
  cimxml::Instance_Options options{host_, kInteropNamespace};
  std::lock_guard<std::mutex> hold(lock_);
  auto found = [&](const Instance* i) {
    // Nothing is written until an instance matches, so a request that ends in "not found" leaves
    // the output as it was.
    if (!cimple::names_same_object(i, path.get())) return false;
    cimxml::write_instance(out, i, options);
    return true;
  };
  for (const auto& f : filters_)
    if (found(f->instance.get())) return true;
  for (const auto& d : destinations_)
    if (found(d->instance.get())) return true;
  for (const auto& s : subscriptions_)
    if (found(s->instance.get())) return true;
  return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "no " + std::string(path->meta_class->name) + " has those keys");
}

// Runs before the size check and the duplicate checks in create, so both see the instance as it
// will be stored. Values the client gave are left alone.
void Indication_Subscriptions::fill_keys(Instance* instance) const {
  // What the client left out: the class's defaults (a subscription's state, a destination's
  // protocol and persistence)...
  Owned_Instance defaults(cimple::create(instance->meta_class, true));
  // Copies a default only where the client's property is null and the class has a value for it.
  // The value goes through its text form, which works for a property of any type without a case
  // for each.
  for (uint32_t i = 0; i < instance->meta_class->num_features; ++i) {
    const cimple::Meta_Feature* f = instance->meta_class->features[i];
    if (f->kind != cimple::Feature_Kind::PROPERTY || !cimple::is_null(instance, f) ||
        cimple::is_null(defaults.get(), f)) {
      continue;
    }
    std::vector<std::string> texts;
    std::string ignored;
    if (cimple::value_texts(defaults.get(), f, &texts)) cimple::set_value_from_texts(instance, f, texts, &ignored);
  }
  // ...and the keys a client may leave to the server: the system and the class.
  for (const char* key : {"SystemCreationClassName", "SystemName", "CreationClassName"}) {
    // A class without this property is skipped. For a CIM_IndicationFilter sent with none of the
    // three, on a host named "server1", SystemName becomes "server1", CreationClassName
    // "CIM_IndicationFilter" and SystemCreationClassName "CIM_ComputerSystem".
    const cimple::Meta_Feature* f = cimple::find_feature(instance->meta_class, key);
    if (!f || !cimple::is_null(instance, f)) continue;
    const std::string value = std::string(key) == "SystemName"          ? host_
                              : std::string(key) == "CreationClassName" ? std::string(instance->meta_class->name)
                                                                        : std::string("CIM_ComputerSystem");
    std::string ignored;
    cimple::set_value_from_texts(instance, f, {value}, &ignored);
  }
}

bool Indication_Subscriptions::create(const cimxml::Request& request, cimxml::Xml_Writer& out, Cim_Error* e) {
  const Parameter* p = request.parameter("NewInstance");
  const Meta_Class* mc = own_class(p->instance->class_name);
  // own_class also finds the abstract superclasses, so the class must be one of the three concrete
  // ones before an instance of it is made.
  if (!is(mc, cimple::CIM_IndicationFilter::static_meta_class) &&
      !is(mc, cimple::CIM_ListenerDestinationCIMXML::static_meta_class) &&
      !is(mc, cimple::CIM_IndicationSubscription::static_meta_class)) {
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, "class " + std::string(mc->name) + " is abstract");
  }
  Owned_Instance instance(cimxml::instance_from_value(*p->instance, own_class, e));
  if (!instance) return false;
  // Held to the end of the creation. The create_ methods let go of lock_ between checking the
  // lists and adding to them, and this lock keeps the result of their checks true meanwhile.
  std::lock_guard<std::mutex> changing(change_lock_);
  // Read under change_lock_, which stop also takes: a creation either ends before stop begins its
  // work or is refused here.
  if (stopped_) return fail_with(e, cimxml::CIM_ERR_FAILED, "the server is stopping");
  fill_keys(instance.get());
  // Measures the part by its encoded size, with the filled-in defaults and keys included. 16384
  // bytes are still accepted, 16385 are not.
  cimxml::Xml_Writer written(false);
  cimxml::write_instance(written, instance.get(), cimxml::Instance_Options{host_, kInteropNamespace});
  if (written.finish().size() > kMaxPartText) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER,
                     "the " + std::string(mc->name) + " is larger than the " + std::to_string(kMaxPartText) +
                         " bytes the server keeps of one");
  }
  // The name for the answer, taken before the instance is kept.
  Owned_Instance name(cimple::clone(instance.get()));
  bool made = false;
  if (is(mc, cimple::CIM_IndicationFilter::static_meta_class)) {
    // release hands the instance over. Each create_ method puts it into its new part first, so a
    // later return with an error frees it together with that part.
    made = create_filter(instance.release(), e);
  } else if (is(mc, cimple::CIM_ListenerDestinationCIMXML::static_meta_class)) {
    made = create_destination(instance.release(), e);
  } else {
    made = create_subscription(instance.release(), e);
  }
  if (!made) return false;
  // Written only after the part is kept, so a failed creation leaves no name in the output. For a
  // subscription the name holds the Filter and Handler references as the client wrote them.
  cimxml::write_instance_name(out, name.get());
  return true;
}

bool Indication_Subscriptions::create_filter(Instance* made, Cim_Error* e) {
  auto filter = std::make_shared<Filter>();
  filter->instance.reset(made);
  // The cast holds because create chose this method by the instance's class.
  auto* f = static_cast<cimple::CIM_IndicationFilter*>(made);
  if (f->Name.null || text(f->Name.value).empty())
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "a filter needs a Name");
  const std::string language = f->QueryLanguage.null ? "" : text(f->QueryLanguage.value);
  // A missing language has become "" above and is refused here as well.
  if (!cimple::equal_ignoring_case(language, "WQL") && !cimple::equal_ignoring_case(language, "DMTF:CQL") &&
      !cimple::equal_ignoring_case(language, "CIM:CQL")) {
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED,
                     "query language '" + language.substr(0, 64) + "' is not served (WQL or DMTF:CQL)");
  }
  const std::string query = f->Query.null ? "" : text(f->Query.value);
  const std::string class_name = queried_class(query);
  if (class_name.empty()) {
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, "only queries \"SELECT * FROM <indication class>\" are served");
  }
  filter->source_namespace = f->SourceNamespace.null ? "" : text(f->SourceNamespace.value);
  if (filter->source_namespace.empty()) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "a filter needs the SourceNamespace of its indications");
  }
  filter->indication_class = catalogue_.find_class(class_name);
  // The class must exist in the catalogue and carry the indication flag; an ordinary class would
  // never have indications to deliver.
  if (!filter->indication_class || !(filter->indication_class->flags & cimple::FLAG_INDICATION)) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "'" + class_name.substr(0, 64) + "' is no indication class");
  }
  // Needs indication_class and source_namespace set already, as providers_of reads both. A filter
  // that no provider could ever feed is refused now and not left to stay silent.
  if (providers_of(*filter).empty()) {
    return fail_with(
        e, cimxml::CIM_ERR_INVALID_PARAMETER,
        "no provider gives " + class_name + " indications in '" + filter->source_namespace.substr(0, 64) + "'");
  }
  std::lock_guard<std::mutex> hold(lock_);
  // Duplicates are looked for before the limit, so repeating an existing filter is reported as
  // such even when the list is full.
  for (const auto& other : filters_) {
    if (cimple::key_eq(other->instance.get(), made))
      return fail_with(e, cimxml::CIM_ERR_ALREADY_EXISTS, "the filter exists already");
  }
  if (filters_.size() >= settings_.max_each) {
    return fail_with(e, cimxml::CIM_ERR_FAILED,
                     "the server keeps at most " + std::to_string(settings_.max_each) + " filters");
  }
  filters_.push_back(std::move(filter));
  return true;
}

bool Indication_Subscriptions::create_destination(Instance* made, Cim_Error* e) {
  auto destination = std::make_shared<Destination>();
  destination->instance.reset(made);
  auto* d = static_cast<cimple::CIM_ListenerDestinationCIMXML*>(made);
  if (d->Name.null || text(d->Name.value).empty()) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "a destination needs a Name");
  }
  Listener_Url url;
  std::string why;
  // parse_listener_url runs only when there is a URL, so why is filled in just for a URL that did
  // not parse.
  if (d->Destination.null || !parse_listener_url(text(d->Destination.value), &url, &why)) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER,
                     d->Destination.null ? "a destination needs its Destination URL" : why);
  }
  // Checks the parsed address and not the host text, and does so before a delivery to it exists.
  if (!settings_.networks.allows(url.address)) {
    return fail_with(e, cimxml::CIM_ERR_ACCESS_DENIED,
                     "the server delivers indications to " + settings_.networks.text() + " only, not to " + url.host +
                         " (indicationDestinationNetworks)");
  }
  {
    // This block only checks. lock_ is released before the delivery is built, so incoming
    // indications are not held up by that, and change_lock_ keeps the list from changing until the
    // push below.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& other : destinations_) {
      if (cimple::key_eq(other->instance.get(), made)) {
        return fail_with(e, cimxml::CIM_ERR_ALREADY_EXISTS, "the destination exists already");
      }
    }
    if (destinations_.size() >= settings_.max_each) {
      return fail_with(e, cimxml::CIM_ERR_FAILED,
                       "the server keeps at most " + std::to_string(settings_.max_each) + " listener destinations");
    }
  }
  destination->delivery = std::make_unique<Listener_Delivery>(
      text(d->Name.value) + " (" + url.host + ":" + std::to_string(url.port) + ")", url, settings_.delivery, log_);
  std::lock_guard<std::mutex> hold(lock_);
  destinations_.push_back(std::move(destination));
  return true;
}

bool Indication_Subscriptions::create_subscription(Instance* made, Cim_Error* e) {
  auto subscription = std::make_shared<Subscription>();
  subscription->instance.reset(made);
  auto* s = static_cast<cimple::CIM_IndicationSubscription*>(made);
  if (!s->Filter || !s->Handler)
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "a subscription needs its Filter and Handler");
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Looks up the stored parts that the client's references name. Holding the same shared objects
    // as the lists lets the duplicate check below, and the in-use checks in remove, compare
    // addresses.
    for (const auto& f : filters_) {
      if (cimple::names_same_object(f->instance.get(), s->Filter)) subscription->filter = f;
    }
    for (const auto& d : destinations_) {
      if (cimple::names_same_object(d->instance.get(), s->Handler)) subscription->destination = d;
    }
    if (!subscription->filter)
      return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "the subscription's Filter does not exist");
    if (!subscription->destination)
      return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "the subscription's Handler does not exist");
    for (const auto& other : subscriptions_) {
      // The pair of filter and destination identifies a subscription; either one alone may be used
      // by many.
      if (other->filter == subscription->filter && other->destination == subscription->destination) {
        return fail_with(e, cimxml::CIM_ERR_ALREADY_EXISTS, "the subscription exists already");
      }
    }
    if (subscriptions_.size() >= settings_.max_each) {
      return fail_with(e, cimxml::CIM_ERR_FAILED,
                       "the server keeps at most " + std::to_string(settings_.max_each) + " subscriptions");
    }
    // The references are kept as the stored parts themselves (their keys), in place of what the
    // client wrote.
    const cimple::Meta_Feature* filter = cimple::find_feature(made->meta_class, "Filter");
    const cimple::Meta_Feature* handler = cimple::find_feature(made->meta_class, "Handler");
    // Clones give the subscription references of its own, apart from the instances in the lists.
    cimple::set_instance(made, filter, cimple::clone(subscription->filter->instance.get()));
    cimple::set_instance(made, handler, cimple::clone(subscription->destination->instance.get()));
    subscription->id = next_id_++;
  }
  // Called without lock_, because a provider may hand over an indication while it is being
  // enabled, and deliver takes that same lock. The subscription joins the list only afterwards, so
  // one whose provider fails is never seen by deliver.
  if (!count_providers(*subscription->filter, +1, e)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  subscriptions_.push_back(std::move(subscription));
  return true;
}

bool Indication_Subscriptions::remove(const cimxml::Request& request, Cim_Error* e) {
  const Parameter* p = request.parameter("InstanceName");
  Owned_Instance path(cimxml::instance_from_path(p->references[0], nullptr, own_class, e));
  if (!path) return false;
  std::lock_guard<std::mutex> changing(change_lock_);
  // ended and gone carry the removed part out of the locked block and keep it alive for the work
  // that follows there.
  std::shared_ptr<Subscription> ended;
  std::shared_ptr<Destination> gone;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A path names one object of one class, so the three lists can be tried in turn and the search
    // ends at the first match.
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
      if (cimple::names_same_object((*it)->instance.get(), path.get())) {
        ended = *it;
        subscriptions_.erase(it);
        break;
      }
    }
    if (!ended) {
      auto used = [&](auto pick) { return std::any_of(subscriptions_.begin(), subscriptions_.end(), pick); };
      for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        if (!cimple::names_same_object((*it)->instance.get(), path.get())) continue;
        // A part in use stays, so every listed subscription has its filter and destination in
        // their lists too.
        if (used([&](const auto& s) { return s->filter == *it; })) {
          return fail_with(e, cimxml::CIM_ERR_FAILED, "the filter is in use by a subscription");
        }
        // Nothing more to undo: providers are counted for subscriptions and not for filters alone.
        filters_.erase(it);
        return true;
      }
      for (auto it = destinations_.begin(); it != destinations_.end(); ++it) {
        if (!cimple::names_same_object((*it)->instance.get(), path.get())) continue;
        if (used([&](const auto& s) { return s->destination == *it; })) {
          return fail_with(e, cimxml::CIM_ERR_FAILED, "the destination is in use by a subscription");
        }
        gone = *it;
        destinations_.erase(it);
        break;
      }
    }
  }
  if (gone) {
    // Stopped after lock_ is released, so deliver does not have to wait for it. No subscription
    // refers to this destination any more, so nothing new is posted to it.
    gone->delivery->Stop();
    return true;
  }
  if (!ended)
    return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "no " + std::string(path->meta_class->name) + " has those keys");
  // The order matters: deliver posts under lock_ and only for listed subscriptions, so once the
  // entry is erased no new post with this id can follow the Forget.
  ended->destination->delivery->Forget(ended->id);
  // Counting down has no failing path, so the result needs no check.
  count_providers(*ended->filter, -1, e);
  return true;
}

// Finds the indication providers whose class is the filter's class or derives from it and is
// served in the filter's namespace. The list is worked out afresh each time, so counting up and
// later down stays balanced only while the catalogue and the namespace table give the same
// answers.
std::vector<const Registration*> Indication_Subscriptions::providers_of(const Filter& filter) const {
  std::vector<const Registration*> out;
  for (const Registration* r : catalogue_.registrations()) {
    if ((r->meta_class->flags & cimple::FLAG_INDICATION) &&
        cimple::is_subclass(filter.indication_class, r->meta_class) &&
        namespaces_.serves(filter.source_namespace, r->meta_class->name)) {
      out.push_back(r);
    }
  }
  return out;
}

bool Indication_Subscriptions::count_providers(const Filter& filter, int step, Cim_Error* e) {
  const std::vector<const Registration*> providers = providers_of(filter);
  for (size_t i = 0; i < providers.size(); ++i) {
    const Registration* r = providers[i];
    // A sink is made at the first use of its provider and stays in the map when its count falls to
    // 0, so the pointer given to the provider remains valid and is used again later.
    std::unique_ptr<Sink>& sink = sinks_[r];
    if (!sink) sink = std::make_unique<Sink>(this, r);
    // Only the step from 0 to 1 enables the provider; a second subscription just raises the count
    // to 2.
    if (step > 0 && sink->subscriptions++ == 0) {
      const int32_t status = catalogue_.adapter(r)->enable_indications(sink.get());
      if (status != cimple::STATUS_OK) {
        // Takes back the increment made in the condition above, so the next attempt tries to
        // enable the provider again.
        sink->subscriptions = 0;
        // The providers counted before this one let go of the subscription that is not made.
        for (size_t k = 0; k < i; ++k) {
          // Say the first provider went from 0 to 1, the second from 1 to 2, and the third fails:
          // the first returns to 0 and is disabled, while the second returns to 1 and goes on for
          // its other subscription.
          Sink& counted = *sinks_[providers[k]];
          if (--counted.subscriptions == 0) catalogue_.adapter(providers[k])->disable_indications();
        }
        return fail_with(
            e, cimxml::CIM_ERR_FAILED,
            std::string(r->provider_name) + " failed enable_indications with status " + std::to_string(status));
      }
    } else if (step < 0 && sink->subscriptions > 0 && --sink->subscriptions == 0) {
      // Reached only when the last subscription leaves; a count already at 0 is not taken below
      // it.
      catalogue_.adapter(r)->disable_indications();
    }
  }
  return true;
}

void Indication_Subscriptions::deliver(const Registration* provider, Instance* indication) {
  // Takes ownership before anything else, so the indication is freed on every way out, also when
  // no subscription wants it.
  Owned_Instance owned(indication);
  try {
    std::map<std::string, std::shared_ptr<const std::string>> bodies;  // by source namespace
    // Held through matching and posting, which keeps the subscriptions alive and also guards
    // message_id_.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& s : subscriptions_) {
      const Filter& f = *s->filter;
      // Tests the class of the indication itself, which can be narrower than the class its
      // provider is registered for: a filter on a base class gets indications of its subclasses,
      // but not the other way round.
      if (!cimple::is_subclass(f.indication_class, indication->meta_class) ||
          !namespaces_.serves(f.source_namespace, provider->meta_class->name)) {
        continue;
      }
      // The message depends on the subscription only through the source namespace. Three
      // subscriptions over two namespaces therefore cost two encodings, and those that share a
      // namespace share one text and one message ID.
      std::shared_ptr<const std::string>& body = bodies[f.source_namespace];
      // Encoded at the first match, so an indication nobody subscribed to is never turned into
      // XML.
      if (!body) {
        cimxml::Xml_Writer w;
        w.start("CIM");
        w.attribute("CIMVERSION", "2.0");
        w.attribute("DTDVERSION", "2.0");
        w.start("MESSAGE");
        w.attribute("ID", std::to_string(message_id_++));
        w.attribute("PROTOCOLVERSION", "1.0");
        w.start("SIMPLEEXPREQ");
        w.start("EXPMETHODCALL");
        w.attribute("NAME", "ExportIndication");
        w.start("EXPPARAMVALUE");
        w.attribute("NAME", "NewIndication");
        cimxml::write_instance(w, indication, cimxml::Instance_Options{host_, f.source_namespace});
        body = std::make_shared<const std::string>(w.finish());
      }
      s->destination->delivery->Post(s->id, body);
    }
  } catch (const std::bad_alloc&) {
    // The exception stops here and does not reach the provider that called receive. Subscriptions
    // already served in the loop keep their posts.
    log_("an indication of " + std::string(provider->provider_name) + " was dropped: out of memory");
  }
}

void Indication_Subscriptions::stop() {
  // Waits for a creation or removal in progress, so the counts and lists are settled when the
  // winding up starts.
  std::lock_guard<std::mutex> changing(change_lock_);
  // Makes a second call harmless, such as the destructor's after an explicit stop.
  if (stopped_) return;
  stopped_ = true;
  for (auto& [registration, sink] : sinks_) {
    // Providers are silenced first, while lock_ is free, so a deliver that is under way can
    // finish.
    if (sink->subscriptions > 0) catalogue_.adapter(registration)->disable_indications();
    sink->subscriptions = 0;
  }
  std::vector<std::shared_ptr<Destination>> destinations;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // From here on a late indication finds no subscription and is dropped by deliver.
    subscriptions_.clear();
    // The copy lets the deliveries be stopped after lock_ is released, with each destination kept
    // alive until then.
    destinations = destinations_;
  }
  for (const auto& d : destinations) d->delivery->Stop();
}

}  // namespace cimserver
