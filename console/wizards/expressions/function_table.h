#pragma once

#include <string>

class FunctionCall;

// The 49 functions of the expression language by name and id (1 "lowcase" .. 49
// "getDefaultPassword"). Stateless; any thread may look names up.

// The id of the function named `name` (case ignored, nothing trimmed); 0 for an unknown name.
int FindExpressionFunction(const std::string& name);
// The name of function `id`; empty for an unknown id.
std::string ExpressionFunctionName(int id);
// Runs function `id` (a known id) for `call`; may throw ExpressionArgumentError.
std::string RunExpressionFunction(int id, const FunctionCall& call);
