// Phrases come from language files that anyone may edit: whatever a phrase holds, filling it
// must answer a text or nothing, never read or write outside its arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/phrase_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how many of the arguments below the phrase receives.
  const std::size_t count = data[0] % 7;
  const std::string_view phrase(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text = "srv01";
  const PhraseArgument arguments[] = {42, "Not found", text, int64_t{-5000000000}, 1.5,
                                      4294967295u};
  const auto filled = FormatPhrase(phrase, std::span<const PhraseArgument>(arguments, count), 1023);
  if (filled && filled->size() > 1023) __builtin_trap();
  return 0;
}
