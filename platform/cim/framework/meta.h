#pragma once

// The class records ("meta-classes") that the schema compiler emits for every CIM class and
// every method: the superclass, the class flags and qualifiers, and every feature (inherited ones
// first, in superclass order) with its type, flags, default, qualifiers and, for properties and
// references, the offset of its field in the generated instance struct. Meta-classes are
// constant data, made at build time; they are read from any thread and never change.

#include <cstdint>
#include <string_view>

#include "platform/cim/framework/type.h"

namespace cimple {

struct Instance;
struct Meta_Class;

// Flags of features and classes (one bit set).
enum : uint32_t {
  FLAG_KEY = 1u << 0,
  FLAG_REQUIRED = 1u << 1,
  FLAG_WRITE = 1u << 2,
  FLAG_IN = 1u << 3,
  FLAG_OUT = 1u << 4,
  FLAG_STATIC = 1u << 5,
  FLAG_EXPERIMENTAL = 1u << 6,
  FLAG_ASSOCIATION = 1u << 7,
  FLAG_AGGREGATION = 1u << 8,
  FLAG_INDICATION = 1u << 9,
  FLAG_ABSTRACT = 1u << 10,
  FLAG_METHOD_CALL = 1u << 11,  // the class of one method's parameters
};

// A qualifier as the schema gives it: its name, type and value texts (strings without quotes;
// one text for a scalar, any number for an array).
struct Meta_Qualifier {
  const char* name;
  Type type;
  bool array;
  const char* const* values;
  uint32_t num_values;
};

enum class Feature_Kind : uint8_t {
  PROPERTY,  // a Property<T> (or Property<Array<T>>) field
  REFERENCE, // a pointer to an instance of ref_class (or Property<Array<Instance*>>)
  EMBEDDED,  // a string property that holds an instance: an Instance* field (or array)
  METHOD,    // an extrinsic method; its parameters are the features of `method`
};

struct Meta_Feature {
  Feature_Kind kind;
  uint32_t flags;
  const char* name;
  const char* origin;          // the class that declares the feature
  Type type;                   // value type; a method's return type; STRING for EMBEDDED
  bool array;
  uint32_t offset;             // field offset in the instance struct (not for methods)
  const Meta_Class* ref_class; // REFERENCE: the class referenced; EMBEDDED: the class or null
  const Meta_Class* method;    // METHOD: the method-call class
  const char* const* default_values;  // texts of the default; null when there is none
  uint32_t num_defaults;
  const Meta_Qualifier* qualifiers;
  uint32_t num_qualifiers;
};

struct Meta_Class {
  uint32_t flags;
  const char* name;
  const Meta_Qualifier* qualifiers;
  uint32_t num_qualifiers;
  const Meta_Class* super_meta;  // null for a root class
  const Meta_Feature* const* features;
  uint32_t num_features;
  uint32_t size;
  Instance* (*construct)();          // a new instance, every feature null
  void (*destruct)(Instance*);       // frees the struct (not what its references point to)
  void (*apply_defaults)(Instance*); // gives every feature with a default its default
};

// True when `descendant` is `ancestor` or derives from it. Classes are compared by name (letter
// case ignored), so the records of one class in two loaded copies of the schema agree.
bool is_subclass(const Meta_Class* ancestor, const Meta_Class* descendant);

// The feature of that name (letter case ignored), or null.
const Meta_Feature* find_feature(const Meta_Class* meta_class, std::string_view name);

// The number of key features.
uint32_t count_keys(const Meta_Class* meta_class);

// The qualifier of that name among the class's own qualifiers or the feature's, or null.
const Meta_Qualifier* find_qualifier(const Meta_Qualifier* qualifiers, uint32_t count,
                                     std::string_view name);

}  // namespace cimple
