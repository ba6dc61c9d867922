/*
 * Parses a page with libxml2 and collects its manifest link and its icon links. The tree is walked
 * twice: first for the base address, then for the links that resolve against it. The links pass
 * through the same word, size and type checks as manifest entries do.
 */
#include "page_links.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "link_address.hpp"
#include "link_words.hpp"

namespace vellmark::site_icon {

namespace {

// Lets unique_ptr free the whole tree on every return path.
struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

struct Attribute {
  bool given = false;
  std::string value;
};

// Copies the value, because xmlGetProp hands over a string the caller must free. An attribute that
// is present but empty still has `given` set.
Attribute attribute(xmlNode* node, const char* name) {
  // The HTML parser lower-cases attribute names.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  Attribute found{true, reinterpret_cast<const char*>(value)};
  xmlFree(value);
  return found;
}

bool named(xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && node->name && reinterpret_cast<const char*>(node->name) == name;
}

// Every element in document order, without recursion: a page may nest as
// deep as it likes.
template <class Visit>
void for_each_element(xmlNode* root, Visit visit) {
  xmlNode* node = root;
  while (node) {
    if (node->type == XML_ELEMENT_NODE) visit(node);
    if (node->children && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node && !node->next && node != root) node = node->parent;
    // The climb ended at the root, so the tree is done; siblings of the root are not visited.
    if (!node || node == root) break;
    node = node->next;
  }
}

}  // namespace

PageLinks read_page_links(std::string_view html, const std::string& page_url) {
  PageLinks links;
  // The parser takes the length as an int, so a larger size would not survive the cast below.
  if (html.size() > INT_MAX) return links;
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<xmlDoc, DocumentFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), page_url.c_str(), nullptr, options));
  if (!doc) return links;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return links;

  // The first <base href> sets the base of every link, wherever it stands.
  std::string base = page_url;
  bool base_seen = false;
  for_each_element(root, [&](xmlNode* node) {
    if (base_seen || !named(node, "base")) return;
    const Attribute href = attribute(node, "href");
    if (!href.given) return;
    // Set before resolving, so a first href that cannot be resolved leaves page_url as the base
    // and later ones are still ignored.
    base_seen = true;
    if (auto resolved = resolve_link(page_url, href.value)) base = *resolved;
  });

  // A separate walk, since a <base> may stand after the links it applies to.
  for_each_element(root, [&](xmlNode* node) {
    if (!named(node, "link")) return;
    const Attribute rel = attribute(node, "rel");
    const Attribute href = attribute(node, "href");
    if (!rel.given || !href.given) return;
    auto url = resolve_link(base, href.value);
    if (!url) return;
    // Tested before the icon words, so a link with both "manifest" and "icon" is never taken as an
    // icon.
    if (has_word(rel.value, "manifest")) {
      if (!links.manifest) links.manifest = *url;
      return;
    }
    const Attribute type = attribute(node, "type");
    if (!allows_png(type.value, type.given)) return;
    const std::uint32_t declared = declared_side(attribute(node, "sizes").value);
    if (has_word(rel.value, "apple-touch-icon") || has_word(rel.value, "apple-touch-icon-precomposed")) {
      links.icons.push_back({*url, declared, Origin::apple_touch_icon});
    } else if (has_word(rel.value, "icon")) {
      links.icons.push_back({*url, declared, Origin::png_link});
    }
  });
  return links;
}

}  // namespace vellmark::site_icon
