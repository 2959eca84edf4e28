// The single-table level over the application server in process: kept and
// preset values, automatic keys, key conditions, user-defined fields, row
// colours by packet, the head's reconcile report, the multi-select column
// and head sorting.
#include "kernel/knlDataSets.h"
#include "tests/datamodules/AppServerFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

class DmSingleTest : public DocModuleTest {
 protected:
  // Leaves the head in insert state, so a test can change more fields before it posts or saves.
  // The dataset must be open.
  void NewHead(const char* number) {
    auto* head = dm->cdsMain;
    head->Append();
    head->FieldByName("TA001")->SetAsString("EC01");
    head->FieldByName("TA002")->SetAsString(number);
    head->FieldByName("TA003")->SetAsString("20240301");
  }
};

TEST_F(DmSingleTest, KeptValuesCarryIntoTheNextNewDocument) {
  Connect();
  // The blank after the comma is ignored: two names, two entries.
  dm->SetKeptFields("TA001, TA009");
  dm->SetKeptFields("");  // an empty list changes nothing
  ASSERT_EQ(dm->KeptValues.Count(), 2);
  // A field with nothing kept holds this marker, which tells it apart from a field missing from
  // the list.
  EXPECT_EQ(dm->KeptValues.Values("TA009"), KeptEmptyValue);
  // With the window's state at 2 a save records the kept values; with 1, further down, it leaves
  // them alone.
  owner->State = 2;
  NewHead("20240301001");
  // Differs from the EC01 that NewHead fills in, so the next document shows whether the saved
  // value was carried.
  dm->cdsMain->FieldByName("TA001")->SetAsString("EC02");
  dm->cdsMain->Post();
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(env.Scalar("SELECT TA001 FROM BOMTA WHERE TA002 = '20240301001'"), "EC02");
  // The entry holds the value with a blank behind it. The blank is gone again when the value
  // reaches the next new head.
  EXPECT_EQ(dm->KeptValues.Values("TA001"), "EC02 ");
  EXPECT_EQ(dm->KeptValues.Values("TA009"), KeptEmptyValue);

  dm->cdsMain->Append();
  EXPECT_EQ(F(dm->cdsMain, "TA001"), "EC02");
  EXPECT_EQ(F(dm->cdsMain, "TA009"), "");
  EXPECT_EQ(dm->KeptValues.Count(), 2);
  dm->cdsMain->Cancel();
  // A save while editing keeps what was kept.
  owner->State = 1;
  // The first head has EC01. Had this save recorded its values, EC02 would have been overwritten.
  dm->cdsMain->First();
  dm->cdsMain->Edit();
  dm->cdsMain->FieldByName("TA005")->SetAsString("changed");
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(dm->KeptValues.Values("TA001"), "EC02 ");
  dm->ClearKeptValues();
  EXPECT_EQ(dm->KeptValues.Values("TA001"), KeptEmptyValue);
}

TEST_F(DmSingleTest, KeptValuesRoundTripStoredValuesNotTheirDisplayTexts) {
  Connect();
  dm->DateType = 1;
  dm->DateSeparator = "/";
  TField* date = dm->cdsMain->FieldByName("TA003");
  date->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText);
  dm->SetQuantityFields("cdsMain:TA008");
  TField* quantity = dm->cdsMain->FieldByName("TA008");
  dm->SetKeptFields("TA003, TA008");
  owner->State = 2;
  NewHead("20240301001");
  date->SetAsString("20240315");
  quantity->SetAsFloat(1234567.5);
  // Confirms that display and stored value really differ. Were the display text kept, the new
  // document would receive 2024/03/15 in place of 20240315.
  ASSERT_EQ(date->Text(), "2024/03/15");
  ASSERT_EQ(quantity->Text().find(','), 1u);  // shown with thousands separators
  dm->cdsMain->Post();
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));

  dm->cdsMain->Append();
  EXPECT_EQ(F(dm->cdsMain, "TA003"), "20240315");
  // The shown form 1,234,567.5 contains commas and could not be read back as a number, so the kept
  // entry must come from the stored value.
  EXPECT_DOUBLE_EQ(quantity->AsFloat(), 1234567.5);
  dm->cdsMain->Cancel();
  // Cleared kept values give an empty new document.
  dm->ClearKeptValues();
  dm->cdsMain->Append();
  EXPECT_TRUE(date->IsNull() || date->AsString().empty());
  EXPECT_EQ(quantity->AsFloat(), 0.0);  // the null default
  dm->cdsMain->Cancel();
}

TEST_F(DmSingleTest, AutomaticNumberingTakesTheLastKeyAndGivesItsRequiredBack) {
  Connect();
  TField* number = dm->cdsMain->FieldByName("TA002");
  // Set by hand, so that the test can see it taken away and given back.
  number->Required = true;
  // Picks the last key field, TA002. The number is assigned later, so the field may stay empty
  // while the user enters the document and must not be required.
  dm->SetAutoKey(true);
  EXPECT_EQ(dm->AutoKeyField, "TA002");
  EXPECT_FALSE(number->Required);
  AnsiString name;
  dm->GetAutoKeyField(name);
  // Names the head's number field and the matching field of the body.
  EXPECT_EQ(name, "TA002,TB002");
  // A new record resets the flag and keeps the field.
  dm->cdsMain->Append();
  EXPECT_FALSE(dm->AutoKeyFlag);
  EXPECT_EQ(dm->AutoKeyField, "TA002");
  EXPECT_FALSE(number->Required);
  // The document type turns out to be numbered by hand: the number is required again.
  dm->SetAutoKey(false);
  // Switching off has to restore Required on the remembered field before that name is cleared.
  EXPECT_EQ(dm->AutoKeyField, "");
  EXPECT_TRUE(number->Required);
  dm->cdsMain->Cancel();
  dm->SetAutoKey(false);
  EXPECT_TRUE(number->Required);
  // Keys set later are taken while the flag is on.
  dm->SetAutoKey(true);
  // Emptying the field and the key list imitates a module whose keys arrive after automatic
  // numbering was switched on. SetMainKeyFields must then choose the field itself.
  dm->AutoKeyField.clear();
  dm->MainKeyFields.clear();
  dm->SetMainKeyFields("TA001, TA002");
  EXPECT_EQ(dm->KeyFieldCount, 2);
  EXPECT_EQ(dm->AutoKeyField, "TA002");
  EXPECT_EQ(KeyCount(""), 0);
}

TEST_F(DmSingleTest, PresetsAndUserDefinedFieldsFillANewHead) {
  Connect();
  // The bounds give two rows and three columns: row 0 holds the field names and row 1 their
  // values. NOSUCH is no field of the head and has to be skipped.
  Variant presets = VarArrayCreate({0, 1, 0, 2}, varVariant);
  const char* names[] = {"TA005", "NOSUCH", "TA006"};
  const char* values[] = {"preset reason", "x", "preset remark"};
  for (int c = 0; c < 3; ++c) {
    presets.PutElement({0, c}, Variant(AnsiString(names[c])));
    presets.PutElement({1, c}, Variant(AnsiString(values[c])));
  }
  dm->PresetValues = presets;
  TUDFFields definitions;
  TUDFField* udf = definitions.Add();
  udf->FieldName = "TA010";
  udf->Expression = "SELECT MA002 FROM ADMMA WHERE MA001 = ?";
  udf->RelatedFields()->Add()->FieldName = "TA005";
  udf->RelatedFields()->Add()->FieldName = "NOSUCH";
  // Both definitions have an empty expression. The stub answers these with a text that a number
  // field cannot take, so two failures arise in one new record.
  for (int i = 0; i < 2; ++i) {
    TUDFField* bad = definitions.Add();
    bad->FieldName = "TA008";  // a number field given text
  }
  std::vector<Variant> asked;
  // Stands for the server's query. Element 0 of the request is the expression and element 4 the
  // values of the related fields; the answer is a row inside an array.
  env.counter["QueryUDFData"] = [&](const Variant& params) {
    asked.push_back(params);
    const AnsiString expression = VarToStr(params.GetElement({0}));
    return VarArrayOf({VarArrayOf({expression.empty() ? "not a number" : "udf value"})});
  };
  owner->HeadUDF = &definitions;
  // With this pattern the message shown consists of its argument alone, so the field name can be
  // found in it.
  env.host->Messages["E000032"] = "%s";
  dm->cdsMain->Append();
  EXPECT_EQ(F(dm->cdsMain, "TA005"), "preset reason");
  EXPECT_EQ(F(dm->cdsMain, "TA006"), "preset remark");
  EXPECT_EQ(F(dm->cdsMain, "TA010"), "udf value");
  EXPECT_EQ(owner->CustomDefaults, 1);
  ASSERT_EQ(asked.size(), 3u);
  Variant related = asked[0].GetElement({4});
  // The related value is already the preset one, so presets must be applied before the
  // user-defined fields are asked for. An unknown related field is sent as an empty value and
  // keeps its place.
  EXPECT_EQ(VarToStr(related.GetElement({0})), "preset reason");
  EXPECT_EQ(VarToStr(related.GetElement({1})), "");
  // Two failing fields, one message.
  int shown = 0;
  for (const AnsiString& code : env.host->Asked) shown += code == "E000032";
  EXPECT_EQ(shown, 1);
  EXPECT_NE(env.driver.Records.back().Text.find("TA008"), std::string::npos);
  EXPECT_EQ(F(dm->cdsMain, "TA008"), "0");  // the null default
  dm->cdsMain->Cancel();
}

TEST_F(DmSingleTest, KeyConditionOfTheCurrentDocument) {
  Connect();
  AnsiString where = "old";
  ASSERT_TRUE(dm->BuildKeyWhere(where));
  EXPECT_EQ(where, "BOMTA.TA001 = 'EC01' and BOMTA.TA002 = '20240105001'");
  dm->SaveKeyValues();
  // The saved key values count from 1, so element 1 belongs to the first key field.
  EXPECT_EQ(VarToStr(dm->KeyValues[1]), "EC01");
  EXPECT_EQ(VarToStr(dm->KeyValues[2]), "20240105001");
  // Numbered automatically and just saved: the number the server gave.
  dm->SetAutoKey(true);
  // For a new document with automatic numbering, the last key comes from the owner's saved number.
  // The other keys are still read from the record.
  owner->State = 2;
  owner->SavedNumber = "20240301007";
  ASSERT_TRUE(dm->BuildKeyWhere(where));
  EXPECT_EQ(where, "BOMTA.TA001 = 'EC01' and BOMTA.TA002 = '20240301007'");
  dm->cdsMain->Edit();
  // While the head is being edited there is no condition: the result is false and the old text is
  // emptied.
  EXPECT_FALSE(dm->BuildKeyWhere(where));
  EXPECT_EQ(where, "");
  dm->cdsMain->Cancel();
}

TEST_F(DmSingleTest, RowColoursFollowTheHeadAcrossPackets) {
  // Together with the 20 demo documents this makes 57 heads, more than one packet of 40.
  AddHeads(37);
  owner->ManagesColors = true;
  Connect();
  auto* head = dm->cdsMain;
  // The head opens before its colours: the window colours the first record.
  EXPECT_TRUE(owner->ColorKeys.empty());
  dm->RefreshRowColor();
  ASSERT_FALSE(owner->ColorKeys.empty());
  EXPECT_EQ(owner->ColorKeys.back(), "EC01-20240105001");
  // From record 1 to 3. The next jump leads to 40, the last record of the first packet.
  head->MoveBy(2);
  EXPECT_EQ(owner->ColorKeys.back(), "EC01-20240107001");
  // Switched off for the jump, so that the colours' next packet is asked for by the single step to
  // record 41, which the checks below observe.
  dm->FetchFlag = false;
  head->MoveBy(37);
  dm->FetchFlag = true;
  head->Next();
  ASSERT_EQ(head->RecNo(), 41);
  EXPECT_EQ(dm->cdsMainColor->RecordCount(), 57);  // the colours' next packet came with it
  // Record 41 is the 21st added head, after the 20 of the demo data.
  EXPECT_EQ(owner->ColorKeys.back(), "EC09-0021");
  // With the host's condition the window keeps its colours.
  owner->HostCondition = true;
  const size_t seen = owner->ColorKeys.size();
  // Back on record 40, which is the document edited below and explains the key EC09-0020 after the
  // save.
  head->Prior();
  EXPECT_EQ(owner->ColorKeys.size(), seen);
  // After a save the window reopens its colour data.
  owner->HostCondition = false;
  head->Edit();
  head->FieldByName("TA005")->SetAsString("x");
  owner->State = 1;
  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(owner->Reopens, 1);
  EXPECT_EQ(owner->ColorKeys.back(), "EC09-0020");
  EXPECT_GT(owner->Resets, 3);
}

TEST_F(DmSingleTest, AHeadThatAnotherUserSavedFirstIsReportedAndLogged) {
  Connect();
  // Changes the row behind the module's back, so the update no longer finds the values it was
  // loaded with.
  env.db->Exec("UPDATE BOMTA SET FLAG = 77 WHERE TA002 = '20240105001'");
  owner->State = 1;
  dm->cdsMain->Edit();
  dm->cdsMain->FieldByName("TA005")->SetAsString("mine");
  // The proxy changes the error code in the reply to 19, a number that can be recognised in the
  // log of the next attempt.
  env.proxy.Altered["AS_ApplyUpdates"] = WithErrorCode(19);
  // A conflict is reported through the owner and by a false result, not raised.
  EXPECT_FALSE(dm->SaveChanges(dm->cdsMain));
  ASSERT_EQ(owner->Errors.size(), 1u);
  EXPECT_NE(owner->Errors[0].find("BOMTA"), std::string::npos) << owner->Errors[0];
  EXPECT_TRUE(owner->ErrorCaptions.empty());  // the head's dialog, not the body's box
  std::string log = env.Log("DIZO27");
  EXPECT_NE(log.find("Single保存失败Context :"), std::string::npos) << log;
  EXPECT_NE(log.find("Single保存失败PreviousError :0\r\n"), std::string::npos) << log;
  EXPECT_EQ(env.Scalar("SELECT TA005 FROM BOMTA WHERE TA002 = '20240105001'"), "客户要求变更");
  // The retry fails again: the row's previous error is the first one's code.
  env.proxy.Altered["AS_ApplyUpdates"] = WithErrorCode(5);
  // The log names the error of the attempt before, so the second failure shows 19. Its own code 5
  // would first appear with a third attempt.
  EXPECT_FALSE(dm->SaveChanges(dm->cdsMain));
  log = env.Log("DIZO27");
  EXPECT_NE(log.find("Single保存失败PreviousError :19\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("PreviousError :5"), std::string::npos) << log;
}

TEST_F(DmSingleTest, TheMultiSelectColumnComesFirstWithItsLabel) {
  struct Case {
    const char* page;
    const char* label;
  };
  for (const Case& c : {Case{"437", "Selected"}, Case{"936", "选定"}, Case{"950", "选定"}}) {
    // A new module for each code page, because the column and its label are made while connecting.
    auto* other = CreateDataModule<TdmDoc>(owner.get());
    other->Broker = broker;
    owner->CodePage = c.page;
    // Has to come before ConnectServer, so that the column is visible as soon as the head opens.
    other->SetMultiSelectVisible(true);
    ASSERT_TRUE(other->ConnectServer());
    TField* field = other->cdsMain->FieldByName(MultiSelectFieldName);
    EXPECT_EQ(field->DisplayLabel(), c.label) << c.page;
    EXPECT_EQ(field->Index(), 0);
    EXPECT_TRUE(field->Visible);
    EXPECT_TRUE(field->ReadOnly);
    EXPECT_EQ(other->MultiSelectField, field);
    AnsiString kind, params;
    EXPECT_TRUE(other->cdsMain->FindControlType(MultiSelectFieldName, kind, params));
    EXPECT_EQ(kind + ";" + params, "CheckBox;Y;N");
    // The column stores nothing; its text follows the owner's answer each time it is read.
    owner->Selected = false;
    EXPECT_EQ(field->DisplayText(), "N");
    owner->Selected = true;
    EXPECT_EQ(field->DisplayText(), "Y");
    other->SetMultiSelectVisible(false);
    EXPECT_FALSE(field->Visible);
    // Freed here so that one module at a time hangs on the shared owner.
    other->Free();
  }
  EXPECT_GE(owner->Layouts, 3);
}

TEST_F(DmSingleTest, AHeadWithoutDeclaredFieldsKeepsEveryColumnAndGetsNoSelectColumn) {
  // Must be set before connecting. Without declared fields the dataset makes its own from the
  // data, and adding a select column would hide all the others.
  dm->DeclareHeadFields = false;
  Connect();
  EXPECT_EQ(dm->cdsMain->FindField(MultiSelectFieldName), nullptr);
  EXPECT_EQ(dm->MultiSelectField, nullptr);
  EXPECT_EQ(F(dm->cdsMain, "TA002"), "20240105001");
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 1);  // nested in the head's first dataset field
  // The wish is remembered even though there is no column to show.
  dm->SetMultiSelectVisible(true);
  EXPECT_TRUE(dm->MultiSelectVisible);
}

TEST_F(DmSingleTest, ThreeClicksOnAHeadColumnSortUpDownUp) {
  Connect();
  auto* head = dm->cdsMain;
  dm->HeadOrder = "TA001;TA002";
  // Rising order uses the field list. The second click switches to a named index, which can sort
  // downwards, and the third returns to the field list.
  dm->SortMainByField("TA003");
  EXPECT_EQ(head->IndexFieldNames(), "TA003");
  dm->SortMainByField("TA003");
  EXPECT_EQ(head->IndexName(), "TA003");
  EXPECT_FALSE(dm->IsIndexAscending(head));
  head->First();
  // The latest date stands first, so the order really is descending.
  EXPECT_EQ(F(head, "TA003"), "20240124");
  dm->SortMainByField("TA003");
  EXPECT_EQ(head->IndexFieldNames(), "TA003");
  EXPECT_TRUE(dm->IsIndexAscending(head));
  // While the window edits, or for a calculated column, nothing happens.
  owner->State = 1;
  dm->SortMainByField("TA005");
  EXPECT_EQ(head->IndexFieldNames(), "TA003");
  owner->State = 0;
  // The select column is calculated and has no stored values to sort by.
  dm->SortMainByField(MultiSelectFieldName);
  EXPECT_EQ(head->IndexFieldNames(), "TA003");
  owner->HeadSorting = false;
  dm->SortMainByField("TA005");
  EXPECT_EQ(head->IndexFieldNames(), "TA003");
  owner->HeadSorting = true;
  // No column: back to the window's order.
  dm->SortMainByField("");
  // An empty name restores HeadOrder and forgets the sorted column. An unknown name is an error,
  // as the next call shows.
  EXPECT_EQ(head->IndexFieldNames(), "TA001;TA002");
  EXPECT_EQ(dm->HeadSortField, nullptr);
  EXPECT_THROW(dm->SortMainByField("NOSUCH"), EDatabaseError);
}

TEST_F(DmSingleTest, DecimalsByWholeNamesAndComboTextsByExactCodes) {
  // The dataset prefix applies to the whole list. Names that merely begin alike, such as TB00,
  // must not match and return the default given as the second argument.
  dm->SetDecimalGroup(2, "cdsBody1:TB008,TB0081");
  EXPECT_EQ(dm->GetFieldDecimals("TB0081", 7), 2);
  EXPECT_EQ(dm->GetFieldDecimals("TB008", 7), 2);
  EXPECT_EQ(dm->GetFieldDecimals("TB00", 7), 7);
  EXPECT_EQ(dm->GetFieldDecimals("TC008", 7), 7);

  TStringList items;
  // Each item is the shown text, a tab and the code. Ten comes first on purpose: a search for 1
  // that accepted a partial match would stop at 10.
  items.Add("Ten\t10");
  items.Add("One\t1");
  items.Add("No code");
  struct Case {
    const char *value, *shown;
  };
  for (const Case& c : {Case{"1", "One"}, Case{"10", "Ten"}, Case{"0", "kept"}, Case{"", "kept"}}) {
    AnsiString shown = "kept";
    // Without an exact match the text passed in stays as it was, also for an empty code and for
    // items that have none.
    FindComboItem(items, c.value, shown);
    EXPECT_EQ(shown, c.shown) << c.value;
  }
  // Without a combo box for the field the text is the stored code.
  AnsiString text;
  dm->GetComboDisplayText(dm->cdsMain, nullptr, text, "1", "TA004");
  EXPECT_EQ(text, "1");
}

TEST_F(DmSingleTest, FetchingAllRecordsEndsOnTheFirst) {
  AddHeads(50);
  Connect();
  // Moves off the first record and stays inside the first packet, so both the fetch to 70 records
  // and the return to record 1 are visible.
  dm->cdsMain->MoveBy(5);
  dm->FetchAllRecords(dm->cdsMain);
  EXPECT_EQ(dm->cdsMain->RecordCount(), 70);
  EXPECT_EQ(dm->cdsMain->RecNo(), 1);
}

}  // namespace
}  // namespace dizo::test
