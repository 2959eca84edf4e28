// The XML import of open mode 11 with the application server in process:
// the import text read whole (field lists, documents, rows; what is missing
// named), then the master-detail test window creating and saving one
// document per element and closing; empty text, head-only documents, an
// unknown field, a refused save, a system column and the add right.
#include <gtest/gtest.h>

#include "kernel/knlLog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// An import of documents; each document is given as its head attributes
// and its body rows (whole attribute lists, written as they stand).
AnsiString ImportText(const AnsiString& HeadFields, const AnsiString& BodyFields,
                      const std::vector<std::pair<AnsiString, std::vector<AnsiString>>>& Documents,
                      const AnsiString& Element = "document") {
  // The head attributes go to head/row and each body row to a line element under body. Nothing is
  // escaped, so the attribute text passed in must already be valid XML.
  AnsiString xml = "<?xml version=\"1.0\"?><import><dataimport headfields=\"" + HeadFields +
                   "\" bodyfields=\"" + BodyFields + "\">";
  for (const auto& [head, lines] : Documents) {
    xml += "<" + Element + "><head><row " + head + "/></head>";
    // A document without rows gets no body element at all, not an empty one. The tests of
    // head-only documents rely on this.
    if (!lines.empty()) {
      xml += "<body>";
      for (const AnsiString& line : lines) xml += "<line " + line + "/>";
      xml += "</body>";
    }
    xml += "</" + Element + ">";
  }
  return xml + "</dataimport></import>";
}

// --- Reading the text

TEST(ImportText, DocumentsRowsAndFieldListsInTheirOrder) {
  // The names in a field list are trimmed and empty ones dropped, so " TA001 | TA002||TA005 "
  // gives three names. The element name "单据" shows that a document's element may be called
  // anything; the reader keeps the name for its messages.
  const TImportData data =
      ReadImportData(ImportText(" TA001 | TA002||TA005 ", "TB004|TB008",
                                {{"TA001=\"EC01\" TA002=\"1\" TA005=\"甲\"", {"TB004=\"P1\" TB008=\"2\""}},
                                 {"TA005=\"\" TA002=\"2\" TA001=\"EC02\"", {}}},
                                "单据"));
  EXPECT_EQ(data.HeadFields, (std::vector<AnsiString>{"TA001", "TA002", "TA005"}));
  EXPECT_EQ(data.BodyFields, (std::vector<AnsiString>{"TB004", "TB008"}));
  ASSERT_EQ(data.Documents.size(), 2u);
  EXPECT_EQ(data.Documents[0].Element, "单据");
  EXPECT_EQ(data.Documents[0].Head, (std::vector<AnsiString>{"EC01", "1", "甲"}));
  ASSERT_EQ(data.Documents[0].Lines.size(), 1u);
  EXPECT_EQ(data.Documents[0].Lines[0], (std::vector<AnsiString>{"P1", "2"}));
  // Values follow the field list, not the attributes' order; an empty one stays.
  EXPECT_EQ(data.Documents[1].Head, (std::vector<AnsiString>{"EC02", "2", ""}));
  EXPECT_TRUE(data.Documents[1].Lines.empty());
}

TEST(ImportText, WhatIsMissingOrRefusedIsNamed) {
  const struct {
    const char* Text;
    const char* Named;  // in the error's message
  } cases[] = {
      {"<root/>", "'dataimport'"},
      {"<dataimport headfields=\"TA001\"><d><head/></d></dataimport>", "document 1 (d) lacks 'head/row'"},
      {"<dataimport headfields=\"TA001\"><d><row TA001=\"x\"/></d></dataimport>", "'head/row'"},
      {"<dataimport headfields=\"TA001|TA002\"><d><head><row TA001=\"x\"/></head></d></dataimport>",
       "document 1 (d) head/row lacks the attribute 'TA002'"},
      {"<dataimport headfields=\"TA001\" bodyfields=\"TB004\"><a><head><row TA001=\"x\"/></head></a>"
       "<b><head><row TA001=\"y\"/></head><body><l TB004=\"1\"/><l tb004=\"2\"/></body></b></dataimport>",
       "document 2 (b) body line 2 lacks the attribute 'TB004'"},
      {"<dataimport headfields=\"TA001|creator\"><d><head><row TA001=\"x\" creator=\"me\"/></head></d>"
       "</dataimport>",
       "system column 'creator' in \"headfields\""},
      {"<dataimport headfields=\"TA001\" bodyfields=\"TB004|FLAG\"></dataimport>",
       "system column 'FLAG' in \"bodyfields\""},
      {"<dataimport headfields=\"TA001\"><d><head><row TA001=\"x\"></head></d></dataimport>", "Malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      ReadImportData(c.Text);
      // ADD_FAILURE only records the failure and throws nothing, so the catch below cannot swallow
      // it.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message.find(c.Named), AnsiString::npos) << e.Message;
    }
  }
}

TEST(ImportText, AnEmptyListAndNoBodyGiveHeadOnlyDocuments) {
  // The dataimport element is found below another root element here, and the XML comment between
  // the two documents is not taken for a third.
  const TImportData data = ReadImportData(
      "<x><dataimport headfields=\"TA001\" bodyfields=\"\"><d><head><row TA001=\"a\"/></head></d>"
      "<!-- a comment --><e><head><row TA001=\"b\"/></head></e></dataimport></x>");
  EXPECT_TRUE(data.BodyFields.empty());
  ASSERT_EQ(data.Documents.size(), 2u);
  for (const auto& d : data.Documents) EXPECT_TRUE(d.Lines.empty());
  EXPECT_EQ(data.Documents[1].Head, std::vector<AnsiString>{"b"});
}

// --- The window

struct TImportWindowDeleter {
  // A form already in destruction must not be freed a second time.
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TImportWindowPtr = std::unique_ptr<TfrmDoubleTest, TImportWindowDeleter>;

class ImportWindowTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  // This refers into world, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  TScriptedModalDriver& driver = world.env.driver;

  void SetUp() override {
    SetResourceFolder(FORMS_RESOURCES_DIR);
    // Each text becomes its own code followed by the message's argument, such as "E000008 ...".
    // Count finds a message by searching for that code.
    for (const char* m : {"E000003", "E000007", "E000008", "E000009", "E000032", "W100079"})
      world.env.host->Messages[m] = AnsiString(m) + " %s";
  }
  TImportWindowPtr Open(Word permissions = pmAllPermissions) {
    TImportWindowPtr w(static_cast<TfrmDoubleTest*>(CreateForm(TfrmDoubleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    // The rights and the open mode are set after Initialize and before the window is shown, so
    // they are in force when Import shows it.
    w->Permissions = permissions;
    w->OpenMode = 11;
    return w;
  }
  // Shows the window with the import as its host condition.
  void Import(TfrmDoubleTest& w, const AnsiString& text) {
    // The import runs while the window is being shown, so its text must be in place before Show.
    // An import error therefore comes out of this call, which is why some tests wrap Import in a
    // try block.
    w.HostCondition = text;
    w.Show();
  }
  int Count(const char* code) const {
    int n = 0;
    for (const auto& r : driver.Records)
      if (r.IsMessage && r.Text.find(code) != AnsiString::npos) ++n;
    return n;
  }
  std::vector<AnsiString> MessageTexts() const {
    std::vector<AnsiString> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r.Text);
    return out;
  }
  AnsiString Scalar(const std::string& sql) { return world.env.Scalar(sql); }
  // Only numbers beginning with 2099 are listed, which keeps the imported documents apart from
  // stored ones such as 20240105001. The subquery sorts them, so the text reads number:reason in
  // number order, for example "20990301001:第一,20990301002:第二".
  AnsiString Heads(const char* type) {
    return Scalar(
        std::string("SELECT GROUP_CONCAT(TA002 || ':' || TA005, ',') FROM (SELECT * FROM BOMTA WHERE "
                    "TA001='") +
        type + "' AND TA002 LIKE '2099%' ORDER BY TA002)");
  }
  // TB003 is not given by the imports in this file, so the line numbers seen here, "0001" and
  // upwards, are assigned while the lines are added.
  AnsiString Lines(const char* type, const char* number) {
    return Scalar(
        std::string("SELECT GROUP_CONCAT(TB003 || ':' || TB004, ',') FROM (SELECT * FROM BOMTB WHERE "
                    "TB001='") +
        type + "' AND TB002='" + number + "' ORDER BY TB003)");
  }
  // The text reads saved/failed, so "1/1" means one document stored and one refused. "none" means
  // that the window never set a result array, which differs from "0/0".
  static AnsiString Result(const TfrmDoubleTest& w) {
    if (!w.ResultValue.IsArray()) return "none";
    return IntToStr(w.ResultValue.GetElement({0}).AsInteger()) + "/" +
           IntToStr(w.ResultValue.GetElement({1}).AsInteger());
  }
  // Number and reason vary while type and date are fixed. A test may append further attributes to
  // the returned text.
  static AnsiString Head(const char* number, const char* reason) {
    return AnsiString("TA001=\"EC01\" TA002=\"") + number + "\" TA003=\"20990301\" TA005=\"" + reason + "\"";
  }
  static AnsiString Line(const char* item) { return AnsiString("TB004=\"") + item + "\""; }
};

TEST_F(ImportWindowTest, TwoDocumentsOfThreeLinesAreSavedAndTheWindowCloses) {
  TImportWindowPtr w = Open();
  // Switched on beforehand so that the check after the import shows it is turned off.
  w->IsKeepOnAdd = true;
  Import(*w, ImportText("TA001|TA002|TA003|TA005", "TB004",
                        {{Head("20990301001", "第一"), {Line("P01"), Line("P02"), Line("P03")}},
                         {Head("20990301002", "第二"), {Line("Q01"), Line("Q02"), Line("Q03")}}}));
  EXPECT_EQ(Heads("EC01"), "20990301001:第一,20990301002:第二");
  EXPECT_EQ(Lines("EC01", "20990301001"), "0001:P01,0002:P02,0003:P03");
  EXPECT_EQ(Lines("EC01", "20990301002"), "0001:Q01,0002:Q02,0003:Q03");
  EXPECT_FALSE(w->IsKeepOnAdd);
  EXPECT_TRUE(w->CloseAfterShow);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(Result(*w), "2/0");
  EXPECT_EQ(Count("E000008"), 0);
  // The log's name is built from its kind and the current time, so it has to be asked for after
  // the import has written it.
  const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), ImportLogName, "D", Now()));
  EXPECT_NE(log.find("2 saved, 0 failed"), AnsiString::npos) << log;
}

TEST_F(ImportWindowTest, AnEmptyTextImportsNothingAndTheWindowStays) {
  // Text made only of spaces and line breaks counts as empty. Unlike a refused import, it leaves
  // the window open and sets no result.
  for (const char* text : {"", "  \r\n "}) {
    SCOPED_TRACE(text);
    TImportWindowPtr w = Open();
    Import(*w, text);
    EXPECT_TRUE(w->Visible());
    EXPECT_FALSE(w->CloseAfterShow);
    EXPECT_EQ(Result(*w), "none");
    EXPECT_EQ(w->EditState(), esBrowse);
  }
  // 20 is the number of change orders in the seeded data and has to follow any change to that
  // data.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA"), "20");
}

TEST_F(ImportWindowTest, AnEmptyBodyListWithoutBodiesGivesHeadOnlyDocuments) {
  TImportWindowPtr w = Open();
  // The answers are queued first because the questions come up inside Show, one for each document
  // without lines.
  driver.AnswerWith(mrOk);
  driver.AnswerWith(mrOk);
  Import(*w, ImportText("TA001|TA002|TA003|TA005", "",
                        {{Head("20990302001", "甲"), {}}, {Head("20990302002", "乙"), {}}}));
  EXPECT_EQ(Heads("EC01"), "20990302001:甲,20990302002:乙") << ::testing::PrintToString(MessageTexts());
  // The window's rule for a document without lines asked, and was answered yes, each time.
  EXPECT_EQ(Count("W100079"), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB001='EC01' AND TB002 LIKE '2099%'"), "0");
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(Result(*w), "2/0");
}

// An unknown field stops the import where it is met: the document before
// it stays saved, the one being written is dropped, the window closes.
TEST_F(ImportWindowTest, AnUnknownFieldStopsTheImportAndKeepsWhatWasSaved) {
  TImportWindowPtr w = Open();
  driver.AnswerWith(mrOk);  // the head-only first document
  try {
    // ZZ999 is in the body list from the start, but the first document has no lines and so is
    // saved before the field is needed. The second document meets it at its first line and raises
    // the error, and the third is never reached. That gives "1/0": the document broken off is not
    // counted as failed.
    Import(*w, ImportText("TA001|TA002|TA003|TA005", "TB004|ZZ999",
                          {{Head("20990303001", "甲"), {}},
                           {Head("20990303002", "乙"), {"TB004=\"P01\" ZZ999=\"1\""}},
                           {Head("20990303003", "丙"), {}}}));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find("ZZ999"), AnsiString::npos) << e.Message;
  }
  EXPECT_EQ(Heads("EC01"), "20990303001:甲");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB001='EC01' AND TB002 LIKE '2099%'"), "0");
  EXPECT_FALSE(w->Visible());
  // Back in browse state, the window holds no half-entered document that could still be saved.
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_EQ(Result(*w), "1/0");
  const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), ImportLogName, "D", Now()));
  EXPECT_NE(log.find("1 saved, 0 failed; stopped"), AnsiString::npos) << log;
}

// The first document takes the key of a stored change order: its save is
// refused once with E 000008, it is dropped, and the next one is saved on
// its own.
TEST_F(ImportWindowTest, ARefusedSaveIsToldOnceAndTheNextDocumentIsSaved) {
  // The refusal depends on this order already being stored. Without it the first document would
  // simply be saved, so the test stops here.
  ASSERT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='20240105001'"), "1");
  const AnsiString before = Scalar("SELECT TA005 FROM BOMTA WHERE TA001='EC01' AND TA002='20240105001'");
  TImportWindowPtr w = Open();
  Import(*w, ImportText(
                 "TA001|TA002|TA003|TA005", "TB004",
                 {{"TA001=\"EC01\" TA002=\"20240105001\" TA003=\"20240105\" TA005=\"重复\"", {Line("P01")}},
                  {Head("20990304001", "新的"), {Line("P02"), Line("P03")}}}));
  EXPECT_EQ(Count("E000008"), 1);
  // The stored reason must not have become "重复": the refused document neither replaced nor altered
  // the row that holds its key.
  EXPECT_EQ(Scalar("SELECT TA005 FROM BOMTA WHERE TA001='EC01' AND TA002='20240105001'"), before);
  EXPECT_EQ(Heads("EC01"), "20990304001:新的");
  EXPECT_EQ(Lines("EC01", "20990304001"), "0001:P02,0002:P03");
  EXPECT_FALSE(w->Visible());
  // A refused save is counted as failed and the import goes on, whereas an unknown field ends it
  // with an exception.
  EXPECT_EQ(Result(*w), "1/1");
}

TEST_F(ImportWindowTest, ASystemColumnOrAMissingAttributeImportsNothing) {
  // The second text begins with a complete document and has its error only in the next one.
  // Nothing may be stored all the same, because the whole text is read and checked before the
  // first document is created.
  const struct {
    AnsiString Text;
    const char* Named;
  } cases[] = {
      {ImportText("TA001|TA002|TA003|CREATOR", "",
                  {{Head("20990305001", "x") + " CREATOR=\"intruder\"", {}}}),
       "CREATOR"},
      {ImportText("TA001|TA002|TA003|TA005", "TB004",
                  {{Head("20990305001", "x"), {}}, {Head("20990305002", "y"), {"TB005=\"1\""}}}),
       "TB004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Named);
    TImportWindowPtr w = Open();
    try {
      Import(*w, c.Text);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message.find(c.Named), AnsiString::npos) << e.Message;
    }
    EXPECT_FALSE(w->Visible());
    // The result is set even though nothing was tried, so a host can tell this from "none", the
    // result of an empty text.
    EXPECT_EQ(Result(*w), "0/0");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002 LIKE '2099%'"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE CREATOR='intruder'"), "0");
}

TEST_F(ImportWindowTest, WithoutTheAddRightNothingIsImported) {
  // The complement is computed as an int, so the value is cast back to Word. All rights except
  // adding remain.
  TImportWindowPtr w = Open(Word(pmAllPermissions & ~pmAdd));
  Import(*w, ImportText("TA001|TA002|TA003|TA005", "", {{Head("20990306001", "x"), {}}}));
  // The missing right is told by a message, not an exception, so no try block is needed here. The
  // window still closes, with the result "0/0".
  EXPECT_EQ(Count("E000032"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002 LIKE '2099%'"), "0");
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(Result(*w), "0/0");
}

}  // namespace
}  // namespace dizo::test
