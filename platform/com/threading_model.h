#pragma once

#include <string_view>

// The threading model a class registers (InprocServer32's ThreadingModel value), which decides
// the apartment that activation makes the class's objects in (runtime.h).
namespace com {

enum class ThreadingModel {
  kSingle,     // no value: the process's main apartment
  kApartment,  // "Apartment": the creator's single-threaded apartment, or the host apartment
  kFree,       // "Free": the multithreaded apartment
  kBoth,       // "Both": the creator's apartment, whichever it is
  kNeutral,    // "Neutral": callable from any apartment, as the multithreaded one's objects are
};

// The registry's text of `model`; empty for kSingle, which registers no value.
std::string_view ThreadingModelText(ThreadingModel model);
// The model a registered text names, compared without regard to case; kSingle for an empty
// text and for one it does not know, as activation treats both.
ThreadingModel ThreadingModelNamed(std::string_view text);

}  // namespace com
