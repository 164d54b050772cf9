#pragma once

#include <string>

class ICHAPParameters;

// What a CHAP permission of a server shows to the console's parts and its plug-ins: the
// server's identifier, the target it belongs to (empty for the whole server), the CHAP type and
// the credentials.
class IPermission {
 public:
  virtual ~IPermission() = default;
  virtual std::string GetPermissionID() const = 0;
  virtual std::string GetTargetName() const = 0;
  // 0 none, 1 CHAP, 2 mutual CHAP.
  virtual int GetAuthenticationType() const = 0;
  virtual const ICHAPParameters& GetCHAPParameters() const = 0;
  // Neither an identifier nor a CHAP name: a permission not filled in yet.
  virtual bool IsEmpty() const = 0;
};
