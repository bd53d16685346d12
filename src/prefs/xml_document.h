#pragma once

#include <memory>
#include <string_view>

#include <libxml/tree.h>

namespace XMLDictionary {

struct XmlDocumentFree {
  void operator()(xmlDoc* document) const noexcept { xmlFreeDoc(document); }
};
// A document in libxml2's tree, freed with its owner.
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// The document that the text holds, read by a conforming XML 1.0 parser: null when the
// text is not well-formed, or nests elements more than `maxDepth` levels deep (the root
// is level 1). The encoding comes from a byte order mark or the XML declaration, UTF-8
// without either. Nothing is fetched from outside the text: no DTD, no external entity;
// entity references stay unexpanded in the tree. Nothing is printed.
XmlDocument ParseXmlDocument(std::string_view text, int maxDepth);

}  // namespace XMLDictionary
