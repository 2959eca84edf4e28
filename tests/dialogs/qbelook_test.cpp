// The query-by-example dialog as a person sees it: the texts each language
// package gives it, and pictures of its three pages in Chinese (simplified
// and traditional) and English.
#include <gtest/gtest.h>

#include "dialogs/DocuConditionCF.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Menus.h"
#include "tests/dialogs/QBEFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// The row with null texts still goes through the checks that hold in any language, and only the
// comparisons with literal texts are left out for it. The code page sets up the dialog's world,
// while the name labels failures and picture files.
struct TLanguage {
  const char *codePage, *name;
  const char *ok, *firstHeader, *firstOperator, *firstMessage;
};

// 936 simplified, 950 traditional (the interface converts the GB texts),
// 437 English.
const TLanguage kLanguages[] = {
    {"936", "CHS", "确定(&O)", "查询字段", "等于", "请输入条件值!"},
    {"950", "CHT", nullptr, nullptr, nullptr, nullptr},
    {"437", "ENG", "&OK", "Field", "Equal to", "Please enter the value of the condition!"}};

TEST(QBELook, EachLanguageGivesItsTexts) {
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.name);
    TQBEWorld q(l.codePage);
    q.PrepareHead();
    TQBEForm* d = q.dialog;
    // Twelve message lines, the grid's headers and ten operators.
    EXPECT_EQ(d->moMsgLNG->Lines()->Count(), 12);
    // The grid's pick list holds one operator more than the combo box of the advanced page, so the
    // two counts are checked apart.
    EXPECT_EQ(d->sg1->GetCellPickList(1, 1)->Count(), 10);
    EXPECT_EQ(d->CbOperator->Items()->Count(), 9);
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(d->MsgLine(i).empty()) << i;
    // Head and body entries keep the interface's labels.
    q.PrepareBody();
    const AnsiString bodyLabel = Trim(q.body->FieldByName("TB004")->DisplayLabel());
    // Only the start of an entry is compared, because an entry may carry more than the label.
    // Index 3 must be TB004, so this also pins the order of the body fields.
    EXPECT_EQ(d->cboField2->Items()->Strings(3).substr(0, bodyLabel.size()), bodyLabel);
    const AnsiString headLabel = Trim(q.head->FieldByName("TA001")->DisplayLabel());
    EXPECT_EQ(d->cboField->Items()->Strings(0).substr(0, headLabel.size()), headLabel);
    // The header row is drawn in the character set of the grid's texts.
    EXPECT_EQ(d->sg1->FixedFont()->Charset(), d->sg1->Font()->Charset());
    d->Translate(true);
    for (const auto& m : q.w.Messages()) ADD_FAILURE() << "unexpected message: " << m.Text;
    // This comes after the message check, so the traditional Chinese row is still tested for
    // everything above.
    if (l.ok == nullptr) continue;
    EXPECT_EQ(d->BBOK->Caption(), l.ok);
    EXPECT_EQ(d->sg1->Cells(0, 0), l.firstHeader);
    EXPECT_EQ(d->CbOperator->Items()->Strings(0), l.firstOperator);
    EXPECT_EQ(d->MsgLine(0), l.firstMessage);
  }
}

TEST(QBELook, ScreenshotsOfThePages) {
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.name);
    TQBEWorld q(l.codePage);
    const bool english = std::string(l.codePage) == "437";
    // The labels are changed before PrepareHead and PrepareBody, because the field lists built
    // there start with them. TA001, for example, is listed as "Field TA001".
    if (english) {
      for (const char* name : {"TA001", "TA002", "TA003", "TA010", "TA012"})
        q.head->FieldByName(name)->SetDisplayLabel(std::string("Field ") + name);
      for (const char* name : {"TB004", "TB010"})
        q.body->FieldByName(name)->SetDisplayLabel(std::string("Line ") + name);
    }
    q.w.window->SqlType = 0;
    q.PrepareHead();
    q.PrepareBody();
    TQBEForm* d = q.dialog;
    d->SetTopRows(300);
    // Saved schemes on the panel, named in the interface's encoding.
    auto shown = [d](const char* text) { return VarToStr(d->MzConverter->ConvertUIValue(Variant(text))); };
    const std::vector<AnsiString> names = english
                                              ? std::vector<AnsiString>{"Open orders", "This month"}
                                              : std::vector<AnsiString>{shown("常用查询"), shown("本月变更")};
    for (const AnsiString& name : names) ASSERT_TRUE(d->SaveScheme(name, false)) << name;
    d->LoadSchemes();
    std::vector<std::unique_ptr<TBitmap>> shots;
    // The handler only runs once ShowModal has put the form up, so it is queued first. The
    // pictures go into a vector outside it and can be measured after the form has closed.
    q.w.Driver().Answer([&](TCustomForm& form) {
      // The operator is read from the grid's first row before SetRows replaces that row, which
      // gives the word in the current language without a literal.
      q.SetRows({{d->RecordInfos()[0].Info->Label, d->sg1->Cells(1, 1), "A01", "AND"},
                 {d->RecordInfos()[1].Info->Label, d->sg1->Cells(1, 1), "202401", "AND"}});
      shots.push_back(FormShot(form, std::string("qbe-grid-") + l.name));
      d->PageControl1->SetActivePage(d->TabSheet2);
      // The handler is called by hand because the VCL fires no OnChange for a page set in code.
      d->PageControl1Change(nullptr);
      d->ViewStyleClick(d->miReport);  // the schemes with their dates
      q.AddLine(false, "TA001", 0, "A01");
      q.AddLine(false, "TA010", 3, "5", true);
      d->ListBox1->SetSelected(1, true);
      d->AddSortFields(nullptr);
      shots.push_back(FormShot(form, std::string("qbe-advanced-") + l.name));
      // The body page's tab is shown only while this box is checked, so it comes before the body
      // line and the third picture.
      d->chkBody->SetChecked(true);
      q.AddLine(true, "TB004", 6, "P-");
      shots.push_back(FormShot(form, std::string("qbe-body-") + l.name));
      form.SetModalResult(mrCancel);
    });
    d->ShowModal();
    for (const auto& m : q.w.Messages()) ADD_FAILURE() << "unexpected message: " << m.Text;
    // An empty vector here would mean that the handler never ran, and the loop below would then
    // pass without checking a picture.
    ASSERT_EQ(shots.size(), 3u);
    for (const auto& shot : shots) {
      EXPECT_EQ(shot->Width(), d->ClientWidth());
      EXPECT_EQ(shot->Height(), d->ClientHeight());
    }
  }
}

TEST(QBELook, TheSchemeNameDialog) {
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.name);
    TQBEWorld q(l.codePage);
    std::unique_ptr<TBitmap> shot;
    q.w.Driver().Answer([&](TCustomForm& form) {
      EXPECT_EQ(form.Caption(), q.dialog->Caption());
      shot = FormShot(form, std::string("qbe-scheme-name-") + l.name);
      form.SetModalResult(mrCancel);
    });
    // Cancelling must give an array whose first element, the name, is empty.
    const Variant answer = AskSchemeName(q.dialog);
    EXPECT_EQ(VarToStr(answer.GetElement({0})), "");
    // The picture is still null if no form came up, in which case the checks inside the handler
    // were not made either.
    ASSERT_NE(shot, nullptr);
  }
}

}  // namespace
}  // namespace dizo::test
