/*
 * Converts parsed request data into framework instances by looking up each class and matching
 * every name against its meta-class features. Paths, instance values and method parameters share
 * the same two setters, one for texts and one for references. A reference leads back into
 * instance_from_path, so a path whose keys are themselves references is decoded recursively.
 * Failures fill the caller's Cim_Error, and the functions that create an instance destroy the
 * partial one before they answer null.
 */
#include "platform/cim/xml/decode.h"

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/text_compare.h"

namespace cimxml {
namespace {

using cimple::Feature_Kind;
using cimple::Instance;
using cimple::Meta_Class;
using cimple::Meta_Feature;

// Returns false in every case, so a caller can record the error and leave in one statement.
bool fail(Cim_Error* error, int code, std::string description) {
  *error = Cim_Error{code, std::move(description)};
  return false;
}

// Accepts either direction: the path may name a subclass of the declared class or one of its
// ancestors.
bool related(const Meta_Class* a, const Meta_Class* b) {
  return cimple::is_subclass(a, b) || cimple::is_subclass(b, a);
}

// Sets a reference feature from an instance path.
bool set_reference(Instance* instance, const Meta_Feature* f, const Instance_Path& path,
                   const Class_Lookup& lookup, Cim_Error* error) {
  Instance* target = instance_from_path(path, f->ref_class, lookup, error);
  if (!target) return false;
  cimple::set_instance(instance, f, target);
  return true;
}

// The framework's message is prefixed with the class name, because the text conversion reports
// only its own part.
bool set_texts(Instance* instance, const Meta_Feature* f, const std::vector<std::string>& texts,
               Cim_Error* error) {
  std::string message;
  if (cimple::set_value_from_texts(instance, f, texts, &message)) return true;
  return fail(error, CIM_ERR_TYPE_MISMATCH, std::string(instance->meta_class->name) + ": " + message);
}

}  // namespace

// On success the caller owns the result. A null expected class skips the inheritance check.
Instance* instance_from_path(const Instance_Path& path, const Meta_Class* expected,
                             const Class_Lookup& lookup, Cim_Error* error) {
  const Meta_Class* mc = lookup(path.class_name);
  if (!mc) {
    fail(error, CIM_ERR_INVALID_CLASS, "class '" + path.class_name + "' does not exist");
    return nullptr;
  }
  if (expected && !related(expected, mc)) {
    fail(error, CIM_ERR_INVALID_PARAMETER,
         "class '" + path.class_name + "' is not a " + expected->name);
    return nullptr;
  }
  Instance* instance = cimple::create(mc, false);
  instance->name_space = path.name_space;
  for (const Key_Binding& key : path.keys) {
    const Meta_Feature* f = nullptr;
    // A binding without a name goes to the first feature flagged as a key, in the class's feature
    // order; the loop ends as soon as f is set.
    if (key.name.empty()) {
      for (uint32_t i = 0; i < mc->num_features && !f; ++i) {
        if (mc->features[i]->flags & cimple::FLAG_KEY) f = mc->features[i];
      }
    } else {
      f = cimple::find_feature(mc, key.name);
    }
    if (!f || f->kind == Feature_Kind::METHOD) {
      fail(error, CIM_ERR_INVALID_PARAMETER,
           "class '" + std::string(mc->name) + "' has no key '" + key.name + "'");
      cimple::destroy(instance);
      return nullptr;
    }
    // The kind is tested before the setter runs, so a reference given for a plain property, or the
    // reverse, yields false without the setter writing an error.
    bool ok = key.reference ? f->kind == Feature_Kind::REFERENCE &&
                                  set_reference(instance, f, *key.reference, lookup, error)
                            : f->kind == Feature_Kind::PROPERTY && set_texts(instance, f, {key.value}, error);
    if (!ok) {
      // Fills in a message only when no setter left one, so a more exact error from a nested path
      // survives. This relies on the caller passing an error whose description is still empty.
      if (error->description.empty() || error->code == CIM_ERR_SUCCESS) {
        fail(error, CIM_ERR_INVALID_PARAMETER, "key '" + key.name + "' of '" + mc->name + "' has the wrong kind of value");
      }
      cimple::destroy(instance);
      return nullptr;
    }
  }
  return instance;
}

Instance* instance_from_value(const Instance_Value& value, const Class_Lookup& lookup,
                              Cim_Error* error) {
  const Meta_Class* mc = lookup(value.class_name);
  if (!mc) {
    fail(error, CIM_ERR_INVALID_CLASS, "class '" + value.class_name + "' does not exist");
    return nullptr;
  }
  Instance* instance = cimple::create(mc, false);
  for (const Property_Value& p : value.properties) {
    // The name is checked before the null test, so a null value for an unknown property is still
    // an error.
    const Meta_Feature* f = cimple::find_feature(mc, p.name);
    if (!f || f->kind == Feature_Kind::METHOD) {
      fail(error, CIM_ERR_NO_SUCH_PROPERTY, "class '" + value.class_name + "' has no property '" + p.name + "'");
      cimple::destroy(instance);
      return nullptr;
    }
    // Nothing to set: features of an instance created with false start out null.
    if (p.null) continue;
    bool ok = false;
    if (f->kind == Feature_Kind::REFERENCE) {
      ok = p.reference && set_reference(instance, f, *p.reference, lookup, error);
    } else if (f->kind == Feature_Kind::PROPERTY && p.array == f->array) {
      ok = set_texts(instance, f, p.values, error);
    } else {
      fail(error, CIM_ERR_TYPE_MISMATCH, "property '" + p.name + "' of '" + value.class_name + "' cannot take that value");
    }
    if (!ok) {
      cimple::destroy(instance);
      return nullptr;
    }
  }
  return instance;
}

// The call is an instance of the method's own class, whose features are the parameters. After a
// failure it keeps the parameters set so far and still belongs to the caller.
bool fill_method_call(Instance* call, const std::vector<Parameter>& parameters,
                      const Class_Lookup& lookup, Cim_Error* error) {
  const Meta_Class* mc = call->meta_class;
  for (const Parameter& p : parameters) {
    const Meta_Feature* f = cimple::find_feature(mc, p.name);
    if (!f || !(f->flags & cimple::FLAG_IN)) {
      return fail(error, CIM_ERR_INVALID_PARAMETER,
                  "method " + std::string(mc->name) + " has no input parameter '" + p.name + "'");
    }
    using Kind = Parameter::Kind;
    bool reference = f->kind == Feature_Kind::REFERENCE;
    // A case that fits continues with the next parameter. One that does not breaks out of the
    // switch and reaches the type mismatch below it.
    switch (p.kind) {
      case Kind::NONE:
        cimple::clear(call, f);
        continue;
      case Kind::VALUE:
        if (f->kind == Feature_Kind::PROPERTY && !f->array) {
          if (!set_texts(call, f, p.values, error)) return false;
          continue;
        }
        break;
      case Kind::VALUE_ARRAY:
        if (f->kind == Feature_Kind::PROPERTY && f->array) {
          if (!set_texts(call, f, p.values, error)) return false;
          continue;
        }
        break;
      // Both kinds carry a single path, and the parsed parameter must hold at least that one.
      case Kind::REFERENCE:
      case Kind::INSTANCE_NAME:
        if (reference && !f->array) {
          if (!set_reference(call, f, p.references[0], lookup, error)) return false;
          continue;
        }
        break;
      case Kind::REFERENCE_ARRAY:
        if (reference && f->array) {
          auto& array = cimple::instance_array_of(call, f);
          for (const Instance_Path& path : p.references) {
            Instance* target = instance_from_path(path, f->ref_class, lookup, error);
            // Targets appended before the failure stay in the call's array.
            if (!target) return false;
            array.value.append(target);
          }
          // Cleared even when the list is empty, so the method sees an empty array and not a null
          // one.
          array.null = 0;
          continue;
        }
        break;
      default:
        break;
    }
    return fail(error, CIM_ERR_TYPE_MISMATCH,
                "parameter '" + p.name + "' of method " + mc->name + " cannot take that kind of value");
  }
  return true;
}

bool boolean_parameter(const Request& request, std::string_view name, bool fallback, bool* value,
                       Cim_Error* error) {
  const Parameter* p = request.parameter(name);
  // A parameter sent without a value counts as absent.
  if (!p || p->kind == Parameter::Kind::NONE) {
    *value = fallback;
    return true;
  }
  if (p->kind == Parameter::Kind::VALUE) {
    if (cimple::equal_ignoring_case(p->values[0], "true")) {
      *value = true;
      return true;
    }
    if (cimple::equal_ignoring_case(p->values[0], "false")) {
      *value = false;
      return true;
    }
  }
  // Reached for any other text, such as "yes" or "1", and for other kinds of value. The output is
  // left unwritten.
  return fail(error, CIM_ERR_INVALID_PARAMETER, "parameter '" + std::string(name) + "' must be TRUE or FALSE");
}

}  // namespace cimxml
