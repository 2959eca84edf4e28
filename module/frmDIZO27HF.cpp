#include "module/frmDIZO27HF.h"

#include <utility>

#include "datamodules/FieldHandlers.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "module/Dizo27Rules.h"
#include "module/dmDizo27.h"
#include "module/frmDizo27FF.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmDIZO27HF)
VCL_FORM_DEFINITION(TfrmDIZO27HF, Define)
VCL_PUBLISHED(TfrmDIZO27HF) {
  Method("FormCreate", &TfrmDIZO27HF::FormCreate);
  Method("FormShow", &TfrmDIZO27HF::FormShow);
}

const char* const LossStepsColumns = "MQ003,MQ004,MQ005,MQ006";

AnsiString LossStepsSql(const AnsiString& Item, const AnsiString& Sequence) {
  return "SELECT DISTINCT MQ003,MQ004,MQ005,MQ006 FROM $$BOMMQ WHERE MQ001=" + SqlQuoted(Item) +
         " AND MQ002=" + SqlQuoted(Sequence);
}

TfrmDIZO27HF::TfrmDIZO27HF(TComponent* AOwner) : TfrmSimpleBody(AOwner) {}

void TfrmDIZO27HF::Define() {
  SetName("frmDIZO27HF");
  SetCaption("frmDIZO27HF");
  OnCreate = TNotifyEvent(this, &TfrmDIZO27HF::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmDIZO27HF::FormShow);
  cboTL010G = new TwwDBComboDlg(this);
  cboTL010G->SetName("cboTL010G");
  cboTL010G->SetParent(this);
  cboTL010G->SetVisible(false);
  cboTL010G->SetHint("[F2]常用语查询");
  cboTL010G->OnCustomDlg =
      TNotifyEvent(static_cast<TfrmSimpleBody*>(this), &TfrmSimpleBody::SimpleBodyCustomDlg);
}

TdmDizo27* TfrmDIZO27HF::Dm() const { return As<TdmDizo27>(DataModule); }

TfrmDizo27FF* TfrmDIZO27HF::FootWindow() const {
  if (TComponent* owner = Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (auto* foot = As<TfrmDizo27FF>(owner->Components(i))) return foot;
  return nullptr;
}

void TfrmDIZO27HF::FormCreate(TObject* Sender) {
  TfrmBase* owner = OwnerWindow();
  if (auto* dm = owner != nullptr ? As<TdmDizo27>(owner->DataModule) : nullptr) {
    DBGrid->SetDataSource(dm->dsHand);
    cboTL010G->SetDataSource(dm->dsHand);
    cboTL010G->SetDataField("TL010");
  }
  TfrmSimpleBody::FormCreate(Sender);
}

void TfrmDIZO27HF::InitDefaults() {
  TfrmSimpleBody::InitDefaults();
  if (Broker == nullptr) return;
  MasterKeys = Broker->GetServerValue("F11_KEY");
  DetailKeys = Broker->GetServerValue("H11_KEY");
}

void TfrmDIZO27HF::InitControls() {
  TfrmSimpleBody::InitControls();
  if (TdmDizo27* dm = Dm())
    for (const char* name : {"TL006", "TL106"})
      if (TField* f = dm->cdsHand->FindField(name)) f->EditMask = PercentEditMask;
}

void TfrmDIZO27HF::UpdateActions() {
  TfrmSimpleBody::UpdateActions();
  if (btnRedact == nullptr) return;
  // The inherited rule (the document is edited) and the component lines'
  // toggle both allow it.
  TfrmDizo27FF* foot = FootWindow();
  const bool allowed = btnRedact->Enabled() && foot != nullptr && foot->btnRedact->Down();
  if (!allowed) {
    if (btnRedact->Down()) btnRedact->SetDown(false);
    EditMode = false;
    if (DBGrid != nullptr) DBGrid->SetReadOnly(true);
  }
  btnRedact->SetEnabled(allowed);
  if (miRedact != nullptr) miRedact->SetEnabled(allowed);
}

void TfrmDIZO27HF::FillKeyFields() {
  TfrmSimpleBody::FillKeyFields();
  TdmDizo27* dm = Dm();
  if (dm == nullptr) return;
  TDataSet* hand = dm->cdsHand;
  auto L = [this, hand](const char* name) {
    return hand == DetailDataSet ? DetailFields().ByName(name) : hand->FieldByName(name);
  };
  auto copy = [&L](const char* to, TField* from) { SetFieldText(L(to), from->AsString(), false); };
  copy("TL001", dm->Body("TB001"));
  copy("TL002", dm->Body("TB002"));
  copy("TL003", dm->Body("TB003"));
  copy("TL004", dm->Foot("TC004"));
  copy("TL008", dm->Body("TB004"));
  copy("TL009", dm->Foot("TC005"));
  for (const char* name : {"TL105C", "TL106C", "TL107C"}) SetFieldText(L(name), "", false);
  SetFieldText(L("TL024"), "N", false);
}

bool TfrmDIZO27HF::KeyExistsInClone(TDataSet* DataSet, TField* Field, const AnsiString& Fields) {
  auto* clone = As<TCustomClientDataSet>(DataSet);
  if (clone == nullptr || Field == nullptr) return false;
  // No order by field names; a clone without one is left as it is (its view
  // follows the rows, so ordering it again would show the same).
  if (!clone->IndexFieldNames().empty()) clone->SetIndexFieldNames("");
  return IsDuplicateKey(clone, Field, Fields.empty() ? Field->FieldName : Fields);
}

bool TfrmDIZO27HF::CheckRequired(TDataSet* DataSet) {
  if (!TfrmSimpleBody::CheckRequired(DataSet)) return false;
  TdmDizo27* dm = Dm();
  if (dm == nullptr || DataSet != dm->cdsHand || DetailClone == nullptr) return true;
  // The clone holds the loss lines of the whole document: the threshold is
  // compared within its own component line.
  if (!EnsureClone()) return true;
  TField* threshold = DataSet->FieldByName("TL005");
  if (KeyExistsInClone(DetailClone, threshold, "TL003+TL004+TL005")) {
    Broker->MsgBox("E", "100100", {"【" + threshold->DisplayLabel() + "】"}, false);
    return false;
  }
  return true;
}

void TfrmDIZO27HF::OpenF2Window(Word& Key, TWinControl* Control) {
  TfrmSimpleBody::OpenF2Window(Key, Control);
  TdmDizo27* dm = Dm();
  if (dm == nullptr) return;
  bool onGrid = false;
  for (const TControl* c = Control; c != nullptr; c = c->Parent()) onGrid = onGrid || c == DBGrid;
  if (!onGrid) return;
  if (!IsEditing(dm->cdsHand)) dm->cdsHand->Edit();
  TField* field = DBGrid->SelectedField();
  if (field != nullptr && SameText(field->FieldName, "TL010")) PickPhrase(field);
}

void TfrmDIZO27HF::FormShow(TObject* Sender) {
  TdmDizo27* dm = Dm();
  TCustomClientDataSet* hand = dm != nullptr ? dm->cdsHand : nullptr;
  const bool wasEmpty = hand != nullptr && hand->Active() && hand->State() == dsBrowse && hand->IsEmpty();
  TfrmSimpleBody::FormShow(Sender);
  if (dm == nullptr) return;
  // On an empty view of an edited document the display has started a blank
  // line: it gives way to the bill's loss steps, and comes back only when
  // the bill has none.
  const bool blankLine = wasEmpty && hand->State() == dsInsert;
  if (blankLine) hand->Cancel();
  LoadLossLines(dm->cdsBody1->FieldByName("TB004")->AsString(),
                dm->cdsFoot->FieldByName("TC004")->AsString());
  if (blankLine) SetEditMode(hand->IsEmpty());
}

void TfrmDIZO27HF::LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) {
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !(OwnerEditState() == 1 || OwnerEditState() == 2)) return;
  TCustomClientDataSet* hand = dm->cdsHand;
  // Every reader of the view narrows it to its own component line.
  dm->FilterLossLines(dm->Foot("TC003")->AsString(), Sequence);
  try {
    hand->First();
  } catch (const Exception&) {
  }
  if (!hand->IsEmpty()) return;
  Variant rows;
  Broker->CallCounter("SimpleSQL", VarArrayOf({LossStepsSql(Item, Sequence), AnsiString(LossStepsColumns)}),
                      rows);
  if (!rows.IsArray()) return;
  // The clone the loaded lines' checks read, made again only when there are
  // lines to load (most bill lines have none); a check after an empty load
  // finds it again by the master's record, as any check does.
  RefreshClone();
  // The fields as the data module keeps them, each name looked up once.
  auto L = [dm](const char* name) { return dm->Hand(name); };
  // The component line's values are read at each line, as the rules of the
  // lines before may have changed them.
  auto F = [dm](const char* name) { return dm->Foot(name)->AsString(); };
  hand->DisableControls();
  try {
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
      // The step's four values as texts, each made once.
      dizo27::TRowTexts e(std::as_const(rows)[i], dizo27::TRowTexts::Absolute);
      double rate = 0;
      TryStrToFloat(e[1], rate);
      const AnsiString percent = FloatToStr(rate * 100);
      try {
        hand->Append();
        SetFieldText(L("TL001"), F("TC001"), false);
        SetFieldText(L("TL002"), F("TC002"), false);
        SetFieldText(L("TL003"), F("TC003"), false);
        SetFieldTextQuiet(L("TL004"), F("TC004"), false);
        SetFieldText(L("TL005"), e[0], true);
        SetFieldText(L("TL006"), percent, true);
        SetFieldText(L("TL007"), e[2], true);
        SetFieldText(L("TL008"), Item, false);
        SetFieldText(L("TL009"), F("TC005"), false);
        SetFieldText(L("TL010"), e[3], false);
        SetFieldText(L("TL104"), F("TC004"), false);
        SetFieldText(L("TL105"), e[0], true);
        SetFieldText(L("TL105C"), L("TL005")->Text(), false);
        SetFieldText(L("TL106"), percent, true);
        SetFieldText(L("TL106C"), e[1], false);
        SetFieldText(L("TL107"), e[2], true);
        SetFieldText(L("TL107C"), e[2], false);
        SetFieldText(L("TL108"), Item, false);
        SetFieldText(L("TL109"), F("TC105"), false);
        SetFieldText(L("TL110"), e[3], false);
        hand->Post();
        // A loaded line existed before the change: its deletion flag can be
        // ticked at once.
        L("TL024")->ReadOnly = L("TL104")->AsString().empty();
      } catch (const EAbort&) {
        if (IsEditing(hand)) hand->Cancel();
        break;
      } catch (const Exception& ex) {
        if (IsEditing(hand)) hand->Cancel();
        Broker->MsgBox("E", "000032", {AnsiString(ex.what())}, false);
        break;
      }
    }
  } catch (...) {
    hand->EnableControls();
    throw;
  }
  hand->EnableControls();
}

void TfrmDIZO27HF::RefuseDeletion() {
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !DetailHasRows() || dm->cdsHand->FieldByName("TL104")->AsString().empty()) return;
  Broker->MsgBox("E", "201073", {AnsiString()}, false);
  Abort();
}

}  // namespace dizo
