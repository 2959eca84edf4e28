// Edition 5.0's master-detail window: its definition without splitter, body
// exports, batch confirmation and sign-off confirm items; the head pages'
// height by Ctrl+PageUp and Ctrl+PageDown; the alternating body rows; the
// pager notice with the document's key condition.
#include <gtest/gtest.h>

#include <fstream>

#include "controls/FDBGrid.h"
#include "datamodules/dmDouble.h"
#include "forms/frmDouble.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

// Creates the TfrmDouble window, calls its event handlers directly and checks the components,
// sizes and colours that result. Tests that need records first call AttachLocalData, which gives
// the window a module on in-memory datasets, so no server takes part. Modal dialogs are answered
// by the scripted driver.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class Double50 : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    WriteRegistry({{"ClientPath", "C:\\Zarada\\"}});
    window = static_cast<TfrmDouble*>(CreateForm(TfrmDouble::StaticClass(), nullptr));
  }
  // The window goes before the module it refers to, and the base cleanup runs last. dm is null in
  // tests that never attached data.
  void TearDown() override {
    window->Free();
    if (dm != nullptr) dm->Free();
    ConfigFixture::TearDown();
  }
  // A data module over local datasets: heads TA001, TA002 with two lines.
  void AttachLocalData() {
    // Created without an owner, so TearDown has to free it.
    dm = CreateDataModule<TdmDouble>(nullptr);
    for (const char* f : {"TA001", "TA002"}) dm->cdsMain->FieldDefs().Add(f, ftString, 10);
    dm->cdsMain->CreateDataSet();
    dm->cdsMain->Append();
    dm->cdsMain->FieldByName("TA001")->SetAsString("A1");
    // The quote in the value lets the pager test check that it is doubled in the condition.
    dm->cdsMain->FieldByName("TA002")->SetAsString("0'01");
    dm->cdsMain->Post();
    // Plain local lines: the module's body handlers expect a server's.
    TwwClientDataSet* body = dm->cdsBody1;
    // Cleared before the dataset is created, because opening, appending and posting the lines
    // below would already fire these handlers.
    body->AfterOpen = {};
    body->OnNewRecord = {};
    body->BeforePost = {};
    body->AfterPost = {};
    body->AfterScroll = {};
    body->AfterEdit = {};
    dm->cdsBody1->FieldDefs().Add("TB003", ftString, 4);
    dm->cdsBody1->CreateDataSet();
    for (const char* line : {"0001", "0002", "0003"}) {
      dm->cdsBody1->Append();
      dm->cdsBody1->FieldByName("TB003")->SetAsString(line);
      dm->cdsBody1->Post();
    }
    // Table and key fields together make the pager's condition, one "table.field = 'value'" for
    // each key, joined by "and".
    dm->MainKeyFields = "TA001,TA002";
    dm->MainTable = "BOMTA";
    window->DataModule = dm;
  }

  TScriptedModalDriver driver;
  TfrmDouble* window = nullptr;
  TdmDouble* dm = nullptr;
};

TEST_F(Double50, TheDefinitionLacksWhatTheEditionHasNot) {
  for (const char* name : {"sprBody", "miBodyToExcel", "miBodyToExcel2", "miBBConfirm", "miBBCancelConfirm",
                           "miSeprator2", "mConfirmErp", "mUpdateConfirm"})
    EXPECT_EQ(window->FindComponent(name), nullptr) << name;
  // The counterpart to the list above: these names must be found, which shows that a null there
  // means an absent component.
  for (const char* name : {"miGoConfirm", "miGoUnConfirm", "miGoInvalid", "miSeprator", "miViewQuenda"})
    EXPECT_NE(window->FindComponent(name), nullptr) << name;
  EXPECT_EQ(window->MzPager->Caption(), "Mz Pager");
  EXPECT_FALSE(window->Attach->Visible());
  EXPECT_EQ(window->mnuCopy->Caption(), "复制单据");
  EXPECT_TRUE(bool(window->gdBody1->OnDblClick));
  EXPECT_FALSE(bool(window->gdBody1->OnExit));
  EXPECT_FALSE(bool(window->gdBody1->OnMouseMove));
}

TEST_F(Double50, CtrlPageUpAndDownChangeTheHeadPagesHeight) {
  AttachLocalData();
  window->pgHead->SetActivePage(window->tbsHead1);
  window->HeadPageHeight = 33;
  window->pgHead->SetAlign(alTop);
  window->pgHead->SetHeight(33);
  struct Step {
    Word key;
    int height;
  } steps[] = {{VK_PRIOR, 28}, {VK_PRIOR, 28}, {VK_NEXT, 33}, {VK_NEXT, 33}};
  // From 33 the first Ctrl+PageUp gives 28 and the second changes nothing. Ctrl+PageDown goes back
  // to 33 and then stays there, so the height is limited both ways.
  for (const Step& s : steps) {
    // A copy, because FormKeyDown takes the key by reference and sets it to 0 once used.
    Word key = s.key;
    window->FormKeyDown(window, key, TShiftState{ssCtrl});
    EXPECT_EQ(key, 0) << "consumed";
    EXPECT_EQ(window->pgHead->Height(), s.height) << s.key;
  }
  // On the browse page the keys are the page change's.
  window->pgHead->SetActivePage(window->tbsBrowse);
  const int before = window->pgHead->Height();
  Word key = VK_PRIOR;
  window->FormKeyDown(window, key, TShiftState{ssCtrl});
  EXPECT_EQ(window->pgHead->Height(), before);
}

TEST_F(Double50, BrowsePageFillsTheWindowAndHeadPagesShowTheBody) {
  AttachLocalData();
  // This height has to survive the time the browse page fills the window, as it is restored with
  // the first head page.
  window->HeadPageHeight = 120;
  window->pgHead->SetActivePage(window->tbsBrowse);
  // Called directly, so the test does not depend on the page control raising its change event.
  window->pgHeadChange(window->pgHead);
  EXPECT_EQ(window->pgHead->Align(), alClient);
  EXPECT_FALSE(window->pgBody->Visible());
  window->pgHead->SetActivePage(window->tbsHead1);
  window->pgHeadChange(window->pgHead);
  EXPECT_EQ(window->pgHead->Align(), alTop);
  EXPECT_EQ(window->pgHead->Height(), 120);
  EXPECT_TRUE(window->pgBody->Visible());
}

TEST_F(Double50, BodyRowsAlternateAndFixedCellsKeepTheirColours) {
  EXPECT_EQ(AlternateRowColor(1), TColor(0x00ECFFFB));
  EXPECT_EQ(AlternateRowColor(2), TColor(0x00E7F9CE));
  EXPECT_EQ(AlternateRowColor(3), TColor(0x00ECFFFB));
  // Zero is even but gets the colour of odd rows, as does -1, so parity alone does not decide.
  EXPECT_EQ(AlternateRowColor(0), TColor(0x00ECFFFB));
  EXPECT_EQ(AlternateRowColor(-1), TColor(0x00ECFFFB));
  AttachLocalData();
  TFont font;
  TBrush brush;
  TField* field = dm->cdsBody1->FieldByName("TB003");
  for (int recNo : {1, 2}) {
    dm->cdsBody1->SetRecNo(recNo);
    // Red beforehand, so that black afterwards must come from the handler.
    font.SetColor(clRed);
    window->gdBody1CalcCellColors(window->gdBody1, field, TGridDrawState{}, false, &font, &brush);
    EXPECT_EQ(brush.Color(), AlternateRowColor(recNo)) << recNo;
    EXPECT_EQ(font.Color(), clBlack);
  }
  // Grey and red are colours the handler does not set for data rows, so finding them unchanged
  // shows that fixed cells are left alone.
  brush.SetColor(clGray);
  font.SetColor(clRed);
  window->gdBody1CalcCellColors(window->gdBody1, field, TGridDrawState{gdFixed}, false, &font, &brush);
  EXPECT_EQ(brush.Color(), clGray);
  EXPECT_EQ(font.Color(), clRed);
}

TEST_F(Double50, ThePagerGetsTheDocumentsKeyCondition) {
  {
    // The inner block closes the stream, so the file is complete before the click. Opening it this
    // way discards the old content, which is why ClientPath is written again beside the class
    // entry. Backslashes in values are doubled, as the REGEDIT4 format requires.
    std::ofstream reg(root_ / "registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:\\\\Zarada\\\\\"\r\n"
        << "\r\n[HKEY_CLASSES_ROOT\\Velmarc.Class1]\r\n\"InprocServer32\"=\"" << VELMARC_SERVER_LIBRARY
        << "\"\r\n";
  }
  AnsiString shownKey;
  int shown = 0;
  // Counts only forms with an lblDocument label, so another dialog does not pass for the pager's.
  // Each form is cancelled, or the modal call would not return.
  driver.Answer([&](TCustomForm& form) {
    if (auto* label = As<TLabel>(form.FindComponent("lblDocument"))) {
      ++shown;
      shownKey = label->Caption();
    }
    form.SetModalResult(mrCancel);
  });
  // Without a data module nothing is sent.
  window->MzPagerClick(window->MzPager);
  EXPECT_EQ(shown, 0);
  AttachLocalData();
  window->MzPagerClick(window->MzPager);
  ASSERT_EQ(shown, 1);
  // The stored 0'01 appears as '0''01', the SQL way of writing a quote inside a text.
  EXPECT_NE(shownKey.find("BOMTA.TA001 = 'A1' and BOMTA.TA002 = '0''01'"), AnsiString::npos) << shownKey;
}

}  // namespace
}  // namespace dizo
