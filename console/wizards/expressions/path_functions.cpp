// The functions that build and take apart Windows paths of the server ("\" separates).
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/function_helpers.h"

namespace expression_functions {

std::string GetFileExtension(const FunctionCall& call) {
  const std::string path = call.Arg(1);
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string PathAppend(const FunctionCall& call) {
  const std::string folder = call.Arg(1);
  return JoinWithSeparator(folder, call.Arg(2));
}

std::string MakeFileFullPath(const FunctionCall& call) {
  const std::string folder = call.Arg(1);
  std::string path = JoinWithSeparator(folder, call.Arg(2));
  const std::string extension = call.Arg(3);
  if (!extension.empty() && path.find(extension) == std::string::npos) path += extension;
  return path;
}

std::string ConvertFullPathToFolderPath(const FunctionCall& call) {
  const std::string path = call.Arg(1);
  const std::size_t separator = path.rfind('\\');
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string GetDiskLetter(const FunctionCall& call) {
  std::string path = call.Arg(1);
  const std::string prefix = call.Optional(2);
  if (!prefix.empty()) path.erase(0, prefix.size() + 1);
  return path.substr(0, 1);
}

std::string GenerateDeviceStorageHeaderName(const FunctionCall& call) {
  if (call.Count() < 2) return {};
  const std::string first = call.Arg(1);
  const std::string second = call.Arg(2);
  const std::string folder = call.Count() >= 3 ? WithTrailingSeparator(call.Arg(3))
                                               : std::string("DefaultHeaderPath\\");
  return folder + first + "-" + second + ".lvdsk";
}

std::string GenerateReplicationFileName(const FunctionCall& call) {
  if (call.Count() < 4) return {};
  std::string name = WithTrailingSeparator(call.Arg(1));
  name.append(call.Arg(2)).append("-").append(call.Arg(3)).append(".").append(call.Arg(4));
  return name;
}

}  // namespace expression_functions
