#include "control_client/connection/trace_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceMask, CommandsNeverShowTheirSecrets) {
  struct Case {
    const char* name;
    const char* xml;
    const char* line;
    const char* traced;
  };
  const Case cases[] = {
      {"login", "<cmd name='login'><login>root</login><password>pw</password></cmd>",
       "login root pw\r\n", "login ****** ******"},
      {"setSrvCtrlPassword",
       "<cmd name='setSrvCtrlPassword'><password>Top Secret</password></cmd>",
       "srvctrl -set:Password -value:\"Top Secret\"\r\n",
       "srvctrl -set:Password -value:\"******\"\r\n"},
      {"auth check", "<cmd name='auth check'><CHAP_N>root</CHAP_N><CHAP_R>0bAAAA</CHAP_R></cmd>",
       "auth check -CHAP_N:\"root\" -CHAP_R:\"0bAAAA\"\r\n",
       "auth check -CHAP_N:\"root\" -CHAP_R:\"******\"\r\n"},
      {"createVorlanset", "<cmd name='x'/>",
       "control v -Username:\"u\" -Password:\"p w\" -ChapSecret:abc\r\n",
       "control v -Username:\"u\" -Password:\"******\" -ChapSecret:******\r\n"},
      {"NOP", "<cmd name='NOP'/>", "nop\r\n", "nop\r\n"},
      {"unknown", "not xml", "not xml\r\n", "not xml\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskCommandTrace(c.name, c.xml, c.line), c.traced) << c.name;
  }
}

TEST(TraceMask, RepliesNeverShowTheirSecrets) {
  struct Case {
    const char* name;
    const char* reply;
    const char* traced;
  };
  const Case cases[] = {
      {"getSrvCtrlCHAPClientSecret", "200 OK\r\nValue=abc\r\n\r\n",
       "200 OK\r\nValue=******\r\n\r\n"},
      {"getSrvCtrlLogin", "200 OK\r\nValue=root\r\n\r\n", "200 OK\r\nValue=root\r\n\r\n"},
      {"auth check", "200 OK\r\nCHAP_N=srv\r\nCHAP_R=0bZZ\r\n\r\n",
       "200 OK\r\nCHAP_N=srv\r\nCHAP_R=******\r\n\r\n"},
      {"getThing", "<?xml version=\"1.0\"?><response><Password>pw</Password><a>1</a></response>",
       "<?xml version=\"1.0\"?><response><Password>******</Password><a>1</a></response>"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskReplyTrace(c.name, c.reply), c.traced) << c.name;
}

}  // namespace
