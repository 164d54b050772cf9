// The functions that work on texts and names alone.
#include <cstdint>
#include <vector>

#include "console/services/log_manager.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/function_helpers.h"
#include "foundation/network/iqn_names.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace {

// More partners than any mirrored device has: a larger count is a faulty description, not a
// text of gigabytes.
constexpr int32_t kMostClonedParameters = 1023;

}  // namespace

namespace expression_functions {

std::string Lowcase(const FunctionCall& call) {
  return call.Count() == 0 ? std::string() : LowerCaseAscii(call.Arg(1));
}

std::string StrAppend(const FunctionCall& call) {
  std::string joined;
  for (std::size_t i = 1; i <= call.Count(); ++i) joined += call.Arg(i);
  return joined;
}

std::string GetMakeInterfases(const FunctionCall& call) {
  std::vector<std::string> pieces;
  SplitString(call.Arg(1), pieces, ";");
  if (pieces[0].find("#p2") != std::string::npos && pieces.size() >= 2) return pieces[1];
  return pieces[0];
}

std::string CloneParamsName(const FunctionCall& call) {
  const int32_t count = StrToInt(call.Arg(1));
  const std::string value = call.Arg(2);
  if (count < 0) return {};
  if (count > kMostClonedParameters) {
    GetLogManager().LogError(0, "cloneParamsName: %d partner entries asked for, at most %d are made",
                             count, kMostClonedParameters);
    return {};
  }
  std::string list;
  for (int32_t i = 1; i <= count + 1; ++i) {
    if (i > 1) list += ";";
    list.append("#p").append(std::to_string(i)).append("=").append(value);
  }
  return list;
}

std::string GenerateReplicationTargetAlias(const FunctionCall& call) {
  call.Arg(1);
  return call.Optional(2) + "Replica";
}

std::string NormalizeForTargetName(const FunctionCall& call) {
  return NormalizeIqnPart(call.Optional(1));
}

std::string GenerateTargetName(const FunctionCall& call) {
  return TargetNameForAlias(call.Optional(1), call.Optional(2), call.Context());
}

}  // namespace expression_functions
