/*
 * Fixes the exact text that LVCommandBuilder produces: the cmd element with its parameters, groups
 * and imported children in the order they were added, and, once raw line mode is set, a plain
 * command line with quoted options. The GetXml expectations compare whole strings, so a change in
 * spacing, quoting or order shows up.
 */
#include <gtest/gtest.h>

#include "control_client/command_builder.h"
#include "control_client/line_guard.h"

namespace {

TEST(LVCommandBuilder, ShapeOfTheCommandElement) {
  EXPECT_EQ(LVCommandBuilder("GetListDevice").GetXml(), R"(<cmd name="GetListDevice"/>)");
  EXPECT_EQ(LVCommandBuilder("").GetXml(), "<cmd/>");

  LVCommandBuilder builder("deleteSnapshot");
  builder.SetModuleId("");
  EXPECT_EQ(builder.GetXml(), R"(<cmd name="deleteSnapshot"/>)");
  // The second module id replaces the first. A parameter name that holds a blank is dropped
  // without an error, while an empty value still gets its element.
  builder.SetModuleId("DDDisk");
  builder.SetModuleId("lsfs");
  builder.AddParam("deviceID", R"(a<b&c"d')");
  builder.AddParam("bad name", "skipped");
  builder.AddParam("empty", "");
  EXPECT_EQ(builder.GetXml(),
            R"(<cmd name="deleteSnapshot" moduleid="lsfs"><deviceID><![CDATA[a<b&c"d']]></deviceID>)"
            R"(<empty><![CDATA[]]></empty></cmd>)");
  EXPECT_EQ(builder.GetName(), "deleteSnapshot");
}

TEST(LVCommandBuilder, GroupsAndImportedParameters) {
  LVCommandBuilder builder("addACLPolicy");
  builder.AddParam("ruleName", "r");
  builder.GetGroup("sources")->AddItem("a");
  builder.AddParam("action", "allow");
  // Asking for "sources" again returns the same group, so b joins a ahead of the action element
  // added in between.
  builder.GetGroup("sources")->AddItem("b");
  EXPECT_EQ(builder.GetXml(),
            R"(<cmd name="addACLPolicy"><ruleName><![CDATA[r]]></ruleName><sources>)"
            R"(<item><![CDATA[a]]></item><item><![CDATA[b]]></item></sources>)"
            R"(<action><![CDATA[allow]]></action></cmd>)");

  LVCommandBuilder imported("addEventAction",
                            "<params><type>1</type><x><![CDATA[2]]></x><y a='1'/></params>");
  // Text that does not parse leaves the parameters taken so far as they are, and the next import
  // adds behind them.
  imported.ImportParams("not xml");
  imported.ImportParams("<more><z/></more>");
  EXPECT_EQ(imported.GetXml(),
            R"(<cmd name="addEventAction"><type>1</type><x><![CDATA[2]]></x><y a="1"/><z/></cmd>)");
}

TEST(LVCommandBuilder, AutomationRawLineAndParameterAccess) {
  LVCommandBuilder builder("control");
  builder.SetRawLineMode("control dev1");
  EXPECT_EQ(builder.GetXml(), "control dev1");
  builder.AddParam("a", "1");
  builder.AddParam("b", "x y");
  builder.AddParam("c", "gone");
  builder.RemoveParam("c");
  builder.RemoveParam("missing");
  EXPECT_EQ(builder.GetXml(), R"(control dev1 -a:"1" -b:"x y")");
  EXPECT_EQ(builder.GetParam("b"), "x y");
  EXPECT_EQ(builder.GetParam("c"), "");

  // A quote would end the quoted value early and a line break would split the line. The refusal
  // comes from GetXml, not from AddParam.
  for (const char* bad : {"x\"y", "x\ry", "x\ny"}) {
    LVCommandBuilder refused("control");
    refused.SetRawLineMode("control dev1");
    refused.AddParam("v", bad);
    EXPECT_THROW(refused.GetXml(), CommandRefused) << bad;
  }
}

}  // namespace
