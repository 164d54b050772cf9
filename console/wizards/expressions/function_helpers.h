#pragma once

#include <string>

class IWizardExecutionContext;

// Rules that several expression functions share.

// `folder` and `name` joined by "\" unless the folder is empty or already ends with one.
std::string JoinWithSeparator(const std::string& folder, const std::string& name);
// `folder` followed by "\" unless it is empty or already ends with one.
std::string WithTrailingSeparator(const std::string& folder);

// The IQN the console builds for a target alias on `host`; an empty host is the context's
// "CurrentHostName" lower-cased or, when that is empty too, its "CurrentHostIP".
std::string TargetNameForAlias(const std::string& alias, std::string host,
                               const IWizardExecutionContext& context);
