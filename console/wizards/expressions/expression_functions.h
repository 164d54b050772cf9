#pragma once

#include <string>

class FunctionCall;

// The expression functions, one per name of function_table.cpp, each taking its call and giving
// its value. A function reads the arguments it needs with FunctionCall::Arg (a missing one ends
// the evaluation) and its optional ones with FunctionCall::Optional. Run on the evaluating
// thread; the server functions block it for each command they send (up to 40 s).
namespace expression_functions {

// Texts (text_functions.cpp).
std::string Lowcase(const FunctionCall& call);
std::string StrAppend(const FunctionCall& call);
std::string GetMakeInterfases(const FunctionCall& call);
std::string CloneParamsName(const FunctionCall& call);
std::string GenerateReplicationTargetAlias(const FunctionCall& call);
std::string NormalizeForTargetName(const FunctionCall& call);
std::string GenerateTargetName(const FunctionCall& call);

// Numbers and sizes (number_functions.cpp, size_functions.cpp).
std::string Sum(const FunctionCall& call);
std::string Multiplication(const FunctionCall& call);
std::string Substr(const FunctionCall& call);
std::string GetAvailableCacheSize(const FunctionCall& call);
std::string EvalDDDiskMaxStorageSize(const FunctionCall& call);
std::string ConvertSize(const FunctionCall& call);
std::string TransformLowHighSize(const FunctionCall& call);
std::string RoundUpSize(const FunctionCall& call);
std::string ConvertSizeWithExtension(const FunctionCall& call);

// Paths (path_functions.cpp).
std::string GetFileExtension(const FunctionCall& call);
std::string PathAppend(const FunctionCall& call);
std::string MakeFileFullPath(const FunctionCall& call);
std::string ConvertFullPathToFolderPath(const FunctionCall& call);
std::string GetDiskLetter(const FunctionCall& call);
std::string GenerateDeviceStorageHeaderName(const FunctionCall& call);
std::string GenerateReplicationFileName(const FunctionCall& call);

// Identifiers, encodings and console settings (identifier_functions.cpp).
std::string GenerateGuid(const FunctionCall& call);
std::string GenerateUniqueFileName(const FunctionCall& call);
// A new secret of a mirrored device's pair of nodes (NewLinkSecret): the wizard gives the same
// one to both nodes of the pair and shows it nowhere.
std::string GenerateLinkSecret(const FunctionCall& call);
std::string GetLocalIP(const FunctionCall& call);
std::string EncodeBase64(const FunctionCall& call);
std::string DecodeBase64(const FunctionCall& call);
std::string GetOrbenilSetupPath(const FunctionCall& call);
std::string GetDefaultPassword(const FunctionCall& call);

// ALUA preferences (alua_functions.cpp).
std::string GenerateALUASettingsStr(const FunctionCall& call);
std::string GenerateALUASettingsParam(const FunctionCall& call);

// The server's targets (target_functions.cpp).
std::string GetTargetID(const FunctionCall& call);
std::string GenerateTargetAlias(const FunctionCall& call);
std::string GenerateTargetAliasNumericSuffix(const FunctionCall& call);
std::string GenerateStorageAlias(const FunctionCall& call);
std::string GenerateL2CacheStorageAlias(const FunctionCall& call);
std::string GenerateVTLStorageAlias(const FunctionCall& call);

// The server's devices and files (device_functions.cpp).
std::string GenerateDeviceName(const FunctionCall& call);
std::string GenerateNewDeviceFolder(const FunctionCall& call);
std::string GenerateDeviceFileNumericSuffix(const FunctionCall& call);

// The console's cached model of the server (cached_model_functions.cpp).
std::string GenerateHATargetAlias(const FunctionCall& call);
std::string GetStoragePoolPath(const FunctionCall& call);
std::string GetDeduplicationBasesQty(const FunctionCall& call);
std::string IsHeaderFileUsed(const FunctionCall& call);

// Containers and tape libraries (container_functions.cpp).
std::string GetLKContainerLunsQty(const FunctionCall& call);
std::string GenerateVTLBarCode(const FunctionCall& call);
std::string GetVTLDedupState(const FunctionCall& call);

}  // namespace expression_functions
