// The grid package's client dataset: the ControlType list by field name.
#include "platform/db/wwClientDataSet.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

using namespace vcl;

namespace {

// An entry is a field name, a kind and parameters, split at the first two semicolons. What follows
// the second stays whole, so TC011 answers with "Y;N" and TB005, which has no second one, with
// empty parameters.
TEST(wwClientDataSet, ControlTypeByFieldName) {
  TwwClientDataSet ds(nullptr);
  ds.ControlType()->Add("TC011;CheckBox;Y;N");
  ds.ControlType()->Add("TB004;CustomEdit;cboItem");
  ds.ControlType()->Add("TB005;Lookup");
  ds.ControlType()->Add("malformed line");

  struct Case {
    const char* field;
    bool found;
    const char* kind;
    const char* params;
  } cases[] = {
      {"TC011", true, "CheckBox", "Y;N"},
      {"tc011", true, "CheckBox", "Y;N"},
      {"TB004", true, "CustomEdit", "cboItem"},
      {"TB005", true, "Lookup", ""},
      {"TB006", false, "", ""},
      {"malformed line", false, "", ""},
  };
  for (const Case& c : cases) {
    AnsiString kind, params;
    EXPECT_EQ(ds.FindControlType(c.field, kind, params), c.found) << c.field;
    // For a field that is not found only the return value counts here; the next test covers the
    // two outputs.
    if (c.found) {
      EXPECT_EQ(kind, c.kind) << c.field;
      EXPECT_EQ(params, c.params) << c.field;
    }
  }
}

// The answers follow every change of the list, also one made while its
// updates are held back: each is compared with the list's lines read as
// they are now.
TEST(wwClientDataSet, ControlTypeAnswersFollowEveryChangeOfTheList) {
  TwwClientDataSet ds(nullptr);
  TStrings* list = ds.ControlType();
  // The yardstick scans the list afresh on each call, and the first matching line wins. Name and
  // kind are trimmed, parameters are not: " TC012 ; CheckBox ;1;0" gives "CheckBox" and "1;0".
  // Without a match both outputs keep what the caller put in.
  auto expected = [list](const AnsiString& field, AnsiString& kind, AnsiString& params) {
    for (int i = 0; i < list->Count(); ++i) {
      const AnsiString line = list->Strings(i);
      const auto first = line.find(';');
      if (first == AnsiString::npos || !SameText(Trim(line.substr(0, first)), field)) continue;
      const auto second = line.find(';', first + 1);
      // For "TC011;CheckBox;Y;N" first is 5 and second is 14, which makes the kind 14 - 5 - 1 = 8
      // characters long.
      kind = Trim(line.substr(first + 1, second == AnsiString::npos ? AnsiString::npos : second - first - 1));
      params = second == AnsiString::npos ? AnsiString() : line.substr(second + 1);
      return true;
    }
    return false;
  };
  TStringList other;
  other.Add("TC011;Lookup;x");
  other.Add(" TC012 ; CheckBox ;1;0");
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on one another, as they change the same list. After "added before" two lines
  // name TC011 and the answer must move to the inserted one, CustomEdit; after "replaced" it is
  // CheckBox again.
  const Step steps[] = {
      {"added", [&] { list->Add("TC011;CheckBox;Y;N"); }},
      {"added before", [&] { list->Insert(0, "tc011 ; CustomEdit ;cbo"); }},
      {"replaced", [&] { list->SetStrings(0, "TC013;CheckBox"); }},
      {"deleted", [&] { list->Delete(0); }},
      {"exchanged", [&] { list->Add("TC011;Lookup"), list->Exchange(0, 1); }},
      {"assigned", [&] { list->Assign(&other); }},
      {"text set", [&] { list->SetText("TC012;Lookup;a;b\nno separator\nTC011;;"); }},
      {"while held back", [&] {
         list->BeginUpdate();
         list->SetStrings(0, "TC011;CheckBox;N;Y");
         AnsiString kind, params;
         // Before this step TC011 was answered by the line "TC011;;", so an answer refreshed only
         // at EndUpdate would still give an empty kind here.
         EXPECT_TRUE(ds.FindControlType("TC011", kind, params));
         EXPECT_EQ(kind + "|" + params, "CheckBox|N;Y");
         list->EndUpdate();
       }},
      {"sorted", [&] { static_cast<TStringList*>(list)->Sort(); }},
      {"cleared", [&] { list->Clear(); }},
  };
  for (const Step& step : steps) {
    step.change();
    for (const char* field : {"TC011", "tc012", "TC013", "no separator", ""}) {
      // The marks show whether a miss writes to the outputs: the yardstick leaves "?" in place, so
      // FindControlType must too.
      AnsiString kind = "?", params = "?", wantKind = "?", wantParams = "?";
      const bool want = expected(field, wantKind, wantParams);
      EXPECT_EQ(ds.FindControlType(field, kind, params), want) << step.what << " " << field;
      EXPECT_EQ(kind, wantKind) << step.what << " " << field;
      EXPECT_EQ(params, wantParams) << step.what << " " << field;
    }
  }
}

TEST(wwClientDataSet, ControlTypeIsAPublishedList) {
  TwwClientDataSet ds(nullptr);
  TStringList lines;
  lines.Add("TC011;CheckBox;Y;N");
  SetObjectProp(&ds, "ControlType", &lines);
  EXPECT_EQ(ds.ControlType()->Count(), 1);
  // The property is found by a name in another case, and its getter hands out the same list object
  // as the accessor.
  EXPECT_EQ(GetObjectProp(&ds, "controltype"), ds.ControlType());
}

// Entered texts must fit a field's edit mask only with ValidateWithMask;
// values set directly and empty texts are not checked.
TEST(wwClientDataSet, ValidateWithMaskChecksEnteredTexts) {
  struct Case {
    bool validate;
    const char* text;
    bool accepted;
  } cases[] = {
      {true, "2024/03/15", true}, {true, "2024/3a/15", false}, {true, "20240", false},
      {true, "", true},           {false, "2024/3a/15", true},
  };
  for (const Case& c : cases) {
    TwwClientDataSet ds(nullptr);
    ds.FieldDefs().Add("TA003", ftString, 10);
    ds.CreateDataSet();
    ds.FieldByName("TA003")->EditMask = "0000/00/00;1;_";
    ds.ValidateWithMask = c.validate;
    ds.Append();
    TField* f = ds.FieldByName("TA003");
    // This text does not fit the mask either, but SetAsString takes it; a refused SetText must
    // leave it standing.
    f->SetAsString("kept");
    if (c.accepted) {
      EXPECT_NO_THROW(f->SetText(c.text)) << c.text;
      EXPECT_EQ(f->AsString(), c.text);
    } else {
      EXPECT_THROW(f->SetText(c.text), EDBEditError) << c.text;
      EXPECT_EQ(f->AsString(), "kept") << c.text;
    }
    // Ten characters, just the field's size, so the mask is the only thing that could object.
    EXPECT_NO_THROW(f->SetAsString("not a date"));
  }
  TwwClientDataSet ds(nullptr);
  EXPECT_FALSE(ds.ValidateWithMask);
  SetOrdProp(&ds, "ValidateWithMask", 1);
  EXPECT_TRUE(ds.ValidateWithMask);
}

}  // namespace
