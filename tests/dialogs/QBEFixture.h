// The query-by-example dialog's world: the dialogs' window with a small head
// dataset of change-order fields (keys, a date, a year-month, a number, a
// check box, a coded field with a pick list on the window's head grid, an
// expression of the select list, system columns), a body dataset, and the
// dialog owned by the window.
#pragma once

#include "controls/LabelledEdits.h"
#include "controls/StringAlignGrid.h"
#include "datamodules/dmRadical.h"
#include "dialogs/MzQBE.h"
#include "platform/db/Fields.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {

inline constexpr const char* kHeadSelect =
    "DIZ27.TA001, DIZ27.TA002, (SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001) TA003C, DIZ27.TA003C1";

struct TFieldSpec {
  const char* name;
  vcl::TFieldType type;
  const char* label;
};

// A dataset of the fields, created and open, owned by Owner.
inline vcl::TwwClientDataSet* MakeDataSet(vcl::TComponent* Owner, const char* Name,
                                          std::initializer_list<TFieldSpec> Fields) {
  auto* cds = new vcl::TwwClientDataSet(Owner);
  cds->SetName(Name);
  for (const TFieldSpec& f : Fields) cds->FieldDefs().Add(f.name, f.type, f.type == vcl::ftString ? 40 : 0);
  cds->CreateDataSet();
  for (const TFieldSpec& f : Fields) cds->FieldByName(f.name)->SetDisplayLabel(f.label);
  return cds;
}

class TQBEWorld {
 public:
  explicit TQBEWorld(const AnsiString& uiCodePage = "936") : w(uiCodePage) {
    using namespace vcl;
    TfrmRadical* window = w.window.get();
    window->DateLayout = 1;
    window->DateSeparator = "/";
    window->DatabaseID = "DEMO";
    head = MakeDataSet(window, "cdsQbeHead",
                       {{"TA001", ftString, "单别"},
                        {"TA002", ftString, "单号"},
                        {"TA003", ftString, "单据日期"},
                        {"TA004", ftString, "年月"},
                        {"TA010", ftFloat, "数量"},
                        {"TA011", ftString, "确认码"},
                        {"TA012", ftString, "状态"},
                        {"TA003C", ftString, "单据名称"},
                        {"TA003C1", ftString, "名称一"},
                        {"TA000", ftString, "零号"},
                        {"TA020", ftString, "隐藏"},
                        {"CREATOR", ftString, "建立者"},
                        {"CREATE_DATE", ftString, "建立日期"}});
    TdmRadical* dm = window->DataModule;
    TField* date = head->FieldByName("TA003");
    date->OnGetText = TFieldGetTextEvent(dm, &TdmRadical::DateFieldGetText);
    date->OnSetText = TFieldSetTextEvent(dm, &TdmRadical::DateFieldSetText);
    TField* ym = head->FieldByName("TA004");
    ym->OnGetText = TFieldGetTextEvent(dm, &TdmRadical::YMFieldGetText);
    ym->OnSetText = TFieldSetTextEvent(dm, &TdmRadical::YMFieldSetText);
    head->FieldByName("TA020")->Visible = false;
    head->ControlType()->Add("TA011;CheckBox;Y;N");
    head->ControlType()->Add("TA012;CustomEdit;cboStatus");
    // The window's head grid with the coded field's combo on it.
    gdHead = new TPanel(window);
    gdHead->SetName("gdHead");
    gdHead->SetParent(window);
    status = new TwwDBComboBox(window);
    status->SetName("cboStatus");
    status->SetParent(gdHead);
    status->SetDataField("TA012");
    status->Style = csDropDownList;
    status->SetMapList(true);
    status->Items()->SetText("未确认\tN\r\n已确认\tY\r\n作废\tV");
    body = MakeDataSet(window, "cdsQbeBody",
                       {{"TB001", ftString, "单别"},
                        {"TB002", ftString, "单号"},
                        {"TB003", ftString, "序号"},
                        {"TB004", ftString, "品号"},
                        {"TB010", ftInteger, "用量"},
                        {"TB100", ftString, "备注"},
                        {"TB005C", ftString, "品名"}});
    // The data module's labels are in the interface's encoding, as its
    // language package leaves them.
    for (TDataSet* set : {static_cast<TDataSet*>(head), static_cast<TDataSet*>(body)})
      for (TField* f : set->Fields())
        f->SetDisplayLabel(VarToStr(window->MzConverter->ConvertUIValue(Variant(f->DisplayLabel()))));
    dialog = w.NewDialog<TQBEForm>();
  }
  ~TQBEWorld() {
    if (dialog != nullptr) dialog->Free();
  }
  void PrepareHead(bool hideTopRows = false, const AnsiString& select = kHeadSelect) {
    dialog->Prepare(head, "DIZ27", "TA001,TA002", select, hideTopRows);
  }
  void PrepareBody() {
    dialog->PrepareBody(body, "DIZ28", "TB001,TB002",
                        "DIZ28.TB004, (SELECT MB002 FROM INVMB WHERE MB001=DIZ28.TB004) TB005C",
                        " LEFT JOIN INVMB ON MB001=TB004");
  }
  // Puts the rows into the grid as the user leaves them.
  void SetRows(const std::vector<std::vector<AnsiString>>& rows) {
    TStringAlignGrid* g = dialog->sg1;
    g->SetRowCount(int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < 4; ++c) g->SetCells(int(c), int(r) + 1, c < rows[r].size() ? rows[r][c] : "");
  }
  int IndexOfEntry(vcl::TComboBox* combo, const AnsiString& expression) {
    for (int i = 0; i < combo->Items()->Count(); ++i) {
      const AnsiString e = (*combo->Items())[i];
      if (e.substr(e.find('\t') + 1) == expression) return i;
    }
    return -1;
  }
  // Adds an advanced line: field by its expression, operator index, value.
  void AddLine(bool bodyPage, const AnsiString& expression, int op, const AnsiString& value,
               bool useOr = false) {
    vcl::TComboBox* combo = bodyPage ? dialog->cboField2 : dialog->cboField;
    const int index = IndexOfEntry(combo, expression);
    ASSERT_GE(index, 0) << expression;
    combo->SetItemIndex(index);
    bodyPage ? dialog->PrepareBodyValueEditor() : dialog->PrepareValueEditor();
    (bodyPage ? dialog->CbOperator2 : dialog->CbOperator)->SetItemIndex(op);
    (bodyPage ? dialog->rgLogic2 : dialog->rgLogic)->SetItemIndex(useOr ? 1 : 0);
    vcl::TClientDataSet* cds = bodyPage ? dialog->cdsTemp2 : dialog->cdsTemp;
    cds->FieldByName("QBE")->SetAsString(value);
    bodyPage ? dialog->BbAssign2Click(nullptr) : dialog->BbAssignClick(nullptr);
  }

  TDialogsWorld w;
  vcl::TwwClientDataSet* head = nullptr;
  vcl::TwwClientDataSet* body = nullptr;
  vcl::TPanel* gdHead = nullptr;
  vcl::TwwDBComboBox* status = nullptr;
  TQBEForm* dialog = nullptr;
};

}  // namespace dizo::test
