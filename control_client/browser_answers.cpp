/*
 * Compares the whole answer with two fixed refusals, so one with extra text fails.
 */
#include "control_client/browser_answers.h"

#include "foundation/values/text_compare.h"

bool SaysPathIsAbsent(std::string_view answer) {
  for (const char* absent : {"Failed: invalid path provided", "Failed: No such file or directory"}) {
    if (EqualsIgnoringCase(answer, absent)) return true;
  }
  return false;
}
