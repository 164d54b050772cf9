/*
 * Answers one decoded CIM request with a complete XML response. answer() picks a handler by method
 * name; the handler resolves the class within the request's namespace, builds instances from the
 * request, calls the provider adapters and writes its result into a body, or returns false with an
 * error filled in. Only then is the response envelope written, around either the body or the
 * error. Reads ask every registration under the class, while writes and method calls need a
 * registration for exactly the class named. Instances are held by owning wrappers, so early
 * returns free them.
 */
#include "platform/cim/server/cim_operations.h"

#include <memory>

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/cim/framework/text_compare.h"
#include "platform/cim/server/indication_subscriptions.h"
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

using Owned = Owned_Instance;

// Frees a list of instances when it goes out of scope.
struct Owned_List {
  // Owned pointers, filled in by the adapters through the address of this vector. The list must
  // not be copied, since both copies would destroy the same instances.
  std::vector<Instance*> items;
  ~Owned_List() {
    for (Instance* i : items) cimple::destroy(i);
  }
};

// An absent parameter and one of another kind both give "", so callers cannot tell these from an
// empty value. A VALUE parameter is expected to hold at least one entry.
std::string text_parameter(const cimxml::Request& r, std::string_view name) {
  const Parameter* p = r.parameter(name);
  if (!p) return "";
  if (p->kind == Parameter::Kind::CLASS_NAME) return p->text;
  if (p->kind == Parameter::Kind::VALUE) return p->values[0];
  return "";
}

// The PropertyList parameter: null when absent (every property).
std::unique_ptr<std::vector<std::string>> property_list(const cimxml::Request& r) {
  // Null and an empty vector differ: null sets no restriction, while a parameter that is present
  // but lists nothing yields an empty list. Callers put the raw pointer into their options, so the
  // result must stay in scope until writing is done.
  const Parameter* p = r.parameter("PropertyList");
  if (!p || p->kind == Parameter::Kind::NONE) return nullptr;
  return std::make_unique<std::vector<std::string>>(p->values);
}

// An instance of `to` with the same-named features of `from` (keys, when `from` is a path).
Instance* recast(const Instance* from, const Meta_Class* to) {
  // The caller owns the result in both cases, which is why an instance of the right class is
  // cloned rather than returned as it is.
  if (cimple::equal_ignoring_case(from->meta_class->name, to->name)) return cimple::clone(from);
  Instance* out = cimple::create(to, false);
  out->name_space = from->name_space;
  for (uint32_t i = 0; i < to->num_features; ++i) {
    const cimple::Meta_Feature* f = to->features[i];
    const cimple::Meta_Feature* source = cimple::find_feature(from->meta_class, f->name);
    // Arrays are skipped, as are features that `from` lacks or holds as another kind. Such
    // features stay as create() left them.
    if (!source || source->kind != f->kind || source->array || f->array) continue;
    if (f->kind == cimple::Feature_Kind::REFERENCE) {
      // Cloned so that `out` gets a path of its own instead of sharing the one inside `from`.
      cimple::set_instance(out, f, cimple::clone(cimple::instance_of(from, source)));
    } else if (f->kind == cimple::Feature_Kind::PROPERTY && source->type == f->type) {
      // Values travel as text from one class's layout to the other's. A value that cannot be set
      // is passed over and its message dropped, so recast() itself reports no failure.
      std::vector<std::string> texts;
      std::string ignored;
      if (cimple::value_texts(from, source, &texts)) cimple::set_value_from_texts(out, f, texts, &ignored);
    }
  }
  return out;
}

Cim_Error provider_failure(const Registration* r, const char* operation, int32_t status) {
  return Cim_Error{cimxml::CIM_ERR_FAILED, std::string(r->provider_name) + " failed " + operation +
                                               " with status " + std::to_string(status)};
}

}  // namespace

// What the handlers share during one answer() call. It refers to the request instead of copying
// it, so it must not outlive that call.
struct Cim_Operations::Context {
  const cimxml::Request& request;
  std::string name_space;
  cimxml::Class_Lookup lookup;
  cimxml::Instance_Options options;
};

Cim_Operations::Cim_Operations(const cimple::Module_Catalogue& catalogue,
                               const Namespace_Table& namespaces, std::string host,
                               Indication_Subscriptions* subscriptions)
    : catalogue_(catalogue), namespaces_(namespaces), host_(std::move(host)), subscriptions_(subscriptions) {}

// The class as seen from one namespace, or null. Classes of the subscription service, when there
// is one, take precedence over the catalogue.
const Meta_Class* Cim_Operations::known_class(const std::string& name_space,
                                              std::string_view name) const {
  if (subscriptions_) {
    if (const Meta_Class* own = subscriptions_->find_class(name_space, name)) return own;
  }
  const Meta_Class* mc = catalogue_.find_class(name);
  if (!mc) return nullptr;
  if (namespaces_.serves(name_space, mc->name)) return mc;
  // A superclass of a served class is known there too.
  for (const Meta_Class* c : catalogue_.classes()) {
    // is_subclass() takes the superclass first: this asks whether the served class c derives from
    // mc.
    if (namespaces_.serves(name_space, c->name) && cimple::is_subclass(mc, c)) return mc;
  }
  return nullptr;
}

// Registrations whose class is served in the namespace. With `under` set, they are narrowed to
// that class and its subclasses, and indications are left out; with null, as association requests
// pass it, neither filter applies.
std::vector<const Registration*> Cim_Operations::served(const std::string& name_space,
                                                        const Meta_Class* under) const {
  std::vector<const Registration*> out;
  for (const Registration* r : catalogue_.registrations()) {
    if (!namespaces_.serves(name_space, r->meta_class->name)) continue;
    if (under && !cimple::is_subclass(under, r->meta_class)) continue;
    // Indications are delivered, never enumerated or read.
    if (under && (r->meta_class->flags & cimple::FLAG_INDICATION)) continue;
    out.push_back(r);
  }
  return out;
}

std::string Cim_Operations::answer(const cimxml::Request& request, bool authenticated) const {
  Context c{request, request.name_space,
            [this](std::string_view name) { return catalogue_.find_class(name); },
            cimxml::Instance_Options{host_, request.name_space}};
  // Kept apart from the envelope because success is known only after the handler returns. If a
  // handler fails halfway, what it has written here is dropped and the response carries just the
  // error.
  Body body(false);
  Cim_Error error;
  bool ok = false;
  bool empty_result = false;
  const std::string& m = request.method;
  auto is = [&](const char* name) { return cimple::equal_ignoring_case(m, name); };
  // Asked before the namespace test, so the subscription service can answer requests for
  // namespaces that the table does not list.
  if (subscriptions_ && subscriptions_->handles(request)) {
    ok = subscriptions_->answer(request, authenticated, body, &empty_result, &error);
  } else if (!namespaces_.has(request.name_space)) {
    // `ok` is still false here, as it is in the last branch, so filling in the error is enough.
    fail_with(&error, cimxml::CIM_ERR_INVALID_NAMESPACE, "namespace '" + request.name_space + "' does not exist");
  } else if (!request.intrinsic) {
    // Tested before the operation names, so a class's own method that happens to be called
    // "GetClass" still reaches its provider.
    ok = invoke_method(c, body, &error);
  } else if (is("GetClass")) {
    ok = get_class(c, body, &error);
  } else if (is("EnumerateClasses") || is("EnumerateClassNames")) {
    ok = enumerate_classes(c, is("EnumerateClassNames"), body, &error);
  } else if (is("GetInstance")) {
    ok = get_instance(c, body, &error);
  } else if (is("EnumerateInstances") || is("EnumerateInstanceNames")) {
    ok = enumerate_instances(c, is("EnumerateInstanceNames"), body, &error);
  } else if (is("Associators") || is("AssociatorNames")) {
    ok = associators(c, is("AssociatorNames"), body, &error);
  } else if (is("References") || is("ReferenceNames")) {
    ok = references(c, is("ReferenceNames"), body, &error);
  } else if (is("CreateInstance")) {
    ok = create_instance(c, body, &error);
  } else if (is("ModifyInstance")) {
    ok = modify_instance(c, &error);
    // Success has nothing to return, so IRETURNVALUE is left out altogether. On failure the flag
    // is not looked at.
    empty_result = true;
  } else if (is("DeleteInstance")) {
    ok = delete_instance(c, &error);
    empty_result = true;
  } else {
    fail_with(&error, cimxml::CIM_ERR_NOT_SUPPORTED, "operation '" + m + "' is not supported");
  }

  Body document;
  document.start("CIM");
  document.attribute("CIMVERSION", "2.0");
  document.attribute("DTDVERSION", "2.0");
  document.start("MESSAGE");
  document.attribute("ID", request.message_id);
  document.attribute("PROTOCOLVERSION", "1.0");
  document.start("SIMPLERSP");
  // The element must match the kind of call, and so must the content: an intrinsic result is
  // wrapped in IRETURNVALUE, while a method's RETURNVALUE and PARAMVALUE elements stand directly
  // inside METHODRESPONSE.
  document.start(request.intrinsic ? "IMETHODRESPONSE" : "METHODRESPONSE");
  document.attribute("NAME", m);
  if (!ok) {
    document.start("ERROR");
    document.attribute("CODE", std::to_string(error.code));
    document.attribute("DESCRIPTION", error.description);
    document.end();
  } else if (request.intrinsic) {
    if (!empty_result) {
      document.start("IRETURNVALUE");
      // The body is finished XML already, so it goes in as it is; escaping it as text would
      // destroy its tags.
      document.raw(body.finish());
      document.end();
    }
  } else {
    document.raw(body.finish());
  }
  return document.finish();
}

bool Cim_Operations::get_class(const Context& c, Body& out, Cim_Error* e) const {
  // A missing ClassName becomes "" and ends in the "does not exist" error below.
  std::string name = text_parameter(c.request, "ClassName");
  const Meta_Class* mc = known_class(c.name_space, name);
  if (!mc) return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "class '" + name + "' does not exist in " + c.name_space);
  cimxml::Class_Options options;
  // Each call supplies the default for an absent parameter. The chain stops at the first one that
  // fails, with `e` already filled in.
  if (!cimxml::boolean_parameter(c.request, "LocalOnly", true, &options.local_only, e) ||
      !cimxml::boolean_parameter(c.request, "IncludeQualifiers", true, &options.include_qualifiers, e) ||
      !cimxml::boolean_parameter(c.request, "IncludeClassOrigin", false, &options.include_class_origin, e)) {
    return false;
  }
  auto list = property_list(c.request);
  options.property_list = list.get();
  cimxml::write_class(out, mc, options);
  return true;
}

// Without a ClassName the listing starts at the top of the class tree; with one, it covers what
// lies below that class and leaves out the class itself.
bool Cim_Operations::enumerate_classes(const Context& c, bool names_only, Body& out, Cim_Error* e) const {
  std::string name = text_parameter(c.request, "ClassName");
  const Meta_Class* parent = nullptr;
  if (!name.empty()) {
    parent = known_class(c.name_space, name);
    if (!parent) return fail_with(e, cimxml::CIM_ERR_INVALID_CLASS, "class '" + name + "' does not exist in " + c.name_space);
  }
  bool deep = false;
  cimxml::Class_Options options;
  if (!cimxml::boolean_parameter(c.request, "DeepInheritance", false, &deep, e) ||
      !cimxml::boolean_parameter(c.request, "LocalOnly", true, &options.local_only, e) ||
      !cimxml::boolean_parameter(c.request, "IncludeQualifiers", true, &options.include_qualifiers, e) ||
      !cimxml::boolean_parameter(c.request, "IncludeClassOrigin", false, &options.include_class_origin, e)) {
    return false;
  }
  for (const Meta_Class* mc : catalogue_.classes()) {
    // The catalogue spans all namespaces, so each class is checked against the one requested.
    if (!known_class(c.name_space, mc->name)) continue;
    bool wanted;
    // Take a chain A, B under A, C under B. With parent A, a shallow request gives B and a deep
    // one B and C. Without a parent, shallow gives A and deep gives all three.
    if (parent) {
      wanted = mc != parent && cimple::is_subclass(parent, mc) &&
               (deep || (mc->super_meta && cimple::equal_ignoring_case(mc->super_meta->name, parent->name)));
    } else {
      wanted = deep || !mc->super_meta;
    }
    if (!wanted) continue;
    if (names_only) {
      out.start("CLASSNAME");
      out.attribute("NAME", mc->name);
      out.end();
    } else {
      cimxml::write_class(out, mc, options);
    }
  }
  return true;
}

// The named class may be a superclass of the one that really holds the instance, so each provider
// at or below it is asked in turn and the first hit is returned.
bool Cim_Operations::get_instance(const Context& c, Body& out, Cim_Error* e) const {
  const Parameter* p = c.request.parameter("InstanceName");
  if (!p || p->kind != Parameter::Kind::INSTANCE_NAME) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "GetInstance needs an InstanceName");
  }
  const Meta_Class* mc = known_class(c.name_space, p->references[0].class_name);
  if (!mc) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_CLASS,
                "class '" + p->references[0].class_name + "' does not exist in " + c.name_space);
  }
  // On failure the conversion has filled in `e`, so a bare false is enough.
  Owned path(cimxml::instance_from_path(p->references[0], nullptr, c.lookup, e));
  if (!path) return false;
  bool include_class_origin = false;
  if (!cimxml::boolean_parameter(c.request, "IncludeClassOrigin", false, &include_class_origin, e)) return false;
  auto list = property_list(c.request);
  // A copy, because the context is const. It borrows `list`, which lives until the function
  // returns.
  cimxml::Instance_Options options = c.options;
  options.property_list = list.get();
  options.include_class_origin = include_class_origin;
  for (const Registration* r : served(c.name_space, mc)) {
    // Every provider gets the keys as an instance of its own class, built from the path given for
    // the requested class.
    Owned model(recast(path.get(), r->meta_class));
    Instance* found = nullptr;
    int32_t status = catalogue_.adapter(r)->get_instance(model.get(), &found);
    // Takes ownership before the status is examined, so an instance handed back along with an
    // error is freed too.
    Owned result(found);
    if (status == cimple::STATUS_OK && result) {
      cimxml::write_instance(out, result.get(), options);
      return true;
    }
    // "Not found" moves on to the next provider, but any other status ends the search. An OK
    // status without an instance counts as a failure as well.
    if (status != cimple::GET_INSTANCE_NOT_FOUND) {
      *e = provider_failure(r, "get_instance", status);
      return false;
    }
  }
  return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "no instance of " + std::string(mc->name) + " has those keys");
}

// Collects the instances of every provider at or below the class, in registration order.
bool Cim_Operations::enumerate_instances(const Context& c, bool names_only, Body& out, Cim_Error* e) const {
  std::string name = text_parameter(c.request, "ClassName");
  const Meta_Class* mc = known_class(c.name_space, name);
  if (!mc) return fail_with(e, cimxml::CIM_ERR_INVALID_CLASS, "class '" + name + "' does not exist in " + c.name_space);
  bool deep = true, include_class_origin = false;
  if (!cimxml::boolean_parameter(c.request, "DeepInheritance", true, &deep, e) ||
      !cimxml::boolean_parameter(c.request, "IncludeClassOrigin", false, &include_class_origin, e)) {
    return false;
  }
  auto list = property_list(c.request);
  cimxml::Instance_Options options = c.options;
  options.property_list = list.get();
  options.include_class_origin = include_class_origin;
  // The same providers are asked either way; a shallow request changes just the view that
  // write_instance() is given.
  if (!deep) options.view = mc;
  for (const Registration* r : served(c.name_space, mc)) {
    // A fresh instance of the provider's class serves as the model. It and the found list are
    // freed at the end of each round, before the next provider is asked.
    Owned model(cimple::create(r->meta_class, false));
    Owned_List found;
    int32_t status = catalogue_.adapter(r)->enum_instances(model.get(), &found.items);
    if (status != cimple::STATUS_OK) {
      *e = provider_failure(r, "enum_instances", status);
      // One failing provider fails the whole request, even if earlier ones have already written
      // instances.
      return false;
    }
    for (Instance* i : found.items) {
      if (names_only) {
        cimxml::write_instance_name(out, i);
        continue;
      }
      out.start("VALUE.NAMEDINSTANCE");
      cimxml::write_instance_name(out, i);
      cimxml::write_instance(out, i, options);
      out.end();
    }
  }
  return true;
}

namespace {

// The source object of an association request, with its class checked against the namespace.
Owned source_object(const cimxml::Request& request, const cimxml::Class_Lookup& lookup,
                    const std::function<const Meta_Class*(std::string_view)>& known, Cim_Error* e) {
  // Null means that `e` holds the reason. The tests go from absent to wrong kind to unknown class,
  // and references[0] is read only once the kind is known to be INSTANCE_NAME.
  const Parameter* p = request.parameter("ObjectName");
  if (!p) {
    fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, request.method + " needs an ObjectName");
    return nullptr;
  }
  // A class name is a valid ObjectName in CIM operations, so it is answered as not supported
  // rather than as a bad parameter.
  if (p->kind == Parameter::Kind::CLASS_NAME) {
    fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, request.method + " of a class is not supported");
    return nullptr;
  }
  if (p->kind != Parameter::Kind::INSTANCE_NAME) {
    fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "ObjectName of " + request.method + " must be an instance name");
    return nullptr;
  }
  // `known` is bound to the request's namespace, whereas `lookup` is not; without this test a
  // class from another namespace would be accepted.
  if (!known(p->references[0].class_name)) {
    fail_with(e, cimxml::CIM_ERR_INVALID_CLASS, "class '" + p->references[0].class_name + "' does not exist");
    return nullptr;
  }
  return Owned(cimxml::instance_from_path(p->references[0], nullptr, lookup, e));
}

// Writes the path form that takes the options, which carry host and namespace. EnumerateInstances
// uses the shorter instance name instead.
void write_object(cimxml::Xml_Writer& out, const Instance* i, bool names_only, const cimxml::Instance_Options& options) {
  if (names_only) {
    out.start("OBJECTPATH");
    cimxml::write_instance_path(out, i, options);
    out.end();
    return;
  }
  out.start("VALUE.OBJECTWITHPATH");
  cimxml::write_instance_path(out, i, options);
  cimxml::write_instance(out, i, options);
  out.end();
}

}  // namespace

// Finds the objects at the other end of associations with the source object. The catalogue does
// the matching; this handler gathers the filters and writes what comes back.
bool Cim_Operations::associators(const Context& c, bool names_only, Body& out, Cim_Error* e) const {
  auto known = [&](std::string_view n) { return known_class(c.name_space, n); };
  Owned source = source_object(c.request, c.lookup, known, e);
  if (!source) return false;
  auto list = property_list(c.request);
  cimxml::Instance_Options options = c.options;
  options.property_list = list.get();
  Owned_List ends;
  // Filters that are absent arrive as "". All registrations of the namespace are passed, since any
  // of them may serve an association that touches the source. names_only goes to the catalogue as
  // well as to the writer.
  int32_t status = catalogue_.associators(
      source.get(), text_parameter(c.request, "AssocClass"), text_parameter(c.request, "ResultClass"),
      text_parameter(c.request, "Role"), text_parameter(c.request, "ResultRole"), names_only,
      served(c.name_space, nullptr), &ends.items);
  if (status != cimple::STATUS_OK) {
    return fail_with(e, cimxml::CIM_ERR_FAILED, "associators failed with provider status " + std::to_string(status));
  }
  for (Instance* i : ends.items) write_object(out, i, names_only, options);
  return true;
}

// Like associators(), but returns the association instances themselves, so ResultClass restricts
// the association class here. names_only affects the writing alone.
bool Cim_Operations::references(const Context& c, bool names_only, Body& out, Cim_Error* e) const {
  auto known = [&](std::string_view n) { return known_class(c.name_space, n); };
  Owned source = source_object(c.request, c.lookup, known, e);
  if (!source) return false;
  auto list = property_list(c.request);
  cimxml::Instance_Options options = c.options;
  options.property_list = list.get();
  Owned_List links;
  int32_t status = catalogue_.references(source.get(), text_parameter(c.request, "ResultClass"),
                                         text_parameter(c.request, "Role"), served(c.name_space, nullptr),
                                         &links.items);
  if (status != cimple::STATUS_OK) {
    return fail_with(e, cimxml::CIM_ERR_FAILED, "references failed with provider status " + std::to_string(status));
  }
  for (Instance* i : links.items) write_object(out, i, names_only, options);
  return true;
}

namespace {

// Turns the status of a create, modify or delete call into success or a CIM error. The three
// operations share one switch, so their status constants have to be distinct values.
bool write_status(int32_t status, const Registration* r, const char* operation, Cim_Error* e) {
  switch (status) {
    case cimple::STATUS_OK:
      return true;
    case cimple::CREATE_INSTANCE_DUPLICATE:
      return fail_with(e, cimxml::CIM_ERR_ALREADY_EXISTS, "the instance exists already");
    case cimple::DELETE_INSTANCE_NOT_FOUND:
    case cimple::MODIFY_INSTANCE_NOT_FOUND:
      return fail_with(e, cimxml::CIM_ERR_NOT_FOUND, "no instance has those keys");
    case cimple::CREATE_INSTANCE_UNSUPPORTED:
    case cimple::DELETE_INSTANCE_UNSUPPORTED:
    case cimple::MODIFY_INSTANCE_UNSUPPORTED:
    // A provider without the operation is reported in the same way as one that declines it.
    case cimple::STATUS_NOT_SERVED:
      return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED,
                  std::string(r->provider_name) + " does not support " + operation);
    default:
      *e = provider_failure(r, operation, status);
      return false;
  }
}

}  // namespace

// Stricter than known_class(): a class known just as the superclass of a served one is refused,
// because a write needs one provider registered for exactly this class.
const Registration* Cim_Operations::serving(const Context& c, const std::string& class_name,
                                           Cim_Error* e) const {
  const Meta_Class* mc = known_class(c.name_space, class_name);
  const Registration* r = mc ? catalogue_.registration_of(mc) : nullptr;
  // An unknown class leaves r null, so the first test also keeps mc->name from being read through
  // a null pointer.
  if (!r || !namespaces_.serves(c.name_space, mc->name)) {
    fail_with(e, cimxml::CIM_ERR_INVALID_CLASS, "no provider serves class '" + class_name + "' in " + c.name_space);
    return nullptr;
  }
  return r;
}

bool Cim_Operations::create_instance(const Context& c, Body& out, Cim_Error* e) const {
  const Parameter* p = c.request.parameter("NewInstance");
  if (!p || p->kind != Parameter::Kind::INSTANCE) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "CreateInstance needs a NewInstance");
  }
  // The provider is looked up first, so a class that nobody serves is reported before the
  // instance's values are converted.
  const Registration* r = serving(c, p->instance->class_name, e);
  if (!r) return false;
  Owned instance(cimxml::instance_from_value(*p->instance, c.lookup, e));
  if (!instance) return false;
  if (!write_status(catalogue_.adapter(r)->create_instance(instance.get()), r, "create_instance", e)) return false;
  // Written after the provider call and from the very object that was handed to it, not from the
  // request.
  cimxml::write_instance_name(out, instance.get());
  return true;
}

// A named instance has two parts: references[0] says which instance to change, and `instance`
// holds the new values. The path's class selects the provider.
bool Cim_Operations::modify_instance(const Context& c, Cim_Error* e) const {
  const Parameter* p = c.request.parameter("ModifiedInstance");
  if (!p || p->kind != Parameter::Kind::NAMED_INSTANCE) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "ModifyInstance needs a ModifiedInstance");
  }
  const Registration* r = serving(c, p->references[0].class_name, e);
  if (!r) return false;
  const Meta_Class* mc = r->meta_class;
  // `model` carries the keys from the path and is passed to the adapter separately from the new
  // values.
  Owned model(cimxml::instance_from_path(p->references[0], mc, c.lookup, e));
  if (!model) return false;
  Owned instance(cimxml::instance_from_value(*p->instance, c.lookup, e));
  if (!instance) return false;
  return write_status(catalogue_.adapter(r)->modify_instance(model.get(), instance.get()), r, "modify_instance", e);
}

// The key path is the whole input; the instance is not read beforehand, and a missing one shows up
// as the provider's not-found status.
bool Cim_Operations::delete_instance(const Context& c, Cim_Error* e) const {
  const Parameter* p = c.request.parameter("InstanceName");
  if (!p || p->kind != Parameter::Kind::INSTANCE_NAME) {
    return fail_with(e, cimxml::CIM_ERR_INVALID_PARAMETER, "DeleteInstance needs an InstanceName");
  }
  const Registration* r = serving(c, p->references[0].class_name, e);
  if (!r) return false;
  const Meta_Class* mc = r->meta_class;
  Owned path(cimxml::instance_from_path(p->references[0], mc, c.lookup, e));
  if (!path) return false;
  return write_status(catalogue_.adapter(r)->delete_instance(path.get()), r, "delete_instance", e);
}

bool Cim_Operations::invoke_method(const Context& c, Body& out, Cim_Error* e) const {
  const cimxml::Request& request = c.request;
  // A call names either an instance or, for a method of the class as a whole, just a class.
  std::string class_name = request.target_instance ? request.target_instance->class_name : request.target_class;
  const Meta_Class* mc = known_class(c.name_space, class_name);
  if (!mc) return fail_with(e, cimxml::CIM_ERR_INVALID_CLASS, "class '" + class_name + "' does not exist in " + c.name_space);
  const cimple::Meta_Feature* method = cimple::find_feature(mc, request.method);
  // The lookup covers all features, so a property with the requested name is found too and has to
  // be refused here.
  if (!method || method->kind != cimple::Feature_Kind::METHOD) {
    return fail_with(e, cimxml::CIM_ERR_METHOD_NOT_FOUND, "class " + std::string(mc->name) + " has no method '" + request.method + "'");
  }
  const Registration* r = catalogue_.registration_of(mc);
  if (!r || !namespaces_.serves(c.name_space, mc->name)) {
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, "no provider serves class " + std::string(mc->name));
  }
  // Stays null for a call on a class, and the adapter is then given a null instance.
  Owned self;
  if (request.target_instance) {
    self.reset(cimxml::instance_from_path(*request.target_instance, mc, c.lookup, e));
    if (!self) return false;
  }
  // The method of the provider's own class, whose call class its dispatch expects.
  method = cimple::find_feature(r->meta_class, request.method);
  // A method's call class has its parameters and its return value as features. One instance of it
  // carries the inputs to the provider and brings the outputs back.
  Owned call(cimple::create(method->method, false));
  if (!cimxml::fill_method_call(call.get(), request.parameters, c.lookup, e)) return false;
  int32_t status = catalogue_.adapter(r)->invoke_method(self.get(), call.get());
  if (status == cimple::STATUS_NOT_SERVED) {
    return fail_with(e, cimxml::CIM_ERR_METHOD_NOT_FOUND, std::string(r->provider_name) + " serves no method '" + request.method + "'");
  }
  if (status == cimple::INVOKE_METHOD_UNSUPPORTED) {
    return fail_with(e, cimxml::CIM_ERR_NOT_SUPPORTED, std::string(r->provider_name) + " does not support " + method->name);
  }
  // INVOKE_METHOD_FAILED is let through on purpose of the protocol's shape: the response is still
  // built from `call`, return value included, instead of an ERROR element.
  if (status != cimple::STATUS_OK && status != cimple::INVOKE_METHOD_FAILED) {
    *e = provider_failure(r, method->name, status);
    return false;
  }
  const Meta_Class* call_class = method->method;
  cimxml::Instance_Options options = c.options;
  // Two passes because CIM-XML wants RETURNVALUE ahead of the PARAMVALUE elements, whatever order
  // the features have.
  for (uint32_t i = 0; i < call_class->num_features; ++i) {
    const cimple::Meta_Feature* f = call_class->features[i];
    // The MOF resolver reserves this name, so a parameter read from MOF cannot be mistaken for the
    // return value.
    if (!cimple::equal_ignoring_case(f->name, "return_value")) continue;
    out.start("RETURNVALUE");
    out.attribute("PARAMTYPE", cimxml::xml_type(f));
    cimxml::write_feature_value(out, call.get(), f, options);
    out.end();
  }
  for (uint32_t i = 0; i < call_class->num_features; ++i) {
    const cimple::Meta_Feature* f = call_class->features[i];
    // Parameters that are both input and output carry FLAG_OUT too, so they are sent back with
    // whatever value they hold after the call.
    if (!(f->flags & cimple::FLAG_OUT) || cimple::equal_ignoring_case(f->name, "return_value")) continue;
    // Output parameters left null are omitted from the response; the return value above is written
    // without such a test.
    if (cimple::is_null(call.get(), f)) continue;
    out.start("PARAMVALUE");
    out.attribute("NAME", f->name);
    out.attribute("PARAMTYPE", cimxml::xml_type(f));
    cimxml::write_feature_value(out, call.get(), f, options);
    out.end();
  }
  return true;
}

}  // namespace cimserver
