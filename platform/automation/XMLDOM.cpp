/*
 * Offers an MSXML-style DOM on top of pugixml. Outside callers hold shared wrappers; each wrapper
 * shares ownership of an XmlTree and points at a pugixml node or attribute in it, and a map in the
 * tree gives back the same wrapper for the same node. pugixml nodes cannot pass between documents,
 * so a node that leaves its tree is copied, its wrappers are re-aimed at the copy, and only then
 * is the original removed. Loading decodes bytes to UTF-8, parses into a fresh tree and installs
 * it; saving encodes, parses the result again as a check, and then writes.
 */
#include "platform/automation/XMLDOM.h"

#include "platform/automation/Automation.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace detail {

// One pugixml document: the current tree of a DOMDocument, or the tree of
// free nodes (made by createElement or removed). Each node or attribute that
// is held outside has one wrapper, found through wrappers; when a node moves
// to another tree its wrapper moves with it, so that no wrapper ever points
// into freed memory.
struct XmlTree {
  pugi::xml_document Doc;
  // The key is the address of the pugixml node or attribute. The pointers are weak because a
  // wrapper holds its tree through tree_: a strong pointer here would make a cycle that keeps both
  // alive for good.
  std::unordered_map<void*, std::weak_ptr<IXMLDOMNode>> Wrappers;
  // Stays unset for a free tree. A replaced tree still names its former document here, so Wrap
  // also compares the document's tree_ before it trusts this link.
  std::weak_ptr<IXMLDOMNode> Owner;  // the document this is the current tree of

  // The elements of a name, in document order (none: nullptr). The index is
  // built on the first look-up and dropped by every change to the tree's
  // nodes, so that finding "//name" does not scan the whole tree each time.
  const std::vector<pugi::xml_node>* ElementsNamed(std::string_view name) {
    if (!indexed_) {
      // Walks in document order without recursion: down to the first child if there is one,
      // otherwise up until an ancestor has a next sibling, then across. Climbing past the document
      // node gives an empty handle, which ends the loop.
      for (pugi::xml_node n = Doc.first_child(); n;) {
        if (n.type() == pugi::node_element) byName_[n.name()].push_back(n);
        if (pugi::xml_node c = n.first_child()) {
          n = c;
          continue;
        }
        while (n && !n.next_sibling()) n = n.parent();
        if (n) n = n.next_sibling();
      }
      indexed_ = true;
    }
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
  }
  // Nodes were added, moved or removed.
  void Changed() {
    // The vectors hold raw node handles, so code that adds, moves or removes elements has to call
    // this, or a later look-up could hand out a freed node. Attribute edits and added text nodes
    // need no call, because only elements are indexed and attributes are read from them at look-up
    // time.
    if (!indexed_) return;
    byName_.clear();
    indexed_ = false;
  }

 private:
  // Looked up by a view of the name, without a copy of it.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<pugi::xml_node>, NameHash, std::equal_to<>> byName_;
  bool indexed_ = false;
};
using Tree = std::shared_ptr<XmlTree>;

// parse_default drops declarations, instructions, comments and the doctype, so they are asked for
// here. The doctype is kept so that Parse can see it and refuse the document; without the flag it
// would be skipped in silence. Text made only of white space is still dropped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_doctype;
// Raw output adds no indentation or line breaks. The line breaks between top-level nodes are added
// by xml() and save() themselves.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

[[noreturn]] void Raise(const AnsiString& text) { throw EOleException(text, DISP_E_EXCEPTION, "msxml"); }

// ASCII text is the same in UTF-8 and in the process code pages (936, 950,
// 437): it is handed over as it is, without a round trip through UTF-16.
bool PlainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  const UINT acp = GetACP();
  return acp == 936 || acp == 950 || acp == 437;
}
// Trees hold UTF-8 and callers pass text in the process code page, so each string that enters or
// leaves the tree goes through this function or FromUtf8. Under a code page that PlainAscii does
// not list, even pure ASCII takes the full conversion.
std::string ToUtf8(const AnsiString& s) { return PlainAscii(s) ? s : AnsiToUtf8(s); }
AnsiString FromUtf8(std::string_view s) { return PlainAscii(s) ? AnsiString(s) : Utf8ToAnsi(std::string(s)); }

// Copying and freeing subtrees without recursion (pugixml's own recurse
// once per level, which a deeply nested document turns into a stack overflow).

// A copy of src inserted under parent before ref (appended when ref is empty).
pugi::xml_node CopyTree(pugi::xml_node parent, pugi::xml_node src, pugi::xml_node ref = {}) {
  // Copies one node with its attributes but not its children. The result is empty when pugixml
  // does not allow this type under the parent, for example a declaration under an element;
  // CopyTree then returns the empty node and has inserted nothing.
  auto shallow = [](pugi::xml_node into, pugi::xml_node from, pugi::xml_node before) {
    pugi::xml_node n =
        before ? into.insert_child_before(from.type(), before) : into.append_child(from.type());
    if (!n) return n;
    if (from.name()[0]) n.set_name(from.name());
    if (from.value()[0]) n.set_value(from.value());
    for (pugi::xml_attribute a : from.attributes()) n.append_copy(a);
    return n;
  };
  pugi::xml_node top = shallow(parent, src, ref);
  if (!top) return top;
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack{{src, top}};
  while (!stack.empty()) {
    // The pair is copied out before the pop, since a reference into the vector would dangle. All
    // children of one node are appended in a single pass, so their order is kept whatever order
    // the stack takes the parents in; Repoint relies on this.
    auto [from, to] = stack.back();
    stack.pop_back();
    for (pugi::xml_node c : from.children()) stack.emplace_back(c, shallow(to, c, {}));
  }
  return top;
}

// Removes node and its subtree from its parent, leaves first.
void RemoveTree(pugi::xml_node node) {
  // Goes down to a leaf, removes it, steps back to its parent and repeats, so that remove_child is
  // only handed nodes without children. The parent is read before the removal because cur is
  // invalid afterwards. For a node with children x and y the order is y, x, node.
  pugi::xml_node cur = node;
  while (true) {
    if (pugi::xml_node c = cur.last_child()) {
      cur = c;
      continue;
    }
    pugi::xml_node parent = cur.parent();
    bool last = cur == node;
    parent.remove_child(cur);
    if (last) break;
    cur = parent;
  }
}

// Turns the raw pointers in a wrapper into pugixml handles and back. A wrapper's tree_, node_ and
// attr_ and its entry in Wrappers have to change together; code that moves nodes should go through
// these functions and not set one of them alone.
struct XmlAccess {
  static pugi::xml_node Node(const IXMLDOMNode& n) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(n.node_));
  }
  static pugi::xml_attribute Attr(const IXMLDOMNode& n) {
    return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(n.attr_));
  }
  static const Tree& TreeOf(const IXMLDOMNode& n) { return n.tree_; }
  static bool IsAttr(const IXMLDOMNode& n) { return n.attr_ != nullptr; }

  // Returns the one live wrapper of a node or attribute and makes it when there is none, so two
  // look-ups of the same node give the same pointer. For an attribute, node is its element, and
  // both are stored. An empty node gives nullptr, so callers can pass on the result of a failed
  // search unchecked.
  static IXMLDOMNodePtr Wrap(const Tree& tree, pugi::xml_node node, pugi::xml_attribute attr = {}) {
    if (!node) return nullptr;
    if (!attr && node.type() == pugi::node_document) {
      // The root of the current tree is the document itself; a free tree's root is no node.
      IXMLDOMNodePtr owner = tree->Owner.lock();
      // After a reload the document has another tree, and nodes still held from the old one must
      // not report it as their parent. The comparison of trees makes Wrap return nullptr for them.
      return owner && owner->tree_ == tree ? owner : nullptr;
    }
    void* key =
        attr ? static_cast<void*>(attr.internal_object()) : static_cast<void*>(node.internal_object());
    std::weak_ptr<IXMLDOMNode>& slot = tree->Wrappers[key];
    if (IXMLDOMNodePtr live = slot.lock()) return live;
    IXMLDOMNodePtr w(new IXMLDOMNode());
    w->tree_ = tree;
    w->node_ = node.internal_object();
    w->attr_ = attr ? attr.internal_object() : nullptr;
    slot = w;
    return w;
  }

  // Re-aims one wrapper and moves its map entry. Setting tree_ may drop the last reference to the
  // source tree, so callers hold their own Tree for src across the call. An expired entry is just
  // erased, and an address without an entry is ignored.
  static void MoveWrapper(XmlTree& src, void* key, const Tree& dst, pugi::xml_node node,
                          pugi::xml_attribute attr) {
    auto it = src.Wrappers.find(key);
    if (it == src.Wrappers.end()) return;
    IXMLDOMNodePtr w = it->second.lock();
    src.Wrappers.erase(it);
    if (!w) return;
    w->tree_ = dst;
    w->node_ = node.internal_object();
    w->attr_ = attr ? attr.internal_object() : nullptr;
    dst->Wrappers[attr ? static_cast<void*>(attr.internal_object())
                       : static_cast<void*>(node.internal_object())] = w;
  }

  // Moves the wrappers of the subtree from (in src) to the same places of its copy to (in dst).
  static void Repoint(const Tree& src, pugi::xml_node from, const Tree& dst, pugi::xml_node to) {
    // Walks both subtrees in step, which works because CopyTree gives the copy the same attributes
    // and children in the same order. It must run while the originals still exist, since their
    // addresses are the keys being looked up.
    Tree keep = src;  // a moved wrapper may release the last other hold on src
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack{{from, to}};
    while (!stack.empty()) {
      auto [a, b] = stack.back();
      stack.pop_back();
      MoveWrapper(*keep, a.internal_object(), dst, b, {});
      for (pugi::xml_attribute x = a.first_attribute(), y = b.first_attribute(); x && y;
           x = x.next_attribute(), y = y.next_attribute())
        MoveWrapper(*keep, x.internal_object(), dst, b, y);
      for (pugi::xml_node x = a.first_child(), y = b.first_child(); x && y;
           x = x.next_sibling(), y = y.next_sibling())
        stack.emplace_back(x, y);
    }
  }

  // Lets DetachNode leave out the copy when nobody outside holds any part of the subtree. The
  // search covers descendants and their attributes too, because a caller may hold a deep node
  // without holding the one being removed.
  static bool HasWrappers(const XmlTree& tree, pugi::xml_node root) {
    if (tree.Wrappers.empty()) return false;
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
      pugi::xml_node n = stack.back();
      stack.pop_back();
      if (tree.Wrappers.count(n.internal_object())) return true;
      for (pugi::xml_attribute a : n.attributes())
        if (tree.Wrappers.count(a.internal_object())) return true;
      for (pugi::xml_node c : n.children()) stack.push_back(c);
    }
    return false;
  }

  // Takes node out of its tree; its held wrappers move to a new free tree.
  static void DetachNode(const Tree& tree, pugi::xml_node node) {
    // The order matters: drop the index, copy, re-aim the wrappers, and only then free the
    // original. If RemoveTree ran first, there would be nothing left to copy and the held wrappers
    // would point at freed nodes.
    tree->Changed();
    if (HasWrappers(*tree, node)) {
      Tree free = std::make_shared<XmlTree>();
      pugi::xml_node copy = CopyTree(free->Doc, node);
      Repoint(tree, node, free, copy);
    }
    RemoveTree(node);
  }
  static void DetachAttr(const Tree& tree, pugi::xml_node element, pugi::xml_attribute attr) {
    auto it = tree->Wrappers.find(attr.internal_object());
    // Without a live wrapper the attribute is simply deleted. Otherwise it gets a placeholder
    // element in a new free tree, since pugixml has no attribute without an element, and a caller
    // who holds it can still read its name and value.
    if (it != tree->Wrappers.end() && !it->second.expired()) {
      Tree free = std::make_shared<XmlTree>();
      pugi::xml_node host = free->Doc.append_child("_");
      pugi::xml_attribute copy = host.append_copy(attr);
      Tree keep = tree;
      MoveWrapper(*keep, attr.internal_object(), free, host, copy);
    }
    element.remove_attribute(attr);
  }

  static void SetParseError(IXMLDOMParseError& e, Integer code, const AnsiString& reason, Integer line,
                            Integer linepos, Integer filepos, const AnsiString& url) {
    e.errorCode_ = code;
    e.reason_ = reason;
    e.line_ = line;
    e.linepos_ = linepos;
    e.filepos_ = filepos;
    e.url_ = url;
  }
  // Makes tree the document's current one and drops the document's hold on the old tree, which
  // lives on as long as a wrapper from it does. weak_from_this gives a usable pointer only once a
  // shared_ptr owns the document, so this cannot be done from the constructor.
  static void Install(IXMLDOMDocument& doc, Tree tree) {
    tree->Owner = doc.weak_from_this();
    doc.tree_ = std::move(tree);
    doc.node_ = doc.tree_->Doc.internal_object();
  }
  // Each new node gets a free tree of its own, kept alive only by the returned wrapper: drop the
  // pointer and the node is gone. It is not tied to the document it was asked of, and insertBefore
  // copies it into whichever tree it ends up in.
  static IXMLDOMNodePtr NewFree(pugi::xml_node_type type, const AnsiString& name, const AnsiString& value) {
    Tree free = std::make_shared<XmlTree>();
    pugi::xml_node n = free->Doc.append_child(type);
    if (!name.empty()) n.set_name(ToUtf8(name).c_str());
    if (!value.empty()) n.set_value(ToUtf8(value).c_str());
    return Wrap(free, n);
  }
  static IXMLDOMNodePtr NewFreeAttr(const AnsiString& name) {
    Tree free = std::make_shared<XmlTree>();
    pugi::xml_node host = free->Doc.append_child("_");
    return Wrap(free, host, host.append_attribute(ToUtf8(name).c_str()));
  }
};

}  // namespace detail

using detail::Tree;
using detail::XmlAccess;

namespace {

const char* TypeName(DOMNodeType t) {
  switch (t) {
    case NODE_ELEMENT:
      return "ELEMENT";
    case NODE_ATTRIBUTE:
      return "ATTRIBUTE";
    case NODE_TEXT:
      return "TEXT";
    case NODE_CDATA_SECTION:
      return "CDATA";
    case NODE_PROCESSING_INSTRUCTION:
      return "PROCESSING_INSTRUCTION";
    case NODE_COMMENT:
      return "COMMENT";
    case NODE_DOCUMENT:
      return "DOCUMENT";
    case NODE_DOCUMENT_TYPE:
      return "DOCUMENT_TYPE";
    default:
      return "INVALID";
  }
}

[[noreturn]] void RaiseType(DOMNodeType t) {
  detail::Raise(AnsiString("This operation can not be performed with a Node of type ") + TypeName(t) + ".");
}

// pugixml hands over its output in pieces, so each write appends.
struct StringWriter : pugi::xml_writer {
  std::string Out;
  void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), size); }
};

// The text of the declaration's attributes, as a processing instruction holds it.
std::string DeclarationText(pugi::xml_node decl) {
  std::string s;
  for (pugi::xml_attribute a : decl.attributes()) {
    if (!s.empty()) s += ' ';
    s += a.name();
    s += "=\"";
    s += a.value();
    s += '"';
  }
  return s;
}

// The ICU converter for an encoding name of a declaration; "" when unsupported.
std::string ConverterFor(const std::string& declared) {
  AnsiString e = UpperCase(declared);
  if (e == "UTF-8" || e == "UTF8") return "UTF-8";
  if (e == "GB2312" || e == "GBK" || e == "CP936" || e == "WINDOWS-936" || e == "X-GBK") return "windows-936";
  if (e == "GB18030") return "gb18030";
  if (e == "BIG5" || e == "BIG-5" || e == "CP950" || e == "WINDOWS-950") return "windows-950";
  if (e == "UTF-16") return "UTF-16";
  if (e == "US-ASCII" || e == "ASCII") return "US-ASCII";
  if (e == "ISO-8859-1") return "ISO-8859-1";
  return {};
}

// The encoding named by the declaration at the start of bytes; "" when none.
std::string DeclaredEncoding(const std::string& bytes) {
  // "<?xml" and a space: "<?xml-stylesheet" and the like are instructions.
  if (bytes.compare(0, 5, "<?xml") != 0 || bytes.size() < 6 ||
      std::string_view(" \t\r\n").find(bytes[5]) == std::string_view::npos)
    return {};
  std::size_t end = bytes.find("?>");
  if (end == std::string::npos || end > 1024) return {};
  std::string decl = bytes.substr(0, end);
  // The pseudo-attribute, not the end of another name ("xencoding").
  std::size_t p = decl.find("encoding");
  // The character before a match must be white space. Reading decl[p - 1] is in range because decl
  // starts with "<?xml", so a match cannot be at offset 0.
  while (p != std::string::npos && std::string_view(" \t\r\n").find(decl[p - 1]) == std::string_view::npos)
    p = decl.find("encoding", p + 1);
  if (p == std::string::npos) return {};
  p += 8;
  while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\r' || decl[p] == '\n')) ++p;
  if (p >= decl.size() || decl[p] != '=') return {};
  ++p;
  while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\r' || decl[p] == '\n')) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
  std::size_t close = decl.find(decl[p], p + 1);
  if (close == std::string::npos) return {};
  return decl.substr(p + 1, close - p - 1);
}

// Owns an ICU converter. Handle is null when ICU does not know the name, so it has to be tested
// before use. Copying is disabled because two owners would close the same handle twice.
struct Converter {
  explicit Converter(const std::string& name) {
    UErrorCode st = U_ZERO_ERROR;
    Handle = ucnv_open(name.c_str(), &st);
    if (U_FAILURE(st)) Handle = nullptr;
  }
  ~Converter() {
    if (Handle) ucnv_close(Handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  UConverter* Handle = nullptr;
};

// Bytes in the ICU encoding to UTF-16, stopping at an invalid sequence
// (false, with its byte offset).
bool Decode(const std::string& encoding, const char* data, std::size_t size, WideString& out,
            std::size_t& badAt) {
  Converter cv(encoding);
  if (!cv.Handle) return false;
  UErrorCode st = U_ZERO_ERROR;
  // ICU by default puts a substitute character in place of bad input. The stop callback turns bad
  // input into an error instead, so a damaged file fails to load rather than changing its text
  // unnoticed.
  ucnv_setToUCallBack(cv.Handle, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  out.assign(size + 16, u'\0');
  const char* src = data;
  const char* srcEnd = data + size;
  UChar* target = reinterpret_cast<UChar*>(out.data());
  while (true) {
    UChar* limit = reinterpret_cast<UChar*>(out.data()) + out.size();
    st = U_ZERO_ERROR;
    // The flush argument is true because all input is present, which makes a sequence cut off at
    // the end an error too. After an overflow the converter keeps its state and src has moved on,
    // so the next call continues where this one stopped.
    ucnv_toUnicode(cv.Handle, &target, limit, &src, srcEnd, nullptr, true, &st);
    if (st == U_BUFFER_OVERFLOW_ERROR) {
      std::size_t done = target - reinterpret_cast<UChar*>(out.data());
      out.resize(out.size() * 2);
      // The resize may have moved the buffer, so the write position is rebuilt from the count of
      // units already written.
      target = reinterpret_cast<UChar*>(out.data()) + done;
      continue;
    }
    if (U_FAILURE(st)) {
      badAt = src - data;
      return false;
    }
    break;
  }
  out.resize(target - reinterpret_cast<UChar*>(out.data()));
  return true;
}

// UTF-16 to the ICU encoding; characters it cannot hold become character references.
std::string Encode(const std::string& encoding, const WideString& text) {
  Converter cv(encoding);
  if (!cv.Handle) detail::Raise("System does not support the specified encoding.");
  UErrorCode st = U_ZERO_ERROR;
  // A character missing from the encoding is written in the form &#x4E2D; which a parser reads
  // back as the character. That holds only in text and attribute values, so save() runs
  // CheckMarkupEncodable first for the places where it would not.
  ucnv_setFromUCallBack(cv.Handle, UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_HEX, nullptr, nullptr, &st);
  std::string out(text.size() * 4 + 16, '\0');
  st = U_ZERO_ERROR;
  int32_t n =
      ucnv_fromUChars(cv.Handle, out.data(), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &st);
  // On overflow ICU returns the full length needed, so the second attempt with a buffer of that
  // size plus one for the terminator is enough.
  if (st == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(n + 1, '\0');
    st = U_ZERO_ERROR;
    n = ucnv_fromUChars(cv.Handle, out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &st);
  }
  if (U_FAILURE(st)) detail::Raise("The document cannot be written in the encoding " + encoding + ".");
  out.resize(n);
  return out;
}

constexpr Integer kErrParse = static_cast<Integer>(0xC00CE500u);
constexpr Integer kErrEncoding = static_cast<Integer>(0xC00CE56Eu);
constexpr Integer kErrInvalidChar = static_cast<Integer>(0xC00CE508u);
constexpr Integer kErrDTD = static_cast<Integer>(0xC00CE5A0u);
constexpr Integer kErrNoRoot = static_cast<Integer>(0xC00CE558u);
constexpr Integer kErrTwoRoots = static_cast<Integer>(0xC00CE555u);
constexpr Integer kErrEntity = static_cast<Integer>(0xC00CE002u);
constexpr Integer kErrFile = static_cast<Integer>(0x800C0006u);

// The offset of the first reference to an entity other than the predefined
// ones (outside comments, CDATA sections and processing instructions), or npos.
// The parser would keep such a reference as literal text.
std::size_t UndeclaredEntity(const std::string& s) {
  static const char* const kSkip[][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      bool skipped = false;
      for (const auto& k : kSkip) {
        if (s.compare(i, std::strlen(k[0]), k[0]) == 0) {
          std::size_t end = s.find(k[1], i + std::strlen(k[0]));
          if (end == std::string::npos) return std::string::npos;  // the parser reports it
          i = end + std::strlen(k[1]);
          skipped = true;
          break;
        }
      }
      if (!skipped) ++i;
    } else if (s[i] == '&') {
      std::size_t semi = s.find(';', i);
      std::string name = semi == std::string::npos ? std::string() : s.substr(i + 1, semi - i - 1);
      if (!(name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos" ||
            (!name.empty() && name[0] == '#')))
        return i;
      i = semi + 1;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

bool IsContainer(pugi::xml_node n) {
  return n.type() == pugi::node_element || n.type() == pugi::node_document;
}

}  // namespace

// ---------------------------------------------------------------------------
// IXMLDOMNode

IXMLDOMNode::~IXMLDOMNode() {
  // An entry with this key is erased only when it has expired; a live one belongs to another
  // wrapper. The pointers serve as map keys here and are not followed. Releasing tree_ afterwards
  // frees the tree if this was its last holder.
  if (!tree_) return;
  auto it = tree_->Wrappers.find(attr_ ? attr_ : node_);
  if (it != tree_->Wrappers.end() && it->second.expired()) tree_->Wrappers.erase(it);
}

// attr_ has to be tested first, since an attribute's node_ is its element and would be reported as
// one. The XML declaration, a type of its own in pugixml, is shown as a processing instruction.
DOMNodeType IXMLDOMNode::nodeType() const {
  if (attr_) return NODE_ATTRIBUTE;
  switch (XmlAccess::Node(*this).type()) {
    case pugi::node_document:
      return NODE_DOCUMENT;
    case pugi::node_element:
      return NODE_ELEMENT;
    case pugi::node_pcdata:
      return NODE_TEXT;
    case pugi::node_cdata:
      return NODE_CDATA_SECTION;
    case pugi::node_comment:
      return NODE_COMMENT;
    case pugi::node_pi:
    case pugi::node_declaration:
      return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_doctype:
      return NODE_DOCUMENT_TYPE;
    default:
      return NODE_INVALID;
  }
}

AnsiString IXMLDOMNode::nodeName() const {
  if (attr_) return detail::FromUtf8(XmlAccess::Attr(*this).name());
  switch (nodeType()) {
    case NODE_TEXT:
      return "#text";
    case NODE_CDATA_SECTION:
      return "#cdata-section";
    case NODE_COMMENT:
      return "#comment";
    case NODE_DOCUMENT:
      return "#document";
    default:
      return detail::FromUtf8(XmlAccess::Node(*this).name());
  }
}

Variant IXMLDOMNode::nodeValue() const {
  if (attr_) return detail::FromUtf8(XmlAccess::Attr(*this).value());
  pugi::xml_node n = XmlAccess::Node(*this);
  switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
      return detail::FromUtf8(n.value());
    case pugi::node_declaration:
      return detail::FromUtf8(DeclarationText(n));
    default:
      return Null();
  }
}

// Elements, documents, doctypes and the declaration raise an error. A declaration's value is put
// together from its attributes by nodeValue and is not stored as one string that could be replaced
// here.
void IXMLDOMNode::setNodeValue(const Variant& value) {
  std::string v = detail::ToUtf8(VarToStr(value));
  if (attr_) {
    XmlAccess::Attr(*this).set_value(v.c_str());
    return;
  }
  pugi::xml_node n = XmlAccess::Node(*this);
  switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
      n.set_value(v.c_str());
      return;
    default:
      RaiseType(nodeType());
  }
}

// For an element or document it joins the text and CDATA below it at any depth and leaves out
// comments and instructions: <a>x<b>y</b>z</a> gives xyz. The explicit stack keeps deep nesting
// off the call stack.
AnsiString IXMLDOMNode::text() const {
  if (attr_) return detail::FromUtf8(XmlAccess::Attr(*this).value());
  pugi::xml_node root = XmlAccess::Node(*this);
  if (!IsContainer(root)) return nodeValue().IsNull() ? AnsiString() : nodeValue().AsString();
  std::string s;
  std::vector<pugi::xml_node> stack{root};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) s += n.value();
    if (IsContainer(n)) {
      // Children in document order: push them last first.
      for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
    }
  }
  return detail::FromUtf8(s);
}

// On an element this replaces all children with one text node, or with none when value is empty.
// The old children go through DetachNode, so those still held outside stay usable in free trees of
// their own.
void IXMLDOMNode::setText(const AnsiString& value) {
  if (attr_) {
    XmlAccess::Attr(*this).set_value(detail::ToUtf8(value).c_str());
    return;
  }
  pugi::xml_node n = XmlAccess::Node(*this);
  if (n.type() != pugi::node_element) {
    if (n.type() == pugi::node_document) RaiseType(NODE_DOCUMENT);
    setNodeValue(value);
    return;
  }
  while (pugi::xml_node c = n.first_child()) XmlAccess::DetachNode(tree_, c);
  if (!value.empty()) n.append_child(pugi::node_pcdata).set_value(detail::ToUtf8(value).c_str());
}

AnsiString IXMLDOMNode::xml() const {
  if (attr_) {
    pugi::xml_attribute a = XmlAccess::Attr(*this);
    pugi::xml_document tmp;
    // Printing works on nodes only, so the attribute is copied to a placeholder element and cut
    // out of its output. For <_ a="1"/>, 10 characters long, substr(3, 5) leaves a="1".
    tmp.append_child("_").append_copy(a);
    StringWriter w;
    tmp.first_child().print(w, "", detail::kFormat);
    // <_ name="value"/>: the attribute is between the name and the end.
    return detail::FromUtf8(std::string_view(w.Out).substr(3, w.Out.size() - 5));
  }
  StringWriter w;
  pugi::xml_node n = XmlAccess::Node(*this);
  if (n.type() == pugi::node_document) {
    for (pugi::xml_node c : n.children()) {
      c.print(w, "", detail::kFormat);
      if (c.type() == pugi::node_declaration || c.type() == pugi::node_comment || c.type() == pugi::node_pi)
        w.Out += "\r\n";
    }
  } else {
    n.print(w, "", detail::kFormat);
  }
  return detail::FromUtf8(w.Out);
}

IXMLDOMNodePtr IXMLDOMNode::parentNode() const {
  if (attr_) return nullptr;
  // At the top of a free tree Wrap returns nullptr for the root, so a created or removed node
  // reports no parent.
  return XmlAccess::Wrap(tree_, XmlAccess::Node(*this).parent());
}
IXMLDOMNodePtr IXMLDOMNode::firstChild() const {
  return attr_ ? nullptr : XmlAccess::Wrap(tree_, XmlAccess::Node(*this).first_child());
}
IXMLDOMNodePtr IXMLDOMNode::lastChild() const {
  return attr_ ? nullptr : XmlAccess::Wrap(tree_, XmlAccess::Node(*this).last_child());
}
IXMLDOMNodePtr IXMLDOMNode::nextSibling() const {
  // Without a parent there are no siblings. This also covers top-level nodes whose document is
  // gone or has loaded another tree.
  if (attr_ || !parentNode()) return nullptr;
  return XmlAccess::Wrap(tree_, XmlAccess::Node(*this).next_sibling());
}
IXMLDOMNodePtr IXMLDOMNode::previousSibling() const {
  if (attr_ || !parentNode()) return nullptr;
  return XmlAccess::Wrap(tree_, XmlAccess::Node(*this).previous_sibling());
}
bool IXMLDOMNode::hasChildNodes() const { return !attr_ && XmlAccess::Node(*this).first_child(); }

IXMLDOMNodeListPtr IXMLDOMNode::childNodes() const {
  // The list keeps this node, not a copy of its children, so later changes to the children show up
  // in it. selectNodes instead returns a fixed list.
  return std::make_shared<IXMLDOMNodeList>(std::const_pointer_cast<IXMLDOMNode>(shared_from_this()));
}

IXMLDOMNamedNodeMapPtr IXMLDOMNode::attributes() const {
  if (nodeType() != NODE_ELEMENT) return nullptr;
  return std::make_shared<IXMLDOMNamedNodeMap>(std::const_pointer_cast<IXMLDOMNode>(shared_from_this()));
}

IXMLDOMNodePtr IXMLDOMNode::appendChild(const IXMLDOMNodePtr& newChild) {
  return insertBefore(newChild, nullptr);
}

// Moves newChild from wherever it is to a place before refChild, or to the end when refChild is
// null. Within one tree the node itself is moved; between trees it is copied, its wrappers are
// re-aimed and the original is removed. Either way the caller's pointer stays valid and is what
// comes back.
IXMLDOMNodePtr IXMLDOMNode::insertBefore(const IXMLDOMNodePtr& newChild, const IXMLDOMNodePtr& refChild) {
  if (!newChild) detail::Raise("Invalid argument: no node to insert.");
  pugi::xml_node parent = XmlAccess::Node(*this);
  // IsContainer alone would not do: for an attribute wrapper, parent is the element that carries
  // it and would pass the test.
  if (attr_ || !IsContainer(parent)) RaiseType(nodeType());
  DOMNodeType childType = newChild->nodeType();
  if (childType == NODE_ATTRIBUTE || childType == NODE_DOCUMENT || childType == NODE_DOCUMENT_TYPE)
    RaiseType(childType);
  pugi::xml_node child = XmlAccess::Node(*newChild);
  pugi::xml_node ref;
  if (refChild) {
    ref = XmlAccess::Node(*refChild);
    if (XmlAccess::IsAttr(*refChild) || XmlAccess::TreeOf(*refChild) != tree_ || ref.parent() != parent)
      detail::Raise("The parameter node is not a child of this node.");
    if (ref == child) return newChild;
  }
  Tree src = XmlAccess::TreeOf(*newChild);
  tree_->Changed();
  src->Changed();
  // The child itself is left out of the check, so that the existing root element can be moved to
  // another place among the top-level nodes.
  if (parent.type() == pugi::node_document && childType == NODE_ELEMENT) {
    for (pugi::xml_node c : parent.children())
      if (c.type() == pugi::node_element && c != child)
        detail::Raise("Only one top level element is allowed in an XML document.");
  }
  if (src == tree_) {
    // Looks for the child among the parent and its ancestors, since moving it there would make a
    // loop cut off from the document. The check is needed only here, because a node of another
    // tree cannot be an ancestor.
    for (pugi::xml_node p = parent; p; p = p.parent())
      if (p == child) detail::Raise("Inserting a node or its ancestor under itself is not allowed.");
    // A move inside one pugixml document keeps the node addresses, so the keys in Wrappers stay
    // right and no Repoint is needed.
    pugi::xml_node moved = ref ? parent.insert_move_before(child, ref) : parent.append_move(child);
    if (!moved) RaiseType(nodeType());
    return newChild;
  }
  pugi::xml_node copy = detail::CopyTree(parent, child, ref);
  if (!copy) RaiseType(nodeType());
  // src is a copy of the shared pointer and must stay one: re-aiming newChild's wrapper may drop
  // the last other hold on the source tree, and RemoveTree still has to work in it.
  XmlAccess::Repoint(src, child, tree_, copy);
  detail::RemoveTree(child);
  return newChild;
}

IXMLDOMNodePtr IXMLDOMNode::removeChild(const IXMLDOMNodePtr& child) {
  // Tree and parent are both compared, and attributes are turned away first because their node_ is
  // an element and could match by accident.
  if (!child || XmlAccess::IsAttr(*child) || XmlAccess::TreeOf(*child) != tree_ || attr_ ||
      XmlAccess::Node(*child).parent() != XmlAccess::Node(*this))
    detail::Raise("The parameter node is not a child of this node.");
  IXMLDOMNodePtr keep = child;  // its wrapper is live, so it moves to the free tree
  XmlAccess::DetachNode(tree_, XmlAccess::Node(*child));
  return keep;
}

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The end of a plain name (letters, digits, "_"; not a digit first) starting
// at from; from itself when there is none.
std::size_t NameEnd(const AnsiString& s, std::size_t from) {
  if (from >= s.size() || !IsNameStart(s[from])) return from;
  std::size_t i = from + 1;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

// "//name" and "//name/@attribute" with plain names: the element and the
// attribute found through the tree's index, as the XPath would find them.
struct TNamePath {
  bool Matches = false;
  std::string_view Element, Attribute;  // parts of the path; Attribute empty for "//name"
};
// "//item/@id" has 10 characters: the name ends at 6, "/@" follows, and the second name ends at
// 10, so Element is item and Attribute is id. "//a[1]" and "//a/b" do not match and go to the
// XPath engine. The views point into xpath, which must outlive the result.
TNamePath ParseNamePath(const AnsiString& xpath) {
  TNamePath p;
  if (xpath.size() < 3 || xpath[0] != '/' || xpath[1] != '/') return p;
  const std::size_t end = NameEnd(xpath, 2);
  if (end == 2) return p;
  p.Element = std::string_view(xpath).substr(2, end - 2);
  if (end == xpath.size()) {
    p.Matches = true;
    return p;
  }
  if (xpath.compare(end, 2, "/@") != 0) return p;
  const std::size_t attrEnd = NameEnd(xpath, end + 2);
  if (attrEnd == end + 2 || attrEnd != xpath.size()) return p;
  p.Attribute = std::string_view(xpath).substr(end + 2);
  p.Matches = true;
  return p;
}

// Evaluates the expression from the given node, or from the attribute when attr is set, and sorts
// the result into document order. Syntax errors, and expressions that do not give a node set,
// reach the caller as the same exception type as other DOM errors.
pugi::xpath_node_set Select(const IXMLDOMNode& n, const AnsiString& xpath, pugi::xml_node node,
                            pugi::xml_attribute attr) {
  std::string q = detail::ToUtf8(xpath);
  try {
    pugi::xpath_query query(q.c_str());
    pugi::xpath_node context = attr ? pugi::xpath_node(attr, node) : pugi::xpath_node(node);
    pugi::xpath_node_set set = query.evaluate_node_set(context);
    set.sort();
    return set;
  } catch (const pugi::xpath_exception& e) {
    detail::Raise("Invalid XPath expression '" + xpath + "': " + e.what());
  }
}
}  // namespace

IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const AnsiString& xpath) const {
  // A path that starts with "//" searches from the root whatever the context node is, so the whole
  // tree's index gives the right answer here. Names that pass ParseNamePath are plain ASCII and
  // need no conversion before the look-up.
  if (const TNamePath path = ParseNamePath(xpath); path.Matches) {
    const std::vector<pugi::xml_node>* elements = tree_->ElementsNamed(path.Element);
    if (elements == nullptr) return nullptr;
    if (path.Attribute.empty()) return XmlAccess::Wrap(tree_, elements->front());
    const std::string attribute(path.Attribute);
    // The first element of that name need not carry the attribute, so the search goes on in
    // document order until one does.
    for (pugi::xml_node e : *elements)
      if (pugi::xml_attribute a = e.attribute(attribute.c_str())) return XmlAccess::Wrap(tree_, e, a);
    return nullptr;
  }
  pugi::xpath_node_set set = Select(*this, xpath, XmlAccess::Node(*this), XmlAccess::Attr(*this));
  if (set.empty()) return nullptr;
  const pugi::xpath_node& x = set.first();
  // For an attribute match pugixml returns an empty node() and gives the owning element through
  // parent(), hence the two forms.
  return x.attribute() ? XmlAccess::Wrap(tree_, x.parent(), x.attribute()) : XmlAccess::Wrap(tree_, x.node());
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const AnsiString& xpath) const {
  pugi::xpath_node_set set = Select(*this, xpath, XmlAccess::Node(*this), XmlAccess::Attr(*this));
  std::vector<IXMLDOMNodePtr> nodes;
  nodes.reserve(set.size());
  for (const pugi::xpath_node& x : set) {
    IXMLDOMNodePtr w =
        x.attribute() ? XmlAccess::Wrap(tree_, x.parent(), x.attribute()) : XmlAccess::Wrap(tree_, x.node());
    // Wrap returns nullptr for the root of a free tree, for example for "/" on a created element.
    // Such a match is left out, so the list holds no null entries.
    if (w) nodes.push_back(std::move(w));
  }
  return std::make_shared<IXMLDOMNodeList>(std::move(nodes));
}

Variant IXMLDOMNode::getAttribute(const AnsiString& name) const {
  if (nodeType() != NODE_ELEMENT) RaiseType(nodeType());
  pugi::xml_attribute a = XmlAccess::Node(*this).attribute(detail::ToUtf8(name).c_str());
  // A missing attribute gives Null and an empty one gives an empty string, so callers can tell the
  // two apart.
  return a ? Variant(detail::FromUtf8(a.value())) : Null();
}

void IXMLDOMNode::setAttribute(const AnsiString& name, const Variant& value) {
  if (nodeType() != NODE_ELEMENT) RaiseType(nodeType());
  if (name.empty()) detail::Raise("An attribute name cannot be empty.");
  std::string n = detail::ToUtf8(name);
  pugi::xml_node e = XmlAccess::Node(*this);
  // An existing attribute is changed in place, so a wrapper already held for it shows the new
  // value.
  pugi::xml_attribute a = e.attribute(n.c_str());
  if (!a) a = e.append_attribute(n.c_str());
  a.set_value(detail::ToUtf8(VarToStr(value)).c_str());
}

void IXMLDOMNode::removeAttribute(const AnsiString& name) {
  if (nodeType() != NODE_ELEMENT) RaiseType(nodeType());
  pugi::xml_node e = XmlAccess::Node(*this);
  pugi::xml_attribute a = e.attribute(detail::ToUtf8(name).c_str());
  if (a) XmlAccess::DetachAttr(tree_, e, a);
}

// ---------------------------------------------------------------------------
// Lists and maps

int IXMLDOMNodeList::length() const {
  // parent_ is set for a live list from childNodes and empty for a fixed selectNodes result. A
  // live list is counted afresh on every call, and item() walks from the first child, so a loop by
  // index over many children takes quadratic time.
  if (!parent_) return static_cast<int>(nodes_.size());
  int n = 0;
  for (IXMLDOMNodePtr c = parent_->firstChild(); c; c = c->nextSibling()) ++n;
  return n;
}

IXMLDOMNodePtr IXMLDOMNodeList::item(int index) const {
  if (index < 0) return nullptr;
  if (!parent_) return index < static_cast<int>(nodes_.size()) ? nodes_[index] : nullptr;
  IXMLDOMNodePtr c = parent_->firstChild();
  for (int i = 0; c && i < index; ++i) c = c->nextSibling();
  return c;
}

// Only a position is remembered. At the end it stays where it is, so a child appended later is
// still returned by the next call. Removing an earlier child of a live list shifts the rest: after
// a is returned from a, b, c and then removed, the next call gives c.
IXMLDOMNodePtr IXMLDOMNodeList::nextNode() {
  IXMLDOMNodePtr n = item(next_);
  if (n) ++next_;
  return n;
}

int IXMLDOMNamedNodeMap::length() const {
  int n = 0;
  for (pugi::xml_attribute a = XmlAccess::Node(*element_).first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::item(int index) const {
  if (index < 0) return nullptr;
  pugi::xml_node e = XmlAccess::Node(*element_);
  pugi::xml_attribute a = e.first_attribute();
  for (int i = 0; a && i < index; ++i) a = a.next_attribute();
  return a ? XmlAccess::Wrap(XmlAccess::TreeOf(*element_), e, a) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const AnsiString& name) const {
  pugi::xml_node e = XmlAccess::Node(*element_);
  pugi::xml_attribute a = e.attribute(detail::ToUtf8(name).c_str());
  return a ? XmlAccess::Wrap(XmlAccess::TreeOf(*element_), e, a) : nullptr;
}

// Moves the attribute here from its present element, whether that is a placeholder or a real one.
// One of the same name already on this element is detached first so that the name stays unique,
// and a caller who holds that one keeps it.
IXMLDOMNodePtr IXMLDOMNamedNodeMap::setNamedItem(const IXMLDOMNodePtr& attribute) {
  if (!attribute || !XmlAccess::IsAttr(*attribute))
    detail::Raise("Only attribute nodes can be set in an attribute map.");
  const Tree& tree = XmlAccess::TreeOf(*element_);
  pugi::xml_node e = XmlAccess::Node(*element_);
  pugi::xml_attribute a = XmlAccess::Attr(*attribute);
  pugi::xml_node host = XmlAccess::Node(*attribute);
  if (host == e) return attribute;
  if (pugi::xml_attribute old = e.attribute(a.name())) XmlAccess::DetachAttr(tree, e, old);
  pugi::xml_attribute copy = e.append_copy(a);
  // Keeps the source tree alive, because MoveWrapper may release its last other holder and the
  // attribute must still be removed from host afterwards.
  Tree src = XmlAccess::TreeOf(*attribute);
  XmlAccess::MoveWrapper(*src, a.internal_object(), tree, e, copy);
  host.remove_attribute(a);
  return attribute;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(const AnsiString& name) {
  // Holding the wrapper before the detach is what saves the attribute: DetachAttr sees it as live
  // and moves it to a free tree instead of only deleting it, so the returned pointer can be used.
  IXMLDOMNodePtr a = getNamedItem(name);
  if (a) XmlAccess::DetachAttr(XmlAccess::TreeOf(*element_), XmlAccess::Node(*element_), XmlAccess::Attr(*a));
  return a;
}

// ---------------------------------------------------------------------------
// IXMLDOMDocument

IXMLDOMDocumentPtr CoDOMDocument::Create() {
  IXMLDOMDocumentPtr doc(new IXMLDOMDocument());
  XmlAccess::Install(*doc, std::make_shared<detail::XmlTree>());
  return doc;
}

void IXMLDOMDocument::Fail(Integer code, const AnsiString& reason, const std::string& utf8,
                           std::size_t offset, const AnsiString& url) {
  offset = std::min(offset, utf8.size());
  Integer line = 1, linepos = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (utf8[i] == '\n') {
      ++line;
      linepos = 1;
    } else if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      ++linepos;
    }
  }
  XmlAccess::SetParseError(*parseError_, code, reason, line, linepos, static_cast<Integer>(offset), url);
  XmlAccess::Install(*this, std::make_shared<detail::XmlTree>());
}

// Builds the new tree aside and installs it only after all checks have passed. The checks report
// in a fixed order: syntax, doctype, unknown entity, number of top-level elements. A document with
// a doctype and entities of its own is therefore refused for the doctype.
bool IXMLDOMDocument::Parse(const std::string& utf8, const AnsiString& url) {
  Tree tree = std::make_shared<detail::XmlTree>();
  // The encoding is fixed to UTF-8 because the text has been converted by now, even if its
  // declaration still names another encoding.
  pugi::xml_parse_result r =
      tree->Doc.load_buffer(utf8.data(), utf8.size(), detail::kParseOptions, pugi::encoding_utf8);
  if (!r) {
    Fail(kErrParse - static_cast<Integer>(r.status), r.description(), utf8,
         static_cast<std::size_t>(r.offset), url);
    return false;
  }
  std::size_t entity = UndeclaredEntity(utf8);
  int elements = 0;
  for (pugi::xml_node c : tree->Doc.children()) {
    if (c.type() == pugi::node_doctype) {
      std::size_t at = utf8.find("<!DOCTYPE");
      Fail(kErrDTD, "DTD is prohibited.", utf8, at == std::string::npos ? 0 : at, url);
      return false;
    }
    if (c.type() == pugi::node_element) ++elements;
  }
  if (entity != std::string::npos) {
    Fail(kErrEntity, "Reference to undefined entity.", utf8, entity, url);
    return false;
  }
  if (elements != 1) {
    Fail(elements == 0 ? kErrNoRoot : kErrTwoRoots,
         elements == 0 ? "XML document must have a top level element."
                       : "Only one top level element is allowed in an XML document.",
         utf8, utf8.size(), url);
    return false;
  }
  XmlAccess::SetParseError(*parseError_, 0, "", 0, 0, 0, url);
  XmlAccess::Install(*this, std::move(tree));
  return true;
}

bool IXMLDOMDocument::loadXML(const AnsiString& text) { return Parse(detail::ToUtf8(text), ""); }

void IXMLDOMDocument::loadCopyOf(const IXMLDOMDocument& source) {
  Tree tree = std::make_shared<detail::XmlTree>();
  // Copies the nodes into a tree of its own, so later edits to either document do not show in the
  // other. The parse error is copied too, and a copy of a failed load reports the same failure.
  tree->Doc.reset(XmlAccess::TreeOf(source)->Doc);
  const IXMLDOMParseError& e = *source.parseError_;
  XmlAccess::SetParseError(*parseError_, e.errorCode(), e.reason(), e.line(), e.linepos(), e.filepos(),
                           e.url());
  XmlAccess::Install(*this, std::move(tree));
}

bool IXMLDOMDocument::loadXML(const WideString& text) { return Parse(WideToUtf8(text), ""); }

bool IXMLDOMDocument::load(const AnsiString& fileName) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(fileName);
  } catch (const Exception& e) {
    // A file that cannot be read is reported through the return value and parseError, like bad
    // XML, and not as an exception.
    Fail(kErrFile, "The system cannot locate the object specified: " + e.Message, "", 0, fileName);
    return false;
  }
  return ParseBytes(bytes, fileName);
}

// A byte-order mark decides the encoding and overrules the declaration; it is cut off before
// decoding. Without one the declared encoding counts, and UTF-8 when none is named. save() uses
// this same function to check its own output.
bool IXMLDOMDocument::ParseBytes(const std::string& bytes, const AnsiString& fileName) {
  std::string encoding;
  std::size_t skip = 0;
  auto starts = [&](const char* bom, std::size_t n) {
    return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3)) {
    encoding = "UTF-8";
    skip = 3;
  } else if (starts("\xFF\xFE", 2)) {
    encoding = "UTF-16LE";
    skip = 2;
  } else if (starts("\xFE\xFF", 2)) {
    encoding = "UTF-16BE";
    skip = 2;
  } else {
    std::string declared = DeclaredEncoding(bytes);
    encoding = declared.empty() ? "UTF-8" : ConverterFor(declared);
    if (encoding.empty()) {
      Fail(kErrEncoding, "System does not support the specified encoding.", bytes, bytes.find("encoding"),
           fileName);
      return false;
    }
  }
  WideString wide;
  std::size_t badAt = 0;
  if (!Decode(encoding, bytes.data() + skip, bytes.size() - skip, wide, badAt)) {
    // The position is counted in the raw bytes, which match UTF-8 up to the fault closely enough for a line.
    Fail(kErrInvalidChar, "An invalid character was found in text content.", bytes, skip + badAt, fileName);
    return false;
  }
  return Parse(WideToUtf8(wide), fileName);
}
// Whether UTF-8 text can be written in the encoding as it is (names,
// instructions, comments and CDATA cannot hold character references).
bool Encodable(const std::string& encoding, const std::string& utf8) {
  if (encoding == "UTF-8" || encoding.rfind("UTF-16", 0) == 0) return true;
  Converter cv(encoding);
  if (!cv.Handle) return false;
  UErrorCode st = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cv.Handle, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  const WideString wide = Utf8ToWide(utf8);
  std::string out(wide.size() * 4 + 16, '\0');
  st = U_ZERO_ERROR;
  const int32_t n =
      ucnv_fromUChars(cv.Handle, out.data(), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &st);
  if (U_FAILURE(st)) return false;
  // Some converters drop a character (the byte-order mark) without an
  // error: the bytes must read back as the same text.
  std::vector<UChar> back(wide.size() + 16);
  st = U_ZERO_ERROR;
  const int32_t m = ucnv_toUChars(cv.Handle, back.data(), static_cast<int32_t>(back.size()), out.data(), n, &st);
  return U_SUCCESS(st) && m == static_cast<int32_t>(wide.size()) &&
         std::equal(back.begin(), back.begin() + m, reinterpret_cast<const UChar*>(wide.data()));
}

// Raises when a name or a text without references holds a character the
// encoding lacks: such a document could not be read again.
void CheckMarkupEncodable(const std::string& encoding, pugi::xml_node node) {
  for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
    bool ok = Encodable(encoding, n.name());
    if (n.type() == pugi::node_pi || n.type() == pugi::node_comment || n.type() == pugi::node_cdata)
      ok = ok && Encodable(encoding, n.value());
    for (pugi::xml_attribute a = n.first_attribute(); ok && a; a = a.next_attribute()) {
      ok = Encodable(encoding, a.name());
      // ConverterFor and DeclaredEncoding read a declaration's values as plain bytes, so character
      // references would not be resolved there. Attribute values of elements are not checked,
      // because Encode can write references in them.
      if (n.type() == pugi::node_declaration) ok = ok && Encodable(encoding, a.value());
    }
    if (!ok)
      detail::Raise("The document cannot be written in the encoding " + encoding +
                    ": a name holds a character it lacks.");
    CheckMarkupEncodable(encoding, n);
  }
}

// All checks come before the write: markup characters, encoding, then a trial parse of the exact
// bytes. A refusal at any of these steps raises an error and leaves an existing file as it was.
void IXMLDOMDocument::save(const AnsiString& fileName) const {
  pugi::xml_node root = XmlAccess::Node(*this);
  std::string declared;
  // The declaration that sets how the file is read again: the one it starts with.
  if (pugi::xml_node first = root.first_child(); first.type() == pugi::node_declaration)
    declared = first.attribute("encoding").value();
  std::string encoding = declared.empty() ? "UTF-8" : ConverterFor(declared);
  if (encoding.empty()) detail::Raise("System does not support the specified encoding '" + declared + "'.");
  CheckMarkupEncodable(encoding, root);
  StringWriter w;
  for (pugi::xml_node c : root.children()) {
    c.print(w, "", detail::kFormat);
    if (c.type() != pugi::node_element) w.Out += "\r\n";
  }
  std::string bytes = encoding == "UTF-8" ? w.Out : Encode(encoding, Utf8ToWide(w.Out));
  // What is written must read again, byte for byte as a load reads it: where
  // writer and reader disagree (markup inside a declaration's values, or a
  // declaration whose values the reader takes for its encoding) the save is
  // refused instead of leaving a file that cannot be loaded.
  IXMLDOMDocumentPtr check = CoDOMDocument::Create();
  if (!check->ParseBytes(bytes, fileName))
    detail::Raise("The document cannot be saved as XML that reads again: " + check->parseError()->reason());
  try {
    WriteFileAtomic(fileName, bytes);
  } catch (const Exception& e) {
    detail::Raise("The document cannot be saved to '" + fileName + "': " + e.Message);
  }
}

IXMLDOMNodePtr IXMLDOMDocument::documentElement() const {
  // Top-level comments, instructions and the declaration are passed over. The result is nullptr
  // for an empty document, such as one after a failed load.
  for (pugi::xml_node c : XmlAccess::Node(*this).children())
    if (c.type() == pugi::node_element) return XmlAccess::Wrap(XmlAccess::TreeOf(*this), c);
  return nullptr;
}

IXMLDOMNodePtr IXMLDOMDocument::createElement(const AnsiString& tagName) {
  if (tagName.empty()) detail::Raise("An element name cannot be empty.");
  return XmlAccess::NewFree(pugi::node_element, tagName, "");
}
IXMLDOMNodePtr IXMLDOMDocument::createAttribute(const AnsiString& name) {
  if (name.empty()) detail::Raise("An attribute name cannot be empty.");
  return XmlAccess::NewFreeAttr(name);
}
IXMLDOMNodePtr IXMLDOMDocument::createTextNode(const AnsiString& data) {
  return XmlAccess::NewFree(pugi::node_pcdata, "", data);
}
IXMLDOMNodePtr IXMLDOMDocument::createComment(const AnsiString& data) {
  return XmlAccess::NewFree(pugi::node_comment, "", data);
}
IXMLDOMNodePtr IXMLDOMDocument::createProcessingInstruction(const AnsiString& target,
                                                            const AnsiString& data) {
  if (target.empty()) detail::Raise("A processing instruction needs a target.");
  if (SameText(target, "xml")) {
    // The declaration: its text holds the attributes.
    IXMLDOMDocumentPtr tmp = CoDOMDocument::Create();
    // Parse demands exactly one top-level element, so a dummy one is added to let the parser split
    // data into attributes.
    if (!tmp->loadXML("<?xml " + data + "?><_/>")) detail::Raise("Invalid XML declaration: " + data);
    // firstChild is the declaration, as it comes first in the text. removeChild moves it to a free
    // tree of its own, so it outlives the temporary document.
    return tmp->removeChild(tmp->firstChild());
  }
  return XmlAccess::NewFree(pugi::node_pi, target, data);
}

}  // namespace vcl
