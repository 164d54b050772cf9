#pragma once

#include <cstdio>
#include <string>

#include "provider_config/configuration_manager.h"

// The console dialogue of Cimtuner: asks for each setting of the manager's storage section on
// `output`, reads one answer a line from `input` and applies it; an empty answer keeps the
// value. The password is never shown, only a mask when one is set. A new pool (the section had
// none) is also asked its name, after the other questions, so piped answers keep their places.
// Returns true when every answer was accepted.
bool RunInteractiveEditor(ConfigurationManager* manager, std::FILE* input, std::FILE* output);

// One line of `input` without its line end, at most 511 bytes of it, ending with a whole UTF-8
// character; the rest of a longer line is read past, so the next answer is the next line. End of
// input reads as empty.
std::string ReadAnswer(std::FILE* input);
