/*
 * Creates the server object, stores the credentials in it and connects last, each step relying on
 * the one before.
 */
#include "cim_provider/core/server_login.h"

#include "platform/com/bstr.h"
#include "platform/com/call_error.h"

namespace cimple {

void LogInToServer(ILumivaneX* root, const ServerLogin& login, com::Ptr<ILumivaneServer>* server) {
  const com::Bstr host(login.host);
  com::Call(root, &ILumivaneX::CreateServer, host.get(), static_cast<LONG>(login.port), server->Out());
  com::Ptr<IAuthentificationInfo> credentials;
  com::Call(server->get(), &ILumivaneServer::get_AuthentificationInfo, credentials.Out());
  const com::Bstr name(login.login);
  const com::Bstr password(login.password);
  com::Call(credentials.get(), &IAuthentificationInfo::put_Login, name.get());
  com::Call(credentials.get(), &IAuthentificationInfo::put_Password, password.get());
  // Tests whether chap is set, not its value: false still enters and puts VARIANT_FALSE, while an
  // unset one leaves the library's own setting untouched.
  if (login.chap) {
    com::Call(credentials.get(), &IAuthentificationInfo::put_IsChap, *login.chap ? VARIANT_TRUE : VARIANT_FALSE);
  }
  credentials.Reset();
  com::Call(server->get(), &ILumivaneServer::Connect);
}

}  // namespace cimple
