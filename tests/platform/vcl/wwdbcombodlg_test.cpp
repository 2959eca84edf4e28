// The package's combo dialog: a data-aware edit whose button and keys fire
// OnCustomDlg, with the button laid out at its right edge.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace vcl {
namespace {

TEST(wwDBComboDlg, ButtonAndKeysOpenTheCustomDialogWhichWritesTheField) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* ds = new TClientDataSet(form);
  ds->FieldDefs().Add("TB010", ftString, 20);
  ds->CreateDataSet();
  ds->Append();
  auto* src = new TDataSource(form);
  src->SetDataSet(ds);
  auto* dlg = new TwwDBComboDlg(form);
  dlg->SetParent(form);
  dlg->SetBounds(10, 10, 150, 24);
  dlg->SetDataSource(src);
  dlg->SetDataField("TB010");
  int opened = 0;
  dlg->OnCustomDlg = TNotifyEvent::Function([&](TObject* sender) {
    ++opened;
    EXPECT_EQ(sender, dlg);
    ds->FieldByName("TB010")->SetAsString("phrase " + std::to_string(opened));
  });
  form->Show();
  // The button sits inside the right edge, as tall as the client area.
  TSpeedButton* b = dlg->Button();
  EXPECT_EQ(b->Left() + b->Width(), dlg->ClientWidth() - 2);
  EXPECT_EQ(b->Width(), b->Height());
  dlg->SetButtonWidth(30);
  EXPECT_EQ(b->Width(), 30);

  b->Click();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(dlg->Focused()) << "the button focuses its edit";
  EXPECT_EQ(dlg->Text(), "phrase 1");
  const std::pair<Word, TShiftState> keys[] = {{VK_DOWN, TShiftState{ssAlt}},
                                               {VK_RETURN, TShiftState{ssCtrl}}};
  for (auto [key, shift] : keys) SendKey(form, key, shift);
  EXPECT_EQ(opened, 3);
  SendKey(form, VK_DOWN);
  EXPECT_EQ(opened, 3) << "a plain Down is the edit's";
  // Hidden or disabled: the keys and the button do nothing.
  dlg->SetShowButton(false);
  EXPECT_FALSE(b->Visible());
  SendKey(form, VK_DOWN, TShiftState{ssAlt});
  dlg->SetShowButton(true);
  dlg->SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  dlg->ButtonClick();
  EXPECT_EQ(opened, 3);
  form->Free();
}

}  // namespace
}  // namespace vcl
