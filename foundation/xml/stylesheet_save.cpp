/*
 * Saves a document through an XSLT stylesheet: the stylesheet text is parsed and compiled, the
 * transform runs under settings that forbid file and network access, and the output is written
 * once its state and declaration have been checked. The deleter types let unique_ptr free the
 * libxslt and libxml2 objects on every way out, exceptions included. Locals are destroyed in
 * reverse order, so the context goes before the settings and the stylesheet it points to; keep
 * that order of declaration.
 */
#include "foundation/xml/stylesheet_save.h"

#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

#include "foundation/xml/xml_error.h"
#include "platform/wire/xml/parsing.h"

namespace xml::detail {
namespace {

struct StylesheetFree {
  void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct PrefsFree {
  void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};

// Swallows libxslt's messages, which go to stderr by default; failures are read from return values
// and the context's state instead.
void KeepQuiet(void*, const char*, ...) {}

std::unique_ptr<xsltSecurityPrefs, PrefsFree> ForbidAll() {
  std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
  if (!prefs) throw XmlError(kResultOutOfMemory, "no stylesheet security settings");
  for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
                                    XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                    XSLT_SECPREF_WRITE_NETWORK}) {
    xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
  }
  return prefs;
}

// The output carries a declaration when it is XML output whose declaration is not left out.
bool HasDeclaration(const xsltStylesheet& style, const xmlDoc& output) {
  if (output.children == nullptr || style.omitXmlDeclaration == 1) return false;
  if (output.type == XML_HTML_DOCUMENT_NODE) return false;
  // With no method named, libxslt may choose HTML by itself, which the type test above has already
  // caught, so the rest is XML.
  return style.method == nullptr || xmlStrEqual(style.method, BAD_CAST "xml");
}

}  // namespace

bool SaveThroughStylesheet(xmlDoc* doc, std::string_view stylesheet, const std::string& path) {
  ParseOutcome parsed = ParseText(stylesheet, TextEncoding::kUtf8, nullptr);
  if (parsed.doc == nullptr) return false;

  ExternalLoadRefusal refusal;
  xsltSetGenericErrorFunc(nullptr, KeepQuiet);
  std::unique_ptr<xsltStylesheet, StylesheetFree> style(xsltParseStylesheetDoc(parsed.doc));
  if (!style) {
    // A compiled stylesheet owns the parsed document and frees it; when compiling fails, the
    // document is still the caller's to free.
    xmlFreeDoc(parsed.doc);
    throw XmlError(kResultFail, "the stylesheet for saving '" + path + "' is no XSLT stylesheet");
  }
  auto prefs = ForbidAll();
  std::unique_ptr<xsltTransformContext, ContextFree> context(
      xsltNewTransformContext(style.get(), doc));
  if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0) {
    throw XmlError(kResultOutOfMemory, "no stylesheet transform could be prepared");
  }
  std::unique_ptr<xmlDoc, DocFree> output(
      xsltApplyStylesheetUser(style.get(), doc, nullptr, nullptr, nullptr, context.get()));
  // A stopped transform can still hand back a document, for instance after an xsl:message that
  // terminates, so the state is checked as well as the pointer.
  if (!output || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED) {
    throw XmlError(kResultFail, "the stylesheet transform for saving '" + path + "' failed");
  }
  if (!HasDeclaration(*style, *output)) {
    throw XmlError(kResultInvalidPointer,
                   "the stylesheet output for saving '" + path + "' has no XML declaration");
  }
  // The stylesheet frees this field with xmlFree, so it needs a heap copy and not the literal. The
  // save below takes the declared encoding from it.
  xmlFree(const_cast<xmlChar*>(style->encoding));
  style->encoding = xmlStrdup(BAD_CAST "UTF-8");
  if (xsltSaveResultToFilename(path.c_str(), output.get(), style.get(), 0) < 0) {
    throw XmlError(kResultFail, "cannot save the XML document to '" + path + "'");
  }
  return true;
}

}  // namespace xml::detail
