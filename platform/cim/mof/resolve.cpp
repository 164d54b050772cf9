/*
 * Flattens a parsed schema: each resolved class starts as a copy of its superclass's features, and
 * its own declarations are then laid over them. Resolver::want() finishes the superclass first and
 * appends the class to out_, so later classes can be built from earlier ones. Classes named by
 * references or embedded instances go into a queue, which drain() works off with further want()
 * calls. The free functions above the resolver turn qualifiers into flag bits, merge the remaining
 * ones and check defaults against their types. Names are compared in lower case, while the output
 * keeps the declared spelling.
 */
#include "platform/cim/mof/resolved.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/cim/mof/lexer.h"

namespace mof {
namespace {

// Names here must be lower case, because the lookups lower the qualifier's name and compare it
// with this one as it stands.
struct Flag_Qualifier {
  const char* name;
  uint32_t flag;
};

// Qualifiers that the meta-classes carry as flags rather than as qualifier records.
constexpr Flag_Qualifier kFlagQualifiers[] = {
    {"key", KEY},         {"required", REQUIRED},       {"write", WRITE},
    {"in", IN},           {"out", OUT},                 {"static", STATIC},
    {"experimental", EXPERIMENTAL}, {"association", ASSOCIATION}, {"aggregation", AGGREGATION},
    {"indication", INDICATION},     {"abstract", ABSTRACT},
};

// Documentation that no program reads; left out of the meta-classes to keep them small.
const std::set<std::string> kDropped = {"description", "displayname", "mappingstrings",
                                        "modelcorrespondence", "umlpackagepath"};

// Names the generated structs use themselves.
const std::set<std::string> kReserved = {"meta_class", "name_space", "static_meta_class",
                                         "create", "dispatch_method", "return_value"};

// A qualifier without a value counts as true, so a bare flag sets its bit. Just the first element
// is looked at, in any case: "FALSE" is false, and other text is true.
bool truthy(const Qualifier& q) {
  return q.value.is_null || q.value.elements.empty() || lower(q.value.elements[0]) != "false";
}

// Returns the bits of true flag qualifiers. `cleared`, which may be null, collects the bits
// explicitly set to false, so a caller can tell [In(false)] from no In at all.
uint32_t flags_of(const std::vector<Qualifier>& qualifiers, uint32_t* cleared) {
  uint32_t flags = 0;
  for (const Qualifier& q : qualifiers) {
    for (const Flag_Qualifier& f : kFlagQualifiers) {
      if (lower(q.name) != f.name) continue;
      if (truthy(q)) {
        flags |= f.flag;
      } else if (cleared) {
        *cleared |= f.flag;
      }
    }
  }
  return flags;
}

bool is_flag_qualifier(const std::string& name) {
  std::string n = lower(name);
  for (const Flag_Qualifier& f : kFlagQualifiers) {
    if (n == f.name) return true;
  }
  return false;
}

// `name` must be lower case. The first match wins, and the pointer leads into `list`, so it lasts
// no longer than that list.
const Qualifier* find_qualifier(const std::vector<Qualifier>& list, const char* name) {
  for (const Qualifier& q : list) {
    if (lower(q.name) == name) return &q;
  }
  return nullptr;
}

// Super's qualifiers, overridden by name with own ones; flags and documentation left out.
std::vector<Qualifier> merged(const std::vector<Qualifier>& inherited,
                              const std::vector<Qualifier>& own) {
  // With an empty `inherited` this just filters the list and folds duplicates.
  std::vector<Qualifier> out;
  auto add = [&](const Qualifier& q) {
    std::string n = lower(q.name);
    if (is_flag_qualifier(n) || kDropped.count(n) || n == "override") return;
    for (Qualifier& existing : out) {
      if (lower(existing.name) == n) {
        // Replacing in place keeps the position of the first occurrence, so inherited qualifiers
        // stay ahead of new ones.
        existing = q;
        return;
      }
    }
    out.push_back(q);
  };
  for (const Qualifier& q : inherited) add(q);
  for (const Qualifier& q : own) add(q);
  return out;
}

// Expects `type` to be "sint" or "uint" followed by the width; both prefixes are four characters
// long, so "uint16" gives 16 bits.
void check_integer(const std::string& text, const std::string& type, const Location& where,
                   const std::string& name) {
  bool is_signed = type[0] == 's';
  int bits = std::atoi(type.c_str() + 4);
  // strtoll and strtoull set errno on overflow but never reset it, so an old error would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  if (is_signed) {
    // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8.
    long long v = std::strtoll(text.c_str(), &end, 0);
    // For sint8 the limit is 128, so -128 to 127 pass and -129 is refused. At 64 bits the shift
    // would overflow; there errno alone reports the range.
    long long limit = bits == 64 ? 0 : (1LL << (bits - 1));
    if (*end || errno || (bits < 64 && (v < -limit || v >= limit))) {
      throw Mof_Error(where, "default '" + text + "' of " + name + " is not a " + type);
    }
  } else {
    // strtoull accepts a minus sign and wraps the value, so "-1" would pass as the largest uint64
    // without this test.
    if (text[0] == '-') throw Mof_Error(where, "default '" + text + "' of " + name + " is not a " + type);
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // For uint8 the bound is 1 << 8 = 256, so 300 is refused. The width test comes first because
    // shifting by 64 is undefined.
    if (*end || errno || (bits < 64 && v >= (1ULL << bits))) {
      throw Mof_Error(where, "default '" + text + "' of " + name + " is not a " + type);
    }
  }
}

// A null default fits every type. Otherwise the array form must match, and then each element is
// tested; the kind belongs to the whole value, while integer ranges are checked per element.
void check_default(const Feature& f, const std::string& type, const Location& where) {
  const Value& v = f.default_value;
  if (v.is_null) return;
  if (v.is_array != f.type.array) {
    throw Mof_Error(where, "default of " + f.name + (f.type.array ? " must be an array" : " must not be an array"));
  }
  for (const std::string& element : v.elements) {
    bool ok = true;
    if (type == "boolean") {
      ok = v.kind == Value::Kind::BOOLEAN;
    } else if (type == "string" || type == "datetime") {
      ok = v.kind == Value::Kind::STRING;
    } else if (type == "char16") {
      ok = v.kind == Value::Kind::CHAR || v.kind == Value::Kind::STRING;
    } else if (type == "real32" || type == "real64") {
      // Integer literals are accepted for reals, so a real64 may default to 1.
      ok = v.kind == Value::Kind::REAL || v.kind == Value::Kind::INTEGER;
    } else {
      ok = v.kind == Value::Kind::INTEGER;
      if (ok) check_integer(element, type, where, f.name);
    }
    if (!ok) throw Mof_Error(where, "default '" + element + "' of " + f.name + " is not a " + type);
  }
}

// Used in the order want() for the starting classes, drain(), then take(). The schema is held by
// reference and must outlive the resolver.
class Resolver {
 public:
  explicit Resolver(const Schema& schema) : schema_(schema) {}

  // Resolves `name` after its superclasses; the classes its features name are queued.
  void want(const std::string& name, const Location& from) {
    const Class* c = schema_.find(name);
    if (!c) throw Mof_Error(from, "class " + name + " is not declared");
    std::string key = lower(c->name);
    if (done_.count(key)) return;
    // in_chain_ holds classes still waiting for their superclass. With A : B and B : A, want(A)
    // calls want(B), which calls want(A) again; the second insert of "a" fails and the cycle is
    // reported instead of recursing forever.
    if (!in_chain_.insert(key).second) throw Mof_Error(c->where, "class " + c->name + " derives from itself");
    const Resolved_Class* super = nullptr;
    if (!c->super_name.empty()) {
      want(c->super_name, c->where);
      // This points into out_. It stays valid through build(), whose result is complete before
      // push_back can move the elements.
      super = find(c->super_name);
    }
    in_chain_.erase(key);
    out_.push_back(build(*c, super));
    done_.insert(key);
    // Queued rather than resolved here, for two reasons: want() could grow out_ under this loop,
    // and a superclass may refer to its own subclass. With A { B REF r; } and B : A, a direct
    // want(B) while B waits for A would be taken for a cycle.
    for (const Resolved_Feature& f : out_.back().features) {
      queue_class_of(f, c->where);
      for (const Resolved_Feature& p : f.parameters) queue_class_of(p, c->where);
    }
  }

  // Resolves what the resolved classes name, until nothing is left.
  void drain() {
    while (!pending_.empty()) {
      // The pair is copied out before pop_back(), and want() may push new entries. Repeated names
      // end at the done_ test, so the loop finishes even when classes refer to each other.
      auto [name, where] = pending_.back();
      pending_.pop_back();
      want(name, where);
    }
  }

  std::vector<Resolved_Class> take() { return std::move(out_); }

 private:
  void queue_class_of(const Resolved_Feature& f, const Location& where) {
    bool names_class = f.kind == Resolved_Feature::Kind::REFERENCE ||
                       (f.kind == Resolved_Feature::Kind::EMBEDDED && !f.ref_class.empty());
    if (names_class) pending_.emplace_back(f.ref_class, where);
  }

  const Resolved_Class* find(const std::string& name) const {
    for (const Resolved_Class& c : out_) {
      if (lower(c.name) == lower(name)) return &c;
    }
    return nullptr;
  }

  // Fills in name, kind, type and class; flags, qualifiers, origin and default are left to
  // build(). A reference returns early with an empty `type`.
  Resolved_Feature typed(const std::string& name, const Feature_Type& type,
                         const std::vector<Qualifier>& qualifiers, const Location& where) {
    Resolved_Feature r;
    r.name = name;
    r.array = type.array;
    if (type.is_reference()) {
      r.kind = Resolved_Feature::Kind::REFERENCE;
      const Class* target = schema_.find(type.ref_class);
      if (!target) throw Mof_Error(where, "reference " + name + " names class " + type.ref_class + ", which is not declared");
      r.ref_class = target->name;
      return r;
    }
    r.type = type.name;
    const Qualifier* instance_q = find_qualifier(qualifiers, "embeddedinstance");
    const Qualifier* object_q = find_qualifier(qualifiers, "embeddedobject");
    // EmbeddedInstance carries a class name, so its presence is enough; EmbeddedObject is a
    // boolean and must be true.
    if (instance_q || (object_q && truthy(*object_q))) {
      if (type.name != "string") throw Mof_Error(where, "embedded instance " + name + " must be a string");
      r.kind = Resolved_Feature::Kind::EMBEDDED;
      if (instance_q && !instance_q->value.elements.empty()) {
        const Class* target = schema_.find(instance_q->value.elements[0]);
        // Unlike a reference, an embedded class that is not declared is no fault: ref_class stays
        // empty and nothing is queued.
        if (target) r.ref_class = target->name;
      }
    }
    return r;
  }

  Resolved_Class build(const Class& c, const Resolved_Class* super) {
    Resolved_Class r;
    r.name = c.name;
    r.super_name = super ? super->name : "";
    // The file name alone: generated text must not depend on where the tree lies.
    r.source = std::filesystem::path(c.where.file).filename().string() + ":" + std::to_string(c.where.line);
    // Just these four flags pass down to subclasses. ABSTRACT does not, so a class under an
    // abstract one is concrete unless it says otherwise.
    uint32_t inherited = super ? super->flags & (ASSOCIATION | AGGREGATION | INDICATION | EXPERIMENTAL) : 0;
    r.flags = inherited | flags_of(c.qualifiers, nullptr);
    r.qualifiers = merged({}, c.qualifiers);
    if (super) r.features = super->features;
    // Holds this class's own names only: a repeat within the class is a fault, while a repeat of
    // an inherited name is an override.
    std::set<std::string> declared;
    for (const Feature& f : c.features) {
      std::string key = lower(f.name);
      if (!declared.insert(key).second) throw Mof_Error(f.where, "feature " + f.name + " is declared twice in class " + c.name);
      if (kReserved.count(key)) throw Mof_Error(f.where, "feature name " + f.name + " is reserved");
      Resolved_Feature nf = typed(f.name, f.type, f.qualifiers, f.where);
      nf.origin = c.name;
      if (f.kind == Feature::Kind::METHOD) {
        nf.kind = Resolved_Feature::Kind::METHOD;
        std::set<std::string> names;
        for (const Parameter& p : f.parameters) {
          if (!names.insert(lower(p.name)).second) throw Mof_Error(p.where, "parameter " + p.name + " is declared twice in method " + f.name);
          if (kReserved.count(lower(p.name))) throw Mof_Error(p.where, "parameter name " + p.name + " is reserved");
          Resolved_Feature rp = typed(p.name, p.type, p.qualifiers, p.where);
          rp.origin = c.name;
          uint32_t cleared = 0;
          rp.flags = flags_of(p.qualifiers, &cleared);
          // A parameter is an input unless it says otherwise; [Out] alone means output only.
          if (!(rp.flags & IN) && !(cleared & IN) && !(rp.flags & OUT)) rp.flags |= IN;
          rp.qualifiers = merged({}, p.qualifiers);
          nf.parameters.push_back(std::move(rp));
        }
      }
      Resolved_Feature* previous = nullptr;
      for (Resolved_Feature& existing : r.features) {
        if (lower(existing.name) == key) previous = &existing;
      }
      uint32_t cleared = 0;
      uint32_t own_flags = flags_of(f.qualifiers, &cleared);
      if (previous) {
        // The referenced class is not compared, so a subclass may redeclare a reference with a
        // different target.
        if (previous->kind != nf.kind || previous->type != nf.type || previous->array != nf.array) {
          throw Mof_Error(f.where, "feature " + f.name + " of class " + c.name + " changes the type it inherits from " + previous->origin);
        }
        nf.origin = previous->origin;
        // Own flags are added and explicit false ones removed, but KEY cannot be taken away.
        // Inherited KEY | WRITE redeclared with [Key(false), Write(false)] ends as KEY.
        nf.flags = (previous->flags | own_flags) & ~(cleared & ~KEY);
        nf.qualifiers = merged(previous->qualifiers, f.qualifiers);
        nf.default_value = f.default_value.is_null ? previous->default_value : f.default_value;
        // A method redeclared without parameters takes over the inherited list.
        if (nf.kind == Resolved_Feature::Kind::METHOD && f.parameters.empty() && !previous->parameters.empty()) {
          nf.parameters = previous->parameters;
        }
        check_default(f, nf.type, f.where);
        *previous = std::move(nf);
      } else {
        nf.flags = own_flags;
        nf.qualifiers = merged({}, f.qualifiers);
        nf.default_value = f.default_value;
        if (f.kind != Feature::Kind::METHOD) check_default(f, nf.type, f.where);
        r.features.push_back(std::move(nf));
      }
    }
    return r;
  }

  const Schema& schema_;
  std::vector<Resolved_Class> out_;
  std::set<std::string> done_, in_chain_;
  // Each name travels with the place of the class that needs it, for use in a fault message.
  std::vector<std::pair<std::string, Location>> pending_;
};

}  // namespace

std::string flag_names(uint32_t flags) {
  // Indexed by bit number, so the order and the count of 11 must follow the Flag enum. IN | OUT
  // has bits 3 and 4 set and gives "FLAG_IN | FLAG_OUT".
  static const char* const kNames[] = {"FLAG_KEY",          "FLAG_REQUIRED",    "FLAG_WRITE",
                                       "FLAG_IN",           "FLAG_OUT",         "FLAG_STATIC",
                                       "FLAG_EXPERIMENTAL", "FLAG_ASSOCIATION", "FLAG_AGGREGATION",
                                       "FLAG_INDICATION",   "FLAG_ABSTRACT"};
  std::string out;
  for (int bit = 0; bit < 11; ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (!out.empty()) out += " | ";
    out += kNames[bit];
  }
  return out.empty() ? "0" : out;
}

std::vector<Resolved_Class> resolve(const Schema& schema, const std::vector<std::string>& wanted) {
  Resolver resolver(schema);
  if (wanted.empty()) {
    for (const Class& c : schema.classes) resolver.want(c.name, c.where);
  } else {
    for (const std::string& name : wanted) resolver.want(name, Location{"requested classes", 0});
  }
  resolver.drain();
  return resolver.take();
}

}  // namespace mof
