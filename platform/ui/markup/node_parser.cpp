/*
 * Parses markup text into a tree of MarkupNode in one forward pass. Reader::Run gathers plain text
 * until a '<' that starts markup, flushes it as a text node, and lets ReadMarkup pick the reader
 * for a tag, comment or section. Malformed input does not stop the pass: it is noted in the
 * caller's problem list, if there is one, and reading goes on. Elements nested too deep are
 * tracked by SkippedElements instead of the tree, so that their end tags still match up. Entities
 * are decoded in text and attribute values, but not in CDATA.
 */
#include "platform/ui/markup/node_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// The cast matters: the bytes of UTF-8 letters are negative where char is signed, and isalpha is
// undefined for those.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots and colons let "Grid.Column" and "x:Name" be read as one name.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':' || c == '-';
}

void AppendUtf8(std::string& out, uint32_t code) {
  // Zero, surrogates and values past the Unicode range become U+FFFD, so the output stays valid
  // UTF-8. As an example of the split below, 0x20AC gives E2 82 AC.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The open elements left out for their depth: their tags in order, and how many are open by
// tag, so that an end tag finds its element (or learns that it has none here) without a walk
// along all of them.
class SkippedElements {
 public:
  bool Empty() const { return tags_.empty(); }
  void Open(std::string_view tag) {
    tags_.push_back(FoldedTag(tag));
    ++open_[tags_.back()];
  }
  // Closes the innermost open element of `tag` with the ones inside it; false when none is open.
  bool Close(std::string_view tag) {
    const std::string folded = FoldedTag(tag);
    // This test is also what ends the loop below: a counted tag is surely in tags_. With a, b, c
    // open, closing b removes c and b and leaves a.
    if (open_.count(folded) == 0) return false;
    while (true) {
      const std::string closed = std::move(tags_.back());
      tags_.pop_back();
      // An entry is erased at zero, so its presence alone means that an element of that tag is
      // open.
      if (--open_[closed] == 0) open_.erase(closed);
      if (closed == folded) return true;
    }
  }
  void Clear() {
    tags_.clear();
    open_.clear();
  }

 private:
  // Lower case makes tags match without regard to case, in step with EqualsNoCase in ReadEndTag.
  static std::string FoldedTag(std::string_view tag) {
    std::string folded(tag);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
  }

  // Both members describe the same elements: the counts in open_ add up to the size of tags_.
  std::vector<std::string> tags_;
  std::map<std::string, size_t> open_;
};

class Reader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader.
  Reader(std::string_view text, std::vector<std::string>* problems) : text_(text), problems_(problems) {}

  std::vector<MarkupNode> Run() {
    MarkupNode top;
    // A nameless node at the bottom of the stack collects the top-level nodes. It is never popped,
    // so stack_.back() is valid throughout.
    stack_.push_back(&top);
    std::string pending;
    while (at_ < text_.size()) {
      // A '<' followed by something else, as in "a < b", stays ordinary text.
      if (text_[at_] == '<' && StartsMarkup()) {
        FlushText(pending);
        ReadMarkup();
      } else {
        pending += text_[at_++];
      }
    }
    FlushText(pending);
    // Elements still open at the end keep their place in the tree with what they hold.
    if (stack_.size() > 1) Problem("end of text with " + std::to_string(stack_.size() - 1) + " element(s) open");
    return std::move(top.children);
  }

 private:
  bool StartsMarkup() const {
    if (at_ + 1 >= text_.size()) return false;
    const char next = text_[at_ + 1];
    return IsNameStart(next) || next == '/' || next == '!' || next == '?';
  }

  void Problem(std::string what) {
    if (problems_ != nullptr) problems_->push_back("at " + std::to_string(at_) + ": " + std::move(what));
  }

  // Whether the reader is inside an element left out for its depth.
  bool Skipping() const { return !skipped_.Empty(); }

  void FlushText(std::string& pending) {
    if (pending.empty()) return;
    if (Skipping()) {
      pending.clear();
      return;
    }
    MarkupNode node;
    // Decoding waits until the whole piece is gathered, so an entity is seen complete. Text of
    // blanks alone also becomes a node.
    node.text = DecodeEntities(pending);
    stack_.back()->children.push_back(std::move(node));
    pending.clear();
  }

  void SkipPast(std::string_view end) {
    const size_t found = text_.find(end, at_);
    // Without the closing mark the rest of the text is used up, which ends Run's loop.
    at_ = found == std::string_view::npos ? text_.size() : found + end.size();
  }

  void ReadMarkup() {
    const std::string_view rest = text_.substr(at_);
    // The order counts: comments and CDATA also begin with "<!", whose branch would stop at the
    // first '>' inside them.
    if (rest.starts_with("<!--")) {
      SkipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at_ += 9;
      const size_t end = text_.find("]]>", at_);
      MarkupNode node;
      // Taken as written: "&lt;" in a CDATA section stays those four characters.
      node.text = std::string(text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_));
      if (!Skipping()) stack_.back()->children.push_back(std::move(node));
      at_ = end == std::string_view::npos ? text_.size() : end + 3;
    } else if (rest.starts_with("<?")) {
      SkipPast("?>");
    } else if (rest.starts_with("<!")) {
      SkipPast(">");
    } else if (rest.starts_with("</")) {
      ReadEndTag();
    } else {
      ReadStartTag();
    }
  }

  std::string ReadName() {
    const size_t start = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  void ReadEndTag() {
    at_ += 2;
    SkipBlanks();
    const std::string name = ReadName();
    SkipPast(">");
    // Close up to the nearest open element of that name, the ones left out for their depth
    // being the innermost; an end tag that matches none is dropped.
    if (skipped_.Close(name)) return;
    // Stops above depth 0, the nameless bottom node. For <a><b><c></a> the stack holds 4 and the
    // match is at depth 1, so 4 - 1 - 1 = 2 unclosed elements are reported and only the bottom
    // node remains.
    for (size_t depth = stack_.size() - 1; depth > 0; --depth) {
      if (!EqualsNoCase(stack_[depth]->tag, name)) continue;
      if (depth != stack_.size() - 1) Problem("</" + name + "> closes " + std::to_string(stack_.size() - 1 - depth) + " unclosed element(s)");
      // The elements left out lie inside the innermost open one, so they end with it.
      skipped_.Clear();
      stack_.resize(depth);
      return;
    }
    Problem("</" + name + "> closes nothing");
  }

  void ReadStartTag() {
    ++at_;
    MarkupNode node;
    node.tag = ReadName();
    bool self_closing = false;
    while (at_ < text_.size()) {
      SkipBlanks();
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      if (c == '>') {
        ++at_;
        break;
      }
      if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '>') {
        at_ += 2;
        self_closing = true;
        break;
      }
      if (!IsNameStart(c)) {
        // append, not a + chain, for the reason in platform/ui/window/template_document_reader.h.
        Problem(std::string("unexpected '").append(1, c).append("' in <").append(node.tag)
                    .append(">"));
        // Stepping over the stray character keeps the loop moving. If the text ends inside the
        // tag, the element is still added with the attributes read so far.
        ++at_;
        continue;
      }
      ReadAttribute(node);
    }
    // The stack counts the bottom node too, so kMaxMarkupDepth elements can be open and the next
    // one is left out.
    if (Skipping() || stack_.size() > kMaxMarkupDepth) {
      // Only the outermost element left out is reported, not the ones inside it.
      if (!Skipping()) {
        Problem("<" + node.tag + "> nested deeper than " + std::to_string(kMaxMarkupDepth) +
                " elements; left out with its content");
      }
      // A self-closing tag has no end tag to wait for, so it must not be recorded as open.
      if (!self_closing) skipped_.Open(node.tag);
      return;
    }
    MarkupNode* parent = stack_.back();
    parent->children.push_back(std::move(node));
    // Pointers on the stack stay valid because only the innermost element's children grow, and
    // none of those children is on the stack at that moment.
    if (!self_closing) stack_.push_back(&parent->children.back());
  }

  void ReadAttribute(MarkupNode& node) {
    std::string name = ReadName();
    SkipBlanks();
    std::string value;
    if (at_ < text_.size() && text_[at_] == '=') {
      ++at_;
      SkipBlanks();
      if (at_ < text_.size() && (text_[at_] == '\'' || text_[at_] == '"')) {
        const char quote = text_[at_++];
        const size_t end = text_.find(quote, at_);
        if (end == std::string_view::npos) {
          Problem("attribute " + name + " has no closing quote");
          value = std::string(text_.substr(at_));
          at_ = text_.size();
        } else {
          value = std::string(text_.substr(at_, end - at_));
          at_ = end + 1;
        }
      } else {
        const size_t start = at_;
        // An unquoted value ends at a blank, '>' or "/>"; a lone slash belongs to it, so a/b is
        // read whole.
        while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '>' &&
               !(text_[at_] == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '>')) {
          ++at_;
        }
        value = std::string(text_.substr(start, at_ - start));
      }
    } else {
      Problem("attribute " + name + " has no value");
    }
    // A repeated attribute: the last one written holds.
    for (auto& [existing, old] : node.attributes) {
      // The entry keeps its place and first spelling: Width='1' width='2' leaves one attribute,
      // Width, with the value 2.
      if (EqualsNoCase(existing, name)) {
        old = DecodeEntities(value);
        return;
      }
    }
    node.attributes.emplace_back(std::move(name), DecodeEntities(value));
  }

  std::string_view text_;
  std::vector<std::string>* problems_;
  size_t at_ = 0;
  std::vector<MarkupNode*> stack_;
  SkippedElements skipped_;
};

}  // namespace

// Null when the attribute is absent, unlike one written without a value, which gives an empty
// string. The pointer is into this node's own list.
const std::string* MarkupNode::Attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (EqualsNoCase(key, name)) return &value;
  }
  return nullptr;
}

// One pass, with no second look at the output: "&amp;lt;" becomes "&lt;", not '<'.
std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(';', i);
    // With at most nine characters between '&' and ';', a lone '&' in running text is not paired
    // with a distant semicolon.
    if (end == std::string_view::npos || end - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    struct Named {
      std::string_view name;
      char value;
    };
    static constexpr Named kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const Named& entity : kNamed) {
      if (name == entity.name) {
        out += entity.value;
        done = true;
        break;
      }
    }
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* stop = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      // The digits must be used up to the last one, so "&#12z;" is left as it stands.
      if (!digits.empty() && stop == digits.c_str() + digits.size()) {
        // Larger codes are brought down to 0x110000, the first one out of range, which AppendUtf8
        // writes as U+FFFD.
        AppendUtf8(out, static_cast<uint32_t>(std::min<unsigned long>(code, 0x110000)));
        done = true;
      }
    }
    if (!done) {
      // Only the '&' is written here; the loop then copies the rest, so an unknown "&foo;" comes
      // out unchanged.
      out += '&';
      continue;
    }
    i = end;
  }
  return out;
}

// `problems` may be null; otherwise new entries are added after those already in it.
std::vector<MarkupNode> ParseNodes(std::string_view markup, std::vector<std::string>* problems) {
  return Reader(markup, problems).Run();
}

}  // namespace ui::markup
