// The library's certificate maker with the real openssl: the key, request and certificate
// check out, and lumivane-cim-server serves HTTPS with them through the planned configuration
// the maker writes.

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "build_tree_paths.h"
#include "provider_config/configuration_manager.h"
#include "tests/cimtuner/tests/cimtuner_fixture.h"

namespace cimtuner_e2e {
namespace {

using test_support::ChildProcess;


using Certificate = CimtunerTest;

ChildProcess::RunResult Openssl(const std::vector<std::string>& arguments) {
  return ChildProcess::Run("openssl", arguments);
}

TEST_F(Certificate, KeyRequestAndCertificateVerifyAndAreServedOverHttps) {
  // The request step reads this file from the home folder and fails without it, as the next test
  // shows. An empty [dn] section is enough, since it adds no subject fields of its own. The
  // unnamed stream is destroyed at the end of the statement, so the text is on disk before the
  // maker runs.
  std::ofstream(Home("openssl.cnf")) << "[req]\ndistinguished_name = dn\n[dn]\n";
  // The manager is a singleton that outlives a test, and one kept from an earlier test in this
  // process could still hold that test's folders. A new one is made once SetUp has pointed
  // PEGASUS_HOME at this test's home.
  ConfigurationManager::DestroyInstance();
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  // The organization carries what would be a second CN if the text were pasted unescaped into
  // openssl's slash-separated subject; the subject line checked below shows that it stays inside
  // O.
  ASSERT_TRUE(manager->GenerateCertificate("127.0.0.1", "Lumivane Test/CN=forged", "admin@example.test"));

  const std::string key = Home("lumivanesmisserver.key");
  const std::string request = Home("lumivanesmisserver.csr");
  const std::string certificate = Home("lumivanesmisserver.cert");
  const ChildProcess::RunResult checked = Openssl({"rsa", "-in", key, "-check", "-noout", "-text"});
  ASSERT_EQ(checked.exit_status, 0) << checked.output;
  // The parenthesis is left open because openssl releases differ in what follows the size, such as
  // "(3072 bit)" or "(3072 bit, 2 primes)".
  EXPECT_NE(checked.output.find("Private-Key: (3072 bit"), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("RSA key ok"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(key.c_str(), &info), 0);
  // The mask 0077 keeps the group's and others' bits: a mode of 0600 gives 0 and passes, 0640
  // gives 040 and fails.
  EXPECT_EQ(info.st_mode & 0077, 0u) << "the private key is its owner's alone";
  const ChildProcess::RunResult verified_request = Openssl({"req", "-in", request, "-verify", "-noout"});
  EXPECT_EQ(verified_request.exit_status, 0) << verified_request.output;
  // The certificate is its own CA file here, so it verifies only if it is self-signed.
  const ChildProcess::RunResult verified = Openssl({"verify", "-CAfile", certificate, certificate});
  EXPECT_EQ(verified.exit_status, 0) << verified.output;
  const ChildProcess::RunResult subject =
      Openssl({"x509", "-in", certificate, "-noout", "-subject"});
  EXPECT_EQ(LinesOf(subject.output).at(0),
            "subject=O = Lumivane Test/CN=forged, CN = 127.0.0.1, emailAddress = admin@example.test")
      << "a slash in a text stays in its field";

  // The whole file is compared, which fixes the order of the settings, the CRLF between them and
  // the absence of a line end after the key path.
  EXPECT_EQ(ReadFile(Home("cimserver_planned.conf")),
            "httpPort=5988\r\nslp=false\r\nhttpsPort=5989\r\nsslClientVerificationMode=disabled\r\n"
            "sslCertificateFilePath=" + certificate + "\r\nenableAuthentication=true\r\nenableHttpsConnection=true\r\n"
            "enableHttpConnection=true\r\nsslKeyFilePath=" + key);

  PrepareCimServerHome();
  ChildProcess server;
  std::string error;
  // Port 0 leaves the choice to the system, so the test does not collide with a server on 5988 or
  // 5989; the ready line tells the ports really taken.
  ASSERT_TRUE(server.Start(kServer, {"--home", Home(""), "--module", kModule, "--http-port", "0", "--https-port", "0"},
                           &error))
      << error;
  const std::optional<std::string> ready = server.WaitForLine("ready ", 60'000);
  ASSERT_TRUE(ready) << server.output();
  int http = 0, https = 0;
  ASSERT_EQ(std::sscanf(ready->c_str(), "ready http=%d https=%d", &http, &https), 2);
  ASSERT_GT(https, 0) << *ready;
  // No authority vouches for a self-signed certificate, so wbemcli is told not to verify it. The
  // listing shows that the server answers over TLS and accepts the user added above.
  const ChildProcess::RunResult names = ClassNames(
      "https://" + std::string(kCimUser) + ":" + kCimPassword + "@127.0.0.1:" + std::to_string(https), {"-noverify"});
  EXPECT_EQ(names.exit_status, 0) << names.output;
  EXPECT_NE(names.output.find("LUMIVANE_StorageSystem"), std::string::npos) << names.output;
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST_F(Certificate, AFailingOpensslRunIsReported) {
  // No openssl.cnf in the home folder: the request step fails, and so does the maker.
  ConfigurationManager::DestroyInstance();
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  EXPECT_FALSE(manager->GenerateCertificate("host", "Org", "a@b"));
  // The home folder is new for each test, so a file found here could only come from the failed
  // call.
  EXPECT_FALSE(std::ifstream(Home("cimserver_planned.conf")).good()) << "no planned configuration for a failure";
}

}  // namespace
}  // namespace cimtuner_e2e
