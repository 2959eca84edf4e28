#include "platform/automation/XMLDOM.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/xml/";

class XmlDomTest : public testing::Test {
 protected:
  void SetUp() override {
    savedAcp_ = GetACP();
    dir_ = fs::temp_directory_path() / ("xmldom_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetACP(savedAcp_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A save of doc to out either writes what loads again or is refused with
  // the reader's reason, writing nothing.
  static void ExpectSavedLoadsAgainOrRefused(const IXMLDOMDocumentPtr& doc, const fs::path& out) {
    try {
      doc->save(out.string());
      IXMLDOMDocumentPtr back = CoDOMDocument::Create();
      EXPECT_TRUE(back->load(out.string())) << back->parseError()->reason();
    } catch (const EOleException& e) {
      EXPECT_NE(e.Message.find("reads again"), std::string::npos) << e.Message;
      EXPECT_FALSE(fs::exists(out)) << "a refused save writes nothing";
    }
  }
  IXMLDOMDocumentPtr Load(const std::string& xml) {
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    EXPECT_TRUE(doc->loadXML(xml)) << doc->parseError()->reason();
    return doc;
  }
  UINT savedAcp_ = 936;
  fs::path dir_;
};

}  // namespace

TEST_F(XmlDomTest, EncodingsRoundTripThroughTheDom) {
  struct Case {
    const char* file;
    UINT acp;
    std::u16string text;  // the Name attribute and the Item text
    bool inCodePage;      // whether the code page holds every character
  };
  const Case cases[] = {
      {"gb2312.xml", 936, u"订单编号", true},
      {"gbk.xml", 936, u"訂单镕", true},
      // A character outside the code page reaches the program as the
      // platform's conversion gives it, and the document keeps it: save
      // writes it back unchanged.
      {"gb18030.xml", 936, u"订单\U00020000", false},
      {"big5.xml", 950, u"訂單編號", true},
      {"utf8.xml", 936, u"订单訂單", true},
      {"utf8.xml", 950, u"订单訂單", false},
      {"nodecl.xml", 936, u"订单訂單", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetACP(c.acp);
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    ASSERT_TRUE(doc->load(kData + c.file)) << doc->parseError()->reason();
    EXPECT_EQ(doc->parseError()->errorCode(), 0);
    IXMLDOMNodePtr root = doc->documentElement();
    ASSERT_NE(root, nullptr);
    const AnsiString ansi = WideToAnsi(c.text);
    if (c.inCodePage) {
      EXPECT_EQ(AnsiToWide(ansi), c.text);
    }
    EXPECT_EQ(root->getAttribute("Name").AsString(), ansi);
    EXPECT_EQ(root->selectSingleNode("Item")->text(), ansi);
    EXPECT_EQ(root->text(), ansi);

    fs::path out = dir_ / c.file;
    doc->save(out.string());
    EXPECT_EQ(ReadFileBytes(out.string()), ReadFileBytes(kData + c.file));

    // A text the program sets is written in the declared encoding.
    root->selectSingleNode("Item")->setText(root->getAttribute("Name").AsString());
    doc->save(out.string());
    IXMLDOMDocumentPtr again = CoDOMDocument::Create();
    ASSERT_TRUE(again->load(out.string())) << again->parseError()->reason();
    EXPECT_EQ(again->documentElement()->selectSingleNode("Item")->text(), ansi);
  }
}

TEST_F(XmlDomTest, ByteOrderMarkAndCharacterReferences) {
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->load(kData + "bom.xml"));
  EXPECT_EQ(doc->documentElement()->text(), "订单");

  // A character the declared encoding cannot hold is saved as a reference.
  SetACP(936);
  doc = Load("<?xml version=\"1.0\" encoding=\"GB2312\"?><a/>");
  doc->documentElement()->setText("x");
  IXMLDOMDocumentPtr other = CoDOMDocument::Create();
  ASSERT_TRUE(other->load(kData + "gb18030.xml"));
  IXMLDOMNodePtr item =
      doc->documentElement()->appendChild(other->documentElement()->selectSingleNode("Item"));
  EXPECT_EQ(item->parentNode(), doc->documentElement());
  EXPECT_EQ(other->documentElement()->childNodes()->length(), 0);  // moved, not copied
  fs::path out = dir_ / "refs.xml";
  doc->save(out.string());
  AnsiString bytes = ReadFileBytes(out.string());
  EXPECT_NE(bytes.find("&#x20000;"), std::string::npos) << bytes;  // not in GB2312
  IXMLDOMDocumentPtr again = CoDOMDocument::Create();
  ASSERT_TRUE(again->load(out.string()));
  fs::path back = dir_ / "back.xml";
  again->save(back.string());
  EXPECT_EQ(ReadFileBytes(back.string()), bytes);
  EXPECT_EQ(again->documentElement()->selectSingleNode("Item")->text(),
            other->documentElement()->getAttribute("Name").AsString());
}

TEST_F(XmlDomTest, BadFilesSetParseError) {
  struct Case {
    std::string file;
    const char* reason;
    Integer line;
  };
  const Case cases[] = {
      {kData + "wrong_utf8.xml", "An invalid character was found in text content.", 2},
      {kData + "unknown_enc.xml", "System does not support the specified encoding.", 1},
      {kData + "doctype.xml", "DTD is prohibited.", 2},
      {kData + "no_such_file.xml", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    EXPECT_FALSE(doc->load(c.file));
    EXPECT_NE(doc->parseError()->errorCode(), 0);
    EXPECT_EQ(doc->parseError()->url(), c.file);
    if (c.reason) {
      EXPECT_EQ(doc->parseError()->reason(), c.reason);
      EXPECT_EQ(doc->parseError()->line(), c.line);
    } else {
      EXPECT_NE(doc->parseError()->reason().find("no_such_file.xml"), std::string::npos);
    }
    EXPECT_EQ(doc->documentElement(), nullptr);
    EXPECT_FALSE(doc->hasChildNodes());
  }
  // The entity of the refused DTD is never expanded, from text either.
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  EXPECT_FALSE(doc->loadXML(ReadFileBytes(kData + "doctype.xml")));
  EXPECT_EQ(doc->parseError()->reason(), "DTD is prohibited.");
}

TEST_F(XmlDomTest, MalformedTextNeverThrows) {
  const std::string full =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><r a=\"1\"><b>x&amp;y</b><!--c--><c d='2'/></r>";
  ASSERT_TRUE(CoDOMDocument::Create()->loadXML(full));
  // Every truncation is malformed; a good load afterwards still works.
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(doc->loadXML(full.substr(0, n)));
    EXPECT_NE(doc->parseError()->errorCode(), 0);
    EXPECT_FALSE(doc->parseError()->reason().empty());
    EXPECT_EQ(doc->documentElement(), nullptr);
  }
  const char* bad[] = {"<a></b>",       "<a><b></a>",       "<a/><b/>", "text only",
                       "<a b=\"1></a>", "<a>&unknown;</a>", ""};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(doc->loadXML(AnsiString(text)));
    EXPECT_NE(doc->parseError()->errorCode(), 0);
  }
  // The line and column of the fault.
  EXPECT_FALSE(doc->loadXML(AnsiString("<a>\r\n  <b>\r\n  </c>\r\n</a>")));
  EXPECT_EQ(doc->parseError()->line(), 3);
  EXPECT_TRUE(doc->loadXML(full));
  EXPECT_EQ(doc->parseError()->errorCode(), 0);
  EXPECT_EQ(doc->documentElement()->selectSingleNode("b")->text(), "x&y");
  // Entity-like text in CDATA, comments and instructions is no reference.
  EXPECT_TRUE(doc->loadXML(AnsiString("<a t=\"&#65;&lt;\"><![CDATA[&x;]]><!-- &y; --><?p &z;?></a>")));
  EXPECT_EQ(doc->documentElement()->text(), "&x;");
  EXPECT_EQ(doc->documentElement()->getAttribute("t").AsString(), "A<");
}

TEST_F(XmlDomTest, DeepNesting) {
  const int depth = 200000;
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<n>";
  xml += "leaf";
  for (int i = 0; i < depth; ++i) xml += "</n>";
  IXMLDOMDocumentPtr doc = Load(xml);
  EXPECT_EQ(doc->documentElement()->text(), "leaf");
  EXPECT_EQ(doc->selectNodes("//n")->length(), depth);
  EXPECT_EQ(doc->xml(), xml);
  // A node deep inside survives the removal of its ancestors.
  IXMLDOMNodePtr deep = doc->selectSingleNode("//n[not(n)]");
  ASSERT_NE(deep, nullptr);
  IXMLDOMNodePtr top = doc->removeChild(doc->documentElement());
  EXPECT_EQ(deep->text(), "leaf");
  EXPECT_EQ(top->selectNodes(".//n")->length(), depth - 1);
  // Truncated deep documents fail cleanly.
  EXPECT_FALSE(doc->loadXML(xml.substr(0, xml.size() / 2)));
  EXPECT_FALSE(doc->loadXML(xml.substr(0, xml.size() - 1)));
}

TEST_F(XmlDomTest, XPathForms) {
  SetACP(936);
  IXMLDOMDocumentPtr doc = Load(
      "<MT_User CompanyID=\"01\"><Components>"
      "<Component ID=\"edUDF01\"><Caption>A</Caption></Component>"
      "<Component ID=\"cboTB104G\"><Caption>B</Caption><Visible>N</Visible></Component>"
      "</Components><Msg00001 Msg=\"订单已保存\"/><Grid><Field ID=\"UDF1\"/></Grid></MT_User>");
  IXMLDOMNodePtr root = doc->documentElement();
  struct Case {
    IXMLDOMNodePtr context;
    const char* xpath;
    std::vector<AnsiString> texts;  // nodeName=text of each selected node
  };
  const Case cases[] = {
      {doc, "//Caption", {"Caption=A", "Caption=B"}},
      {doc, "//Msg00001/@Msg", {"Msg=订单已保存"}},
      {root, "Components/Component", {"Component=A", "Component=BN"}},
      {root, "Grid/*", {"Field="}},
      {root->selectSingleNode("Components"), "*[Caption='B']", {"Component=BN"}},
      {root, "Components/Component[@ID='edUDF01']/Caption", {"Caption=A"}},
      {root, "Components/*[Visible='N']/@ID", {"ID=cboTB104G"}},
      {root, "Nothing/Here", {}},
      {root, "//Field/@ID | //Component/@ID", {"ID=edUDF01", "ID=cboTB104G", "ID=UDF1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xpath);
    IXMLDOMNodeListPtr list = c.context->selectNodes(c.xpath);
    std::vector<AnsiString> got;
    for (int i = 0; i < list->length(); ++i)
      got.push_back(list->item(i)->nodeName() + "=" + list->item(i)->text());
    EXPECT_EQ(got, c.texts);
    IXMLDOMNodePtr single = c.context->selectSingleNode(c.xpath);
    if (c.texts.empty())
      EXPECT_EQ(single, nullptr);
    else
      EXPECT_EQ(single, list->item(0));  // the same node object
  }
  EXPECT_EQ(doc->selectSingleNode("//Msg00001/@Msg")->nodeType(), NODE_ATTRIBUTE);
  for (const char* bad : {"//", "a[", "count(//a)", "@@x"}) {
    try {
      doc->selectNodes(bad);
      ADD_FAILURE() << bad;
    } catch (const EOleException& e) {
      EXPECT_NE(e.Message.find(bad), std::string::npos) << e.Message;
    }
  }
}

TEST_F(XmlDomTest, BuildingAndChangingATree) {
  SetACP(936);
  IXMLDOMDocumentPtr doc =
      Load("<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- 设置 --><MT_User ProgID=\"\"/>");
  IXMLDOMNodePtr root = doc->documentElement();
  EXPECT_EQ(doc->nodeType(), NODE_DOCUMENT);
  EXPECT_EQ(doc->firstChild()->nodeName(), "xml");
  EXPECT_EQ(doc->firstChild()->nodeValue().AsString(), "version=\"1.0\" encoding=\"GB2312\"");
  EXPECT_EQ(doc->firstChild()->nextSibling()->nodeType(), NODE_COMMENT);
  EXPECT_EQ(doc->firstChild()->nextSibling()->nodeValue().AsString(), " 设置 ");
  EXPECT_EQ(root->parentNode(), doc);
  EXPECT_TRUE(root->nodeValue().IsNull());

  IXMLDOMNodePtr comps = root->appendChild(doc->createElement("Components"));
  IXMLDOMNodePtr c1 = doc->createElement("Component");
  EXPECT_EQ(c1->parentNode(), nullptr);
  c1->setAttribute("ID", "pnlHead");
  comps->appendChild(c1);
  IXMLDOMNodePtr c0 = comps->insertBefore(doc->createElement("Component"), c1);
  c0->setAttribute("ID", 7);
  IXMLDOMNodePtr parent = doc->createElement("Parent");
  parent->setText("单头");
  c1->appendChild(parent);

  EXPECT_EQ(comps->childNodes()->length(), 2);
  EXPECT_EQ(comps->firstChild(), c0);
  EXPECT_EQ(c0->nextSibling(), c1);
  EXPECT_EQ(c1->parentNode(), comps);
  EXPECT_EQ(c0->getAttribute("ID").AsString(), "7");
  EXPECT_TRUE(c0->getAttribute("Missing").IsNull());
  EXPECT_EQ(doc->selectSingleNode("//Component[@ID='pnlHead']/Parent")->text(), "单头");

  // Attributes: the map is live, and attribute nodes move between elements.
  IXMLDOMNamedNodeMapPtr attrs = c1->attributes();
  IXMLDOMNodePtr tag = doc->createAttribute("Tag");
  tag->setText("t");
  attrs->setNamedItem(tag);
  ASSERT_EQ(attrs->length(), 2);
  EXPECT_EQ(attrs->item(0)->nodeName(), "ID");
  EXPECT_EQ(attrs->item(1), tag);
  EXPECT_EQ(attrs->getNamedItem("Tag")->nodeValue().AsString(), "t");
  EXPECT_EQ(attrs->item(2), nullptr);
  tag->setNodeValue("u");
  EXPECT_EQ(c1->getAttribute("Tag").AsString(), "u");
  c1->removeAttribute("Tag");
  EXPECT_EQ(attrs->length(), 1);
  EXPECT_EQ(tag->text(), "u");  // the removed attribute lives on
  EXPECT_EQ(parent->attributes()->length(), 0);
  EXPECT_EQ(parent->firstChild()->attributes(), nullptr);

  // A removed node keeps its subtree and can be put back elsewhere.
  IXMLDOMNodePtr removed = comps->removeChild(c1);
  EXPECT_EQ(removed, c1);
  EXPECT_EQ(c1->parentNode(), nullptr);
  EXPECT_EQ(comps->childNodes()->length(), 1);
  EXPECT_EQ(parent->parentNode(), c1);
  EXPECT_EQ(parent->text(), "单头");
  root->appendChild(c1);
  EXPECT_EQ(root->lastChild(), c1);
  EXPECT_EQ(doc->selectNodes("//Component")->length(), 2);

  // Setting the text of an element replaces its children; held ones survive.
  root->setText("plain");
  EXPECT_EQ(root->childNodes()->length(), 1);
  EXPECT_EQ(root->firstChild()->nodeType(), NODE_TEXT);
  EXPECT_EQ(parent->text(), "单头");
  EXPECT_EQ(
      doc->xml(),
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<!-- 设置 -->\r\n<MT_User ProgID=\"\">plain</MT_User>");

  // A node of a document that has loaded something else lives on by itself.
  IXMLDOMNodePtr old = root;
  ASSERT_TRUE(doc->loadXML(AnsiString("<New/>")));
  EXPECT_EQ(old->text(), "plain");
  EXPECT_EQ(old->parentNode(), nullptr);
  EXPECT_EQ(doc->documentElement()->nodeName(), "New");
}

TEST_F(XmlDomTest, InvalidOperationsRaise) {
  IXMLDOMDocumentPtr doc = Load("<a><b>t</b></a>");
  IXMLDOMNodePtr a = doc->documentElement();
  IXMLDOMNodePtr b = a->firstChild();
  IXMLDOMNodePtr text = b->firstChild();
  struct Case {
    std::function<void()> op;
    const char* message;
  };
  const Case cases[] = {
      {[&] { doc->appendChild(doc->createElement("second")); },
       "Only one top level element is allowed in an XML document."},
      {[&] { b->appendChild(a); }, "Inserting a node or its ancestor under itself is not allowed."},
      {[&] { b->appendChild(b); }, "Inserting a node or its ancestor under itself is not allowed."},
      {[&] { text->appendChild(doc->createElement("x")); },
       "This operation can not be performed with a Node of type TEXT."},
      {[&] { a->appendChild(doc->createAttribute("x")); },
       "This operation can not be performed with a Node of type ATTRIBUTE."},
      {[&] { a->removeChild(text); }, "The parameter node is not a child of this node."},
      {[&] { a->insertBefore(doc->createElement("x"), text); },
       "The parameter node is not a child of this node."},
      {[&] { text->getAttribute("x"); }, "This operation can not be performed with a Node of type TEXT."},
      {[&] { a->setNodeValue("x"); }, "This operation can not be performed with a Node of type ELEMENT."},
      {[&] { a->appendChild(nullptr); }, "Invalid argument: no node to insert."},
  };
  for (const Case& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << c.message;
    } catch (const EOleException& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_EQ(doc->xml(), "<a><b>t</b></a>");  // nothing changed
  // Saving to a folder that cannot hold the file names it.
  try {
    doc->save("/proc/no/such/dir/x.xml");
    ADD_FAILURE() << "saved";
  } catch (const EOleException& e) {
    EXPECT_NE(e.Message.find("/proc/no/such/dir/x.xml"), std::string::npos) << e.Message;
  }
}

// Only the declaration's own pseudo-attribute "encoding" sets how a file is
// read: neither an instruction whose name starts with "xml" nor a name of
// the declaration that ends in "encoding" does. Such a UTF-8 file reads as
// UTF-8, and what is saved of it reads back the same.
TEST_F(XmlDomTest, OnlyTheDeclarationsEncodingSetsHowAFileIsRead) {
  SetACP(936);
  const AnsiString order = WideToAnsi(u"订单");
  for (const char* prolog : {"<?xmlstyle encoding=\"GB18030\"?>", "<?xml versionxencoding=\"GB2312\"?>"}) {
    SCOPED_TRACE(prolog);
    const fs::path in = dir_ / "prolog.xml";
    std::ofstream(in, std::ios::binary)
        << prolog << "<a>" << reinterpret_cast<const char*>(u8"订单") << "</a>";
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
    EXPECT_EQ(doc->documentElement()->text(), order);
    const fs::path out = dir_ / "prolog-saved.xml";
    doc->save(out.string());
    IXMLDOMDocumentPtr again = CoDOMDocument::Create();
    ASSERT_TRUE(again->load(out.string())) << again->parseError()->reason();
    EXPECT_EQ(again->documentElement()->text(), order);
  }
}

// A document with a second declaration is saved in the encoding of the one it
// starts with, which is the one that is read: an encoding the system lacks
// raises, instead of a file that cannot be read again.
TEST_F(XmlDomTest, SavedInTheEncodingOfTheFirstDeclaration) {
  const fs::path in = dir_ / "two.xml";
  std::ofstream(in, std::ios::binary)
      << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"NOSUCH\"?>\r<?xml x=\"1\"?><Doc/>";
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  EXPECT_THROW(doc->save((dir_ / "two-saved.xml").string()), EOleException);
}

// A name the document's encoding cannot hold is refused on saving: written
// as a character reference it would make the file unreadable.
TEST_F(XmlDomTest, ANameTheEncodingLacksIsNotSaved) {
  const fs::path in = dir_ / "name.xml";
  std::ofstream(in, std::ios::binary) << "\xEF\xBB\xBFml<?xml vr\xD2\x8E" "1=\"odi\" encoding=\"GBK\"?>\rng \n<DoR/>";
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  const fs::path out = dir_ / "name-saved.xml";
  EXPECT_THROW(doc->save(out.string()), EOleException);
  EXPECT_FALSE(fs::exists(out));
  // A name the encoding would drop without an error (a byte-order mark as
  // the name, read from a UTF-8 file, saved under a GB2312 declaration).
  std::ofstream(in, std::ios::binary)
      << "\xEF\xBB\xBFm<?xml version=\"1.0\" encoding=\"GB2312\"?>k<\xEF\xBB\xBF/>";
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  EXPECT_THROW(doc->save(out.string()), EOleException);
  // Text the encoding lacks still becomes a character reference.
  std::ofstream(in, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"GBK\"?><Doc a=\"\xD2\x8E\">\xD2\x8E</Doc>";
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  doc->save(out.string());
  IXMLDOMDocumentPtr back = CoDOMDocument::Create();
  EXPECT_TRUE(back->load(out.string())) << back->parseError()->reason();
}

// Whatever loads and is saved loads again (an input the fuzzing found: a
// declaration whose name runs into a byte-order mark, instructions and
// comments around the element).
TEST_F(XmlDomTest, ASavedDocumentLoadsAgain) {
  const fs::path in = dir_ / "found.xml";
  std::ofstream(in, std::ios::binary) << std::string("<\077xml vding=\042UTF\357\273\277JJJJJJE<\077x\077>\005JJ<\077x\077>\005JJJJ-8\042/>JJJj<\077x-l ve6\042\077>ips<\077x\077>\005JJ<\077er \177m<![Con=6\042\077>ps> JJJJJ<\077x\077>\005\357\273\277COD<!--J<-->\042D<!--,JBJ<-->\042 ek<Doc/>JJJJJJJSJJJJJjJJJJ<\077x\077>JJJJJJJ<\077x\077>\005J>JJ", 188);
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  // Written as pugixml prints it, this one would not parse again: the save
  // is refused with the reader's reason, and nothing is written.
  const fs::path out = dir_ / "found-saved.xml";
  ExpectSavedLoadsAgainOrRefused(doc, out);
  // A document that reads again is saved as before.
  ASSERT_TRUE(doc->loadXML(AnsiString("<?xml version=\"1.0\"?><Doc a=\"1\"/>")));
  doc->save(out.string());
  IXMLDOMDocumentPtr back = CoDOMDocument::Create();
  EXPECT_TRUE(back->load(out.string())) << back->parseError()->reason();
}

// A file starting with a byte-order mark is read in UTF-8 whatever its
// declaration says; saved without the mark, it is read by its declaration,
// whose first "encoding" here stands inside another value. The save checks
// the bytes it writes as a load reads them.
TEST_F(XmlDomTest, ASavedDocumentIsCheckedAsALoadReadsItsBytes) {
  const fs::path in = dir_ / "bom.xml";
  std::ofstream(in, std::ios::binary)
      << "\xEF\xBB\xBF<?xml er=\"5l encoding=\n\r\r\r\" encoding=\"GB2312\"?><?xml n=\"\" en=\"F-4\"?>S<os/>";
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->load(in.string())) << doc->parseError()->reason();
  const fs::path out = dir_ / "bom-saved.xml";
  ExpectSavedLoadsAgainOrRefused(doc, out);
  // The same declaration without the other value is saved in GB2312 and read again.
  ASSERT_TRUE(doc->loadXML(AnsiString("<?xml version=\"1.0\" encoding=\"GB2312\"?><os a=\"\xD6\xD0\"/>")));
  doc->save(out.string());
  IXMLDOMDocumentPtr back = CoDOMDocument::Create();
  ASSERT_TRUE(back->load(out.string())) << back->parseError()->reason();
  EXPECT_EQ(back->documentElement()->getAttribute("a"), Variant(AnsiString("\xD6\xD0")));
}

// "//name" and "//name/@attribute" are found through an index of the
// tree: what they find is what the full XPath finds, before and after every
// kind of change to the tree.
TEST_F(XmlDomTest, FindingByNameFollowsChangesToTheTree) {
  IXMLDOMDocumentPtr doc =
      Load("<Root><A/><B><A Msg=\"second\"/><C Msg=\"c\"/></B><A Msg=\"third\"/><a-b Msg=\"dash\"/></Root>");
  // The single node is the first of the full XPath's set, as the same object.
  auto same = [&](const IXMLDOMNodePtr& context, const char* xpath) {
    SCOPED_TRACE(xpath);
    IXMLDOMNodeListPtr all = context->selectNodes(xpath);
    IXMLDOMNodePtr single = context->selectSingleNode(xpath);
    EXPECT_EQ(single, all->item(0));
    return single == nullptr ? AnsiString("-") : single->nodeName() + "=" + single->text();
  };
  IXMLDOMNodePtr b = doc->selectSingleNode("//B");
  struct Case {
    const char* xpath;
    const char* found;
  };
  const Case before[] = {
      {"//A", "A="},       {"//A/@Msg", "Msg=second"}, {"//C/@Msg", "Msg=c"},
      {"//Missing", "-"},  {"//A/@None", "-"},         {"//a-b/@Msg", "Msg=dash"},
      {"//Root", "Root="}, {"//A/@Msg/..", "A="},      {"//_x", "-"},
  };
  for (const Case& c : before) {
    EXPECT_EQ(same(doc, c.xpath), c.found) << c.xpath;
    EXPECT_EQ(same(b, c.xpath), c.found) << c.xpath << " from an element";  // absolute from any node
  }

  // Removing the first A: the second is found.
  IXMLDOMNodePtr first = doc->selectSingleNode("//A");
  doc->documentElement()->removeChild(first);
  EXPECT_EQ(same(doc, "//A"), "A=");
  EXPECT_EQ(doc->selectSingleNode("//A")->getAttribute("Msg").AsString(), "second");
  // A new element before every other: found first.
  IXMLDOMNodePtr added = doc->createElement("A");
  added->setAttribute("Msg", "new");
  doc->documentElement()->insertBefore(added, b);
  EXPECT_EQ(same(doc, "//A/@Msg"), "Msg=new");
  // An attribute taken away and given: seen without a change of nodes.
  added->removeAttribute("Msg");
  EXPECT_EQ(same(doc, "//A/@Msg"), "Msg=second");
  added->setAttribute("Msg", "again");
  EXPECT_EQ(same(doc, "//A/@Msg"), "Msg=again");
  // Moved to the end of the document: the next one leads.
  doc->documentElement()->appendChild(added);
  EXPECT_EQ(same(doc, "//A/@Msg"), "Msg=second");
  // The text of B replaces its children: the A inside is gone from the tree.
  b->setText("text");
  EXPECT_EQ(same(doc, "//A/@Msg"), "Msg=third");
  EXPECT_EQ(same(doc, "//C"), "-");
  // A node moved in from another document is found in its new one and no
  // longer in its old one.
  IXMLDOMDocumentPtr other = Load("<Other><C Msg=\"moved\"/></Other>");
  IXMLDOMNodePtr c = other->selectSingleNode("//C");
  EXPECT_EQ(same(other, "//C/@Msg"), "Msg=moved");
  doc->documentElement()->appendChild(c);
  EXPECT_EQ(same(doc, "//C/@Msg"), "Msg=moved");
  EXPECT_EQ(same(other, "//C"), "-");
  // A free node looks in its own tree.
  IXMLDOMNodePtr free = doc->createElement("A");
  EXPECT_EQ(same(free, "//A"), "A=");
  EXPECT_EQ(free->selectSingleNode("//A"), free);
  // A document loaded again is looked up afresh.
  ASSERT_TRUE(doc->loadXML(AnsiString("<Root><C Msg=\"loaded\"/></Root>")));
  EXPECT_EQ(same(doc, "//C/@Msg"), "Msg=loaded");
  EXPECT_EQ(same(doc, "//A"), "-");
}

// ASCII text goes in and out unchanged in every process code page, and the
// text of other characters is converted as before.
TEST_F(XmlDomTest, AsciiAndOtherTextsInEachCodePage) {
  std::string ascii = "\t";
  for (char c = ' '; c < 0x7F; ++c)
    if (c != '"' && c != '&' && c != '<') ascii += c;
  for (UINT acp : {936u, 950u, 437u}) {
    SCOPED_TRACE(acp);
    SetACP(acp);
    IXMLDOMDocumentPtr doc = Load("<Root/>");
    IXMLDOMNodePtr root = doc->documentElement();
    root->setAttribute("a", ascii);
    EXPECT_EQ(root->getAttribute("a").AsString(), ascii);
    EXPECT_EQ(root->selectSingleNode("@a")->text(), ascii);
    EXPECT_EQ(root->nodeName(), "Root");
    // U+4E2D in the code page's own bytes.
    const AnsiString middle = acp == 936 ? "\xD6\xD0" : acp == 950 ? "\xA4\xA4" : "?";
    root->setAttribute("b", middle);
    EXPECT_EQ(root->getAttribute("b").AsString(), middle);
    ASSERT_TRUE(doc->loadXML(WideString(u"<R b=\"\u4E2D\"/>")));
    EXPECT_EQ(doc->documentElement()->getAttribute("b").AsString(), middle);
  }
}
