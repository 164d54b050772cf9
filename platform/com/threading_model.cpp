/*
 * Converts threading models to their registered text and back. The lookup compares against
 * ThreadingModelText's own answers, so each spelling is written once.
 */
#include "platform/com/threading_model.h"

#include <cctype>

namespace com {
namespace {

// kSingle is left out because its text is empty; the lookup falls back to it anyway.
constexpr ThreadingModel kNamed[] = {ThreadingModel::kApartment, ThreadingModel::kFree, ThreadingModel::kBoth,
                                     ThreadingModel::kNeutral};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char may hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string_view ThreadingModelText(ThreadingModel model) {
  switch (model) {
    case ThreadingModel::kApartment: return "Apartment";
    case ThreadingModel::kFree: return "Free";
    case ThreadingModel::kBoth: return "Both";
    case ThreadingModel::kNeutral: return "Neutral";
    case ThreadingModel::kSingle: break;
  }
  return {};
}

ThreadingModel ThreadingModelNamed(std::string_view text) {
  for (const ThreadingModel model : kNamed) {
    if (SameIgnoringCase(text, ThreadingModelText(model))) return model;
  }
  return ThreadingModel::kSingle;
}

}  // namespace com
