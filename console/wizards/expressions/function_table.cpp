#include "console/wizards/expressions/function_table.h"

#include <iterator>

#include "console/wizards/expressions/expression_functions.h"
#include "foundation/values/text_compare.h"

namespace {

using namespace expression_functions;

struct NamedFunction {
  const char* name;
  std::string (*run)(const FunctionCall&);
};

// In id order: the id of an entry is its position from 1.
constexpr NamedFunction kFunctions[] = {
    {"lowcase", Lowcase},
    {"generateDeviceSerialID", GenerateGuid},
    {"generateUniqueFileName", GenerateUniqueFileName},
    {"generateTargetName", GenerateTargetName},
    {"getTargetID", GetTargetID},
    {"normalizeForTargetName", NormalizeForTargetName},
    {"evalDDDiskMaxStorageSize", EvalDDDiskMaxStorageSize},
    {"convertSize", ConvertSize},
    {"SUM", Sum},
    {"MULTIPLICATION", Multiplication},
    {"roundUpSize", RoundUpSize},
    {"transformLowHighSize", TransformLowHighSize},
    {"convertSizeWithExtension", ConvertSizeWithExtension},
    {"getOrbenilSetupPath", GetOrbenilSetupPath},
    {"getAvailableCacheSize", GetAvailableCacheSize},
    {"getMakeInterfases", GetMakeInterfases},
    {"SUBSTR", Substr},
    {"getFileExtension", GetFileExtension},
    {"generateDeviceStorageHeaderName", GenerateDeviceStorageHeaderName},
    {"generateHATargetAlias", GenerateHATargetAlias},
    {"generateTargetAlias", GenerateTargetAlias},
    {"generateTargetAliasNumericSuffix", GenerateTargetAliasNumericSuffix},
    {"generateDeviceName", GenerateDeviceName},
    {"generateStorageAlias", GenerateStorageAlias},
    {"generateNewDeviceFolder", GenerateNewDeviceFolder},
    {"generateL2CacheStorageAlias", GenerateL2CacheStorageAlias},
    {"getLocalIP", GetLocalIP},
    {"getStoragePoolPath", GetStoragePoolPath},
    {"getDeduplicationBasesQty", GetDeduplicationBasesQty},
    {"getLKContainerLunsQty", GetLKContainerLunsQty},
    {"isHeaderFileUsed", IsHeaderFileUsed},
    {"generateReplicationTargetAlias", GenerateReplicationTargetAlias},
    {"generateReplicationFileName", GenerateReplicationFileName},
    {"cloneParamsName", CloneParamsName},
    {"makeFileFullPath", MakeFileFullPath},
    {"generateDeviceFileNumericSuffix", GenerateDeviceFileNumericSuffix},
    {"strAppend", StrAppend},
    {"PathAppend", PathAppend},
    {"convertFullPathToFolderPath", ConvertFullPathToFolderPath},
    {"getDiskLetter", GetDiskLetter},
    {"generateALUASettingsStr", GenerateALUASettingsStr},
    {"generateALUASettingsParam", GenerateALUASettingsParam},
    {"generateGUID", GenerateGuid},
    {"generateVTLStorageAlias", GenerateVTLStorageAlias},
    {"generateVTLBarCode", GenerateVTLBarCode},
    {"encodeBase64", EncodeBase64},
    {"dencodeBase64", DecodeBase64},
    {"getVTLDedupState", GetVTLDedupState},
    {"getDefaultPassword", GetDefaultPassword},
    // Last, so that every other function keeps its number.
    {"generateLinkSecret", GenerateLinkSecret},
};
static_assert(std::size(kFunctions) == 50);

}  // namespace

int FindExpressionFunction(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
    if (EqualsIgnoringCase(name, kFunctions[i].name)) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string ExpressionFunctionName(int id) {
  if (id < 1 || id > static_cast<int>(std::size(kFunctions))) return {};
  return kFunctions[id - 1].name;
}

std::string RunExpressionFunction(int id, const FunctionCall& call) {
  if (id < 1 || id > static_cast<int>(std::size(kFunctions))) return {};
  return kFunctions[id - 1].run(call);
}
