#pragma once

// The rule that masks a target the provider made: every initiator is refused there unless a
// rule before it admits it. The node's default rule (allow, unless its administrator changed
// it) would otherwise let every initiator reach a volume the provider made, and ExposePaths
// only adds allow rules. Targets the provider did not make keep the rules they have.

#include <string>

#include "automation/core/LumivaneX.h"

namespace cimple {

// The masking rule's name on the server: this prefix and the target's name.
inline constexpr char kMaskingRulePrefix[] = "SMI-S_masking_";
std::string MaskingRuleName(const std::string& targetName);

// Adds the deny rule for every initiator on the target `targetName`, last in the server's
// list. Throws com::CallError when the server refuses it.
void AddMaskingRule(ILumivaneServer* server, const std::string& targetName);

// Whether the target `targetName` has its masking rule on the server (the provider made it).
// Throws com::CallError.
bool HasMaskingRule(ILumivaneServer* server, const std::string& targetName);

// Puts the masking rule of the target `targetName` last again, behind an allow rule just added
// for it; a target without one (not made by the provider) is left alone. Throws com::CallError.
void KeepMaskingRuleLast(ILumivaneServer* server, const std::string& targetName);

}  // namespace cimple
