#pragma once

#include <string>
#include <string_view>

// Trace lines never show a secret. These turn a command line or a reply into its traced form:
// a "login" command becomes "login ****** ******" whatever it holds; elsewhere the values of
// parameters whose names speak of a password or a secret (any case), and CHAP responses
// (CHAP_R, a digest of a secret), become "******". Pure functions; any thread.

// The traced form of the protocol line of `commandName`; `commandXml` is the command as built
// (its parameter values are looked for in the line).
std::string MaskCommandTrace(std::string_view commandName, std::string_view commandXml,
                             std::string_view line);

// The traced form of a reply to `commandName`: the values of secret fields (name=value lines
// and XML elements) masked; for a command that reads a password or secret, every value.
std::string MaskReplyTrace(std::string_view commandName, std::string_view reply);

// Whether a parameter or field of this name carries a secret.
bool IsSecretName(std::string_view name);
