/*
 * Writes framework instances, paths and class declarations as CIM-XML, walking the features of the
 * meta-class in their stored order. write_instance and write_class share start_property, which
 * opens an element that the caller must fill and end. References are written as full instance
 * paths, and embedded instances go through a second writer and are inserted as text. The options
 * decide which features appear, which qualifiers and origins are added, and which host and
 * namespace stand in a path.
 */
#include "platform/cim/xml/encode.h"

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/text_compare.h"

namespace cimxml {
namespace {

using cimple::Feature_Kind;
using cimple::Instance;
using cimple::Meta_Class;
using cimple::Meta_Feature;
using cimple::Type;

// Types that are neither boolean, integer nor real are all sent as strings.
const char* key_value_type(Type type) {
  if (type == Type::BOOLEAN) return "boolean";
  if (cimple::is_integer(type) || cimple::is_real(type)) return "numeric";
  return "string";
}

// A null list means no filter, while an empty list lets nothing through.
bool listed(const std::vector<std::string>* list, const char* name) {
  if (!list) return true;
  for (const std::string& entry : *list) {
    if (cimple::equal_ignoring_case(entry, name)) return true;
  }
  return false;
}

// Pairs one bit of a flags word with the qualifier that reports it.
struct Flag_Name {
  uint32_t flag;
  const char* name;
};

// Only bits that are set produce a qualifier, in the order of this table. In and Out are absent
// because write_parameter states both, whether true or false.
constexpr Flag_Name kFeatureFlags[] = {
    {cimple::FLAG_KEY, "Key"},     {cimple::FLAG_REQUIRED, "Required"}, {cimple::FLAG_WRITE, "Write"},
    {cimple::FLAG_STATIC, "Static"}, {cimple::FLAG_EXPERIMENTAL, "Experimental"},
};
constexpr Flag_Name kClassFlags[] = {
    {cimple::FLAG_ABSTRACT, "Abstract"},         {cimple::FLAG_ASSOCIATION, "Association"},
    {cimple::FLAG_AGGREGATION, "Aggregation"},   {cimple::FLAG_INDICATION, "Indication"},
    {cimple::FLAG_EXPERIMENTAL, "Experimental"},
};

void write_boolean_qualifier(Xml_Writer& w, const char* name, bool value) {
  w.start("QUALIFIER");
  w.attribute("NAME", name);
  w.attribute("TYPE", "boolean");
  w.element("VALUE", value ? "TRUE" : "FALSE");
  w.end();
}

void write_qualifiers(Xml_Writer& w, const cimple::Meta_Qualifier* qualifiers, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const cimple::Meta_Qualifier& q = qualifiers[i];
    w.start("QUALIFIER");
    w.attribute("NAME", q.name);
    w.attribute("TYPE", cimple::type_name(q.type));
    // An array qualifier without values still gets an empty VALUE.ARRAY; a scalar one without
    // values gets no VALUE at all.
    if (q.array) {
      w.start("VALUE.ARRAY");
      for (uint32_t j = 0; j < q.num_values; ++j) w.element("VALUE", q.values[j]);
      w.end();
    } else if (q.num_values > 0) {
      w.element("VALUE", q.values[0]);
    }
    w.end();
  }
}

void write_feature_qualifiers(Xml_Writer& w, const Meta_Feature* f) {
  for (const Flag_Name& flag : kFeatureFlags) {
    if (f->flags & flag.flag) write_boolean_qualifier(w, flag.name, true);
  }
  // Without a class to name, the qualifier can only say that the property holds some object.
  if (f->kind == Feature_Kind::EMBEDDED && !f->ref_class) write_boolean_qualifier(w, "EmbeddedObject", true);
  write_qualifiers(w, f->qualifiers, f->num_qualifiers);
}

// Returns the markup of the instance as a string, which the caller writes as the text of a VALUE
// element.
std::string embedded_text(const Instance* instance, const Instance_Options& options) {
  Xml_Writer inner(false);
  Instance_Options plain = options;
  // The view and the property list select features of the outer instance. Applied here, they would
  // drop properties of an embedded instance of another class.
  plain.view = nullptr;
  plain.property_list = nullptr;
  write_instance(inner, instance, plain);
  return inner.finish();
}

// Must be called while the element's start tag can still take attributes, before any child is
// written.
void write_class_origin(Xml_Writer& w, const Meta_Feature* f, const Meta_Class* owner, bool wanted) {
  if (!wanted) return;
  w.attribute("CLASSORIGIN", f->origin);
  // A feature whose origin is the superclass A, shown in class B, gets CLASSORIGIN A and
  // PROPAGATED true; one that B itself introduces gets only the origin.
  if (!cimple::equal_ignoring_case(f->origin, owner->name)) w.attribute("PROPAGATED", "true");
}

// Opens the PROPERTY, PROPERTY.ARRAY or PROPERTY.REFERENCE element of a feature.
void start_property(Xml_Writer& w, const Meta_Feature* f, const Meta_Class* owner, bool class_origin) {
  bool reference = f->kind == Feature_Kind::REFERENCE;
  // The element stays open on return, so that the caller can add qualifiers and the value before
  // ending it.
  w.start(reference ? "PROPERTY.REFERENCE" : f->array ? "PROPERTY.ARRAY" : "PROPERTY");
  w.attribute("NAME", f->name);
  if (reference) {
    if (f->ref_class) w.attribute("REFERENCECLASS", f->ref_class->name);
  } else {
    w.attribute("TYPE", cimple::type_name(f->type));
    if (f->kind == Feature_Kind::EMBEDDED) w.attribute("EmbeddedObject", "instance");
  }
  write_class_origin(w, f, owner, class_origin);
}

void write_parameter(Xml_Writer& w, const Meta_Feature* p) {
  bool reference = p->kind == Feature_Kind::REFERENCE;
  const char* element = reference ? (p->array ? "PARAMETER.REFARRAY" : "PARAMETER.REFERENCE")
                                  : (p->array ? "PARAMETER.ARRAY" : "PARAMETER");
  w.start(element);
  w.attribute("NAME", p->name);
  if (reference) {
    if (p->ref_class) w.attribute("REFERENCECLASS", p->ref_class->name);
  } else {
    w.attribute("TYPE", cimple::type_name(p->type));
  }
  write_boolean_qualifier(w, "In", (p->flags & cimple::FLAG_IN) != 0);
  write_boolean_qualifier(w, "Out", (p->flags & cimple::FLAG_OUT) != 0);
  if (p->kind == Feature_Kind::EMBEDDED) {
    // A known class is named in EmbeddedInstance; otherwise EmbeddedObject only marks the
    // parameter as holding an object.
    if (p->ref_class) {
      w.start("QUALIFIER");
      w.attribute("NAME", "EmbeddedInstance");
      w.attribute("TYPE", "string");
      w.element("VALUE", p->ref_class->name);
      w.end();
    } else {
      write_boolean_qualifier(w, "EmbeddedObject", true);
    }
  }
  write_qualifiers(w, p->qualifiers, p->num_qualifiers);
  w.end();
}

}  // namespace

std::string xml_type(const Meta_Feature* feature) {
  if (feature->kind == Feature_Kind::REFERENCE) return "reference";
  return cimple::type_name(feature->type);
}

// Calls itself for a key that is a reference, nesting the name of the target inside the binding.
void write_instance_name(Xml_Writer& w, const Instance* instance) {
  const Meta_Class* mc = instance->meta_class;
  w.start("INSTANCENAME");
  w.attribute("CLASSNAME", mc->name);
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (!(f->flags & cimple::FLAG_KEY)) continue;
    w.start("KEYBINDING");
    w.attribute("NAME", f->name);
    if (f->kind == Feature_Kind::REFERENCE) {
      const Instance* target = cimple::instance_of(instance, f);
      w.start("VALUE.REFERENCE");
      if (target) write_instance_name(w, target);
      w.end();
    } else {
      std::vector<std::string> texts;
      cimple::value_texts(instance, f, &texts);
      w.start("KEYVALUE");
      w.attribute("VALUETYPE", key_value_type(f->type));
      // A key without a value is written as empty text, so each key keeps its binding.
      w.text(texts.empty() ? "" : texts[0]);
      w.end();
    }
    w.end();
  }
  w.end();
}

void write_instance_path(Xml_Writer& w, const Instance* instance, const Instance_Options& options) {
  w.start("INSTANCEPATH");
  w.start("NAMESPACEPATH");
  w.element("HOST", options.host);
  w.start("LOCALNAMESPACEPATH");
  // The instance's own namespace wins over the one in the options.
  std::string ns = instance->name_space.empty() ? options.name_space : instance->name_space.str();
  size_t at = 0;
  while (at <= ns.size()) {
    size_t slash = ns.find('/', at);
    if (slash == std::string::npos) slash = ns.size();
    // Splits at slashes: "root/cimv2" gives "root" from 0 to 4 and "cimv2" from 5 to 10, then at
    // becomes 11 and the loop ends. Empty parts, as from a leading or doubled slash, are skipped.
    if (slash > at) {
      w.start("NAMESPACE");
      w.attribute("NAME", ns.substr(at, slash - at));
      w.end();
    }
    at = slash + 1;
  }
  w.end();
  w.end();
  write_instance_name(w, instance);
  w.end();
}

void write_feature_value(Xml_Writer& w, const Instance* instance, const Meta_Feature* f,
                         const Instance_Options& options) {
  // A null feature writes nothing, which leaves the caller's element without a VALUE. The scalar
  // branch at the end takes texts[0] and so depends on this test.
  if (cimple::is_null(instance, f)) return;
  if (f->kind == Feature_Kind::REFERENCE || f->kind == Feature_Kind::EMBEDDED) {
    bool reference = f->kind == Feature_Kind::REFERENCE;
    auto write_one = [&](const Instance* target) {
      if (reference) {
        w.start("VALUE.REFERENCE");
        Instance_Options inner = options;
        // A target without a namespace belongs to that of the instance holding it, and only then
        // to the default. The copy of the options keeps this choice from affecting later values.
        if (target->name_space.empty()) inner.name_space = instance->name_space.empty() ? options.name_space : instance->name_space.str();
        write_instance_path(w, target, inner);
        w.end();
      } else {
        w.element("VALUE", embedded_text(target, options));
      }
    };
    if (!f->array) {
      write_one(cimple::instance_of(instance, f));
      return;
    }
    w.start(reference ? "VALUE.REFARRAY" : "VALUE.ARRAY");
    for (const Instance* element : cimple::instance_array_of(instance, f).value) {
      // Null elements are left out, so the written array can be shorter than the stored one.
      if (element) write_one(element);
    }
    w.end();
    return;
  }
  std::vector<std::string> texts;
  cimple::value_texts(instance, f, &texts);
  if (!f->array) {
    w.element("VALUE", texts[0]);
    return;
  }
  w.start("VALUE.ARRAY");
  for (const std::string& t : texts) w.element("VALUE", t);
  w.end();
}

void write_instance(Xml_Writer& w, const Instance* instance, const Instance_Options& options) {
  const Meta_Class* mc = instance->meta_class;
  w.start("INSTANCE");
  w.attribute("CLASSNAME", mc->name);
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (f->kind == Feature_Kind::METHOD || !listed(options.property_list, f->name)) continue;
    // With a view, only features that this class also has are written, though CLASSNAME above
    // still gives the instance's real class.
    if (options.view && !cimple::find_feature(options.view, f->name)) continue;
    start_property(w, f, mc, options.include_class_origin);
    write_feature_value(w, instance, f, options);
    w.end();
  }
  w.end();
}

void write_class(Xml_Writer& w, const Meta_Class* mc, const Class_Options& options) {
  w.start("CLASS");
  w.attribute("NAME", mc->name);
  if (mc->super_meta) w.attribute("SUPERCLASS", mc->super_meta->name);
  if (options.include_qualifiers) {
    for (const Flag_Name& flag : kClassFlags) {
      if (mc->flags & flag.flag) write_boolean_qualifier(w, flag.name, true);
    }
    write_qualifiers(w, mc->qualifiers, mc->num_qualifiers);
  }
  // local_only hides inherited properties and methods alike, but the property list does not apply
  // to methods.
  auto shown = [&](const Meta_Feature* f) {
    if (options.local_only && !cimple::equal_ignoring_case(f->origin, mc->name)) return false;
    return f->kind == Feature_Kind::METHOD || listed(options.property_list, f->name);
  };
  // Properties and methods take separate passes because CIM-XML wants all properties of a CLASS
  // before its methods, whatever their order in the meta-class.
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (f->kind == Feature_Kind::METHOD || !shown(f)) continue;
    bool reference = f->kind == Feature_Kind::REFERENCE;
    start_property(w, f, mc, options.include_class_origin);
    // Qualifiers have to come before the default value inside a property element.
    if (options.include_qualifiers) write_feature_qualifiers(w, f);
    if (f->default_values && !reference) {
      if (f->array) {
        w.start("VALUE.ARRAY");
        for (uint32_t j = 0; j < f->num_defaults; ++j) w.element("VALUE", f->default_values[j]);
        w.end();
      } else if (f->num_defaults > 0) {
        w.element("VALUE", f->default_values[0]);
      }
    }
    w.end();
  }
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (f->kind != Feature_Kind::METHOD || !shown(f)) continue;
    w.start("METHOD");
    w.attribute("NAME", f->name);
    w.attribute("TYPE", cimple::type_name(f->type));
    write_class_origin(w, f, mc, options.include_class_origin);
    if (options.include_qualifiers) write_feature_qualifiers(w, f);
    const Meta_Class* call = f->method;
    // A method without a parameter class is written with no parameters.
    for (uint32_t j = 0; call && j < call->num_features; ++j) {
      const Meta_Feature* p = call->features[j];
      // The result is a feature of the method's class too, but the TYPE attribute of METHOD
      // already describes it.
      if (cimple::equal_ignoring_case(p->name, "return_value")) continue;
      write_parameter(w, p);
    }
    w.end();
  }
  w.end();
}

}  // namespace cimxml
