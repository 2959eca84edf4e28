// The XML DOM (DOMDocument) over pugixml.
//
//   IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
//   if (!doc->loadXML(text)) ... doc->parseError()->reason() ...
//   IXMLDOMNodePtr node = doc->documentElement()->selectSingleNode("Components");
//   IXMLDOMNodeListPtr list = doc->selectNodes("//Component[@ID='edName']");
//
// Nodes are held by std::shared_ptr; an absent node is nullptr. Asking twice
// for one node gives the same object. A node removed from its document, or
// one made by createElement, is a free node: it lives on while held and has
// no parent; appending it somewhere puts it there.
//
// Texts: everything the DOM hands out or takes is ANSI text in the process
// code page (GetACP), as the platform's wide-to-ANSI conversion gives it;
// inside, the document is Unicode. loadXML takes ANSI text (so a declared
// encoding does not change how it is read, as with the platform's loadXML of
// a string); load reads a file's bytes by its byte-order mark or its declared
// encoding (UTF-8, GB2312, GBK, GB18030, Big5; none: UTF-8) and save writes
// the encoding the declaration names. Characters that the target encoding
// cannot hold are written as character references.
//
// Safety: DTDs are refused (a document with a DOCTYPE does not load: "DTD is
// prohibited."), so no external entity or DTD is ever fetched and no entity
// expands; only the predefined entities and character references are
// replaced. Malformed input never throws from load/loadXML: they return
// false and parseError tells why and where. Parsing, walking and writing are
// not recursive, so deeply nested documents are handled.
//
// XPath: selectSingleNode/selectNodes take XPath 1.0 (pugixml's); an invalid
// expression raises EOleException naming it. selectSingleNode finds "//name"
// and "//name/@attribute" (plain names) through an index of the tree's
// elements by name, kept until the tree's nodes change. Operations that the
// node type does not allow (a child of a text node, a second document
// element, a node under its own descendant) raise EOleException.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

namespace vcl {

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
};

class IXMLDOMNode;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMDocument;
using IXMLDOMNodePtr = std::shared_ptr<IXMLDOMNode>;
using IXMLDOMElementPtr = IXMLDOMNodePtr;
using IXMLDOMAttributePtr = IXMLDOMNodePtr;
using IXMLDOMNodeListPtr = std::shared_ptr<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = std::shared_ptr<IXMLDOMNamedNodeMap>;
using IXMLDOMParseErrorPtr = std::shared_ptr<IXMLDOMParseError>;
using IXMLDOMDocumentPtr = std::shared_ptr<IXMLDOMDocument>;

namespace detail {
struct XmlTree;
struct XmlAccess;
}  // namespace detail

// A node of any type (element, attribute, text, comment, ...).
class IXMLDOMNode : public std::enable_shared_from_this<IXMLDOMNode> {
 public:
  virtual ~IXMLDOMNode();
  IXMLDOMNode(const IXMLDOMNode&) = delete;
  IXMLDOMNode& operator=(const IXMLDOMNode&) = delete;

  DOMNodeType nodeType() const;
  // The tag or attribute name; "#text", "#comment", "#cdata-section", "#document".
  AnsiString nodeName() const;
  // The text of an attribute, text, comment or processing instruction; Null otherwise.
  Variant nodeValue() const;
  void setNodeValue(const Variant& value);
  // The text of the node and all its descendants.
  AnsiString text() const;
  // Replaces the content of an element (or document) by one text; the value
  // of other nodes.
  void setText(const AnsiString& value);
  // The node written as XML.
  AnsiString xml() const;

  IXMLDOMNodePtr parentNode() const;
  IXMLDOMNodePtr firstChild() const;
  IXMLDOMNodePtr lastChild() const;
  IXMLDOMNodePtr nextSibling() const;
  IXMLDOMNodePtr previousSibling() const;
  bool hasChildNodes() const;
  // The children (a live list).
  IXMLDOMNodeListPtr childNodes() const;
  // The attributes of an element (a live map); nullptr for other nodes.
  IXMLDOMNamedNodeMapPtr attributes() const;

  // Appends newChild (moving it from where it is); returns it.
  IXMLDOMNodePtr appendChild(const IXMLDOMNodePtr& newChild);
  // Inserts newChild before refChild (appends when refChild is nullptr).
  IXMLDOMNodePtr insertBefore(const IXMLDOMNodePtr& newChild, const IXMLDOMNodePtr& refChild);
  // Removes a child of this node; it becomes a free node and is returned.
  IXMLDOMNodePtr removeChild(const IXMLDOMNodePtr& child);

  IXMLDOMNodePtr selectSingleNode(const AnsiString& xpath) const;
  IXMLDOMNodeListPtr selectNodes(const AnsiString& xpath) const;

  // Elements: the attribute's text, Null when it is missing.
  Variant getAttribute(const AnsiString& name) const;
  void setAttribute(const AnsiString& name, const Variant& value);
  void removeAttribute(const AnsiString& name);

 protected:
  IXMLDOMNode() = default;

 private:
  friend struct detail::XmlAccess;
  std::shared_ptr<detail::XmlTree> tree_;
  void* node_ = nullptr;  // the node, or the element of an attribute
  void* attr_ = nullptr;  // the attribute
};

class IXMLDOMNodeList {
 public:
  explicit IXMLDOMNodeList(std::vector<IXMLDOMNodePtr> nodes) : nodes_(std::move(nodes)) {}
  // The live children of parent.
  explicit IXMLDOMNodeList(IXMLDOMNodePtr parent) : parent_(std::move(parent)) {}
  int length() const;
  IXMLDOMNodePtr item(int index) const;  // nullptr outside 0 .. length - 1
  // Iteration: the next node, nullptr after the last; reset starts again.
  IXMLDOMNodePtr nextNode();
  void reset() { next_ = 0; }

 private:
  std::vector<IXMLDOMNodePtr> nodes_;
  IXMLDOMNodePtr parent_;
  int next_ = 0;
};

class IXMLDOMNamedNodeMap {
 public:
  explicit IXMLDOMNamedNodeMap(IXMLDOMNodePtr element) : element_(std::move(element)) {}
  int length() const;
  IXMLDOMNodePtr item(int index) const;  // nullptr outside 0 .. length - 1
  IXMLDOMNodePtr getNamedItem(const AnsiString& name) const;
  // Puts an attribute node (from createAttribute, or one removed) on the
  // element, replacing one of the same name; returns it.
  IXMLDOMNodePtr setNamedItem(const IXMLDOMNodePtr& attribute);
  IXMLDOMNodePtr removeNamedItem(const AnsiString& name);

 private:
  IXMLDOMNodePtr element_;
};

class IXMLDOMParseError {
 public:
  Integer errorCode() const { return errorCode_; }  // 0 when the last load succeeded
  const AnsiString& reason() const { return reason_; }
  Integer line() const { return line_; }  // from 1; 0 when unknown
  Integer linepos() const { return linepos_; }
  Integer filepos() const { return filepos_; }
  const AnsiString& url() const { return url_; }

 private:
  friend struct detail::XmlAccess;
  Integer errorCode_ = 0;
  AnsiString reason_;
  Integer line_ = 0, linepos_ = 0, filepos_ = 0;
  AnsiString url_;
};

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  // Loading is always synchronous; the flags are kept for the program's sake.
  bool async = false;
  bool validateOnParse = false;
  bool resolveExternals = false;

  // Replace the document; false (and parseError) for malformed input, when
  // the document is left empty.
  bool loadXML(const AnsiString& text);
  bool loadXML(const WideString& text);
  bool load(const AnsiString& fileName);
  // Replaces the document with a copy of source's tree and its load's
  // outcome: what loading source's text again would make, without parsing.
  void loadCopyOf(const IXMLDOMDocument& source);
  // Writes the document in its declared encoding; raises EOleException
  // naming the file when it cannot be written.
  void save(const AnsiString& fileName) const;

  IXMLDOMParseErrorPtr parseError() const { return parseError_; }
  IXMLDOMNodePtr documentElement() const;

  IXMLDOMNodePtr createElement(const AnsiString& tagName);
  IXMLDOMNodePtr createAttribute(const AnsiString& name);
  IXMLDOMNodePtr createTextNode(const AnsiString& data);
  IXMLDOMNodePtr createComment(const AnsiString& data);
  IXMLDOMNodePtr createProcessingInstruction(const AnsiString& target, const AnsiString& data);

 protected:
  IXMLDOMDocument() = default;

 private:
  friend struct detail::XmlAccess;
  friend class CoDOMDocument;
  bool Parse(const std::string& utf8, const AnsiString& url);
  // A file's bytes: their byte-order mark or declared encoding, then Parse.
  bool ParseBytes(const std::string& bytes, const AnsiString& url);
  void Fail(Integer code, const AnsiString& reason, const std::string& utf8, std::size_t offset,
            const AnsiString& url);
  IXMLDOMParseErrorPtr parseError_ = std::make_shared<IXMLDOMParseError>();
};

// The creator of documents, as the platform names it.
class CoDOMDocument {
 public:
  static IXMLDOMDocumentPtr Create();
};

}  // namespace vcl
