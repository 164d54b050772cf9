#pragma once

#include <string>
#include <string_view>

namespace ui {

// The documentation properties of a visual-style (skin) file, which name and describe the
// style without loading it. They are the "property" elements of the file's "documentation"
// section:
//
//   <visualStyle>
//     <documentation>
//       <property name="DisplayName">Office Blue</property>
//       <property name="Author">...</property>
//     </documentation>
//     ...
//   </visualStyle>
//
// The text of property `name` (compared case-sensitively) of the style file at `path`; empty
// when the file cannot be read, is no visual style, or lacks the property. Any thread.
std::string GetVisualStyleDocumentationProperty(const std::string& path, std::string_view name);

}  // namespace ui
