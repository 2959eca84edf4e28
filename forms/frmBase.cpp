#include "forms/frmBase.h"

#include "datamodules/dmBase.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmBase)
VCL_FORM_DEFINITION(TfrmBase, Define)
VCL_PUBLISHED(TfrmBase) { Method("FormCreate", &TfrmBase::FormCreate); }

namespace {

// The dataset a component shows through its published data source.
TDataSet* BoundDataSet(TComponent* c) {
  if (!IsPublishedProp(c, "DataSource")) return nullptr;
  auto* source = As<TDataSource>(GetObjectProp(c, "DataSource"));
  return source != nullptr ? source->DataSet() : nullptr;
}

void SetBoolPropIfAny(TComponent* c, const char* name, bool value) {
  if (IsPublishedProp(c, name)) SetOrdProp(c, name, value ? 1 : 0);
}

}  // namespace

TfrmBase::TfrmBase(TComponent* AOwner) : TfrmRadical(AOwner) {}

void TfrmBase::Define() { OnCreate = TNotifyEvent(this, &TfrmBase::FormCreate); }

void TfrmBase::FormCreate(TObject* Sender) {
  TfrmRadical::FormCreate(Sender);
  ApplyRights();
}

void TfrmBase::ApplyRights() {
  ComputeCommandFlags(Rights, *this);
  UpdateActions();
}

void TfrmBase::RecordChanged(TDataSet* DataSet) {
  if (Rights.Contains(31) && DataSet != nullptr) {
    auto text = [DataSet](const char* name) {
      TField* field = DataSet->FindField(name);
      return field != nullptr ? field->AsString() : AnsiString();
    };
    ApplyRecordRights(Rights, RecordOwner(text("CREATOR"), text("USR_GROUP"), Broker->UserID, GroupList),
                      *this);
  }
  ApplyRights();
}

void TfrmBase::SetFieldsAccess(const AnsiString& List, const AnsiString& Mode) {
  if (DataModule == nullptr) return;
  const bool readOnly = SameText(Mode, "ReadOnly");
  if (!readOnly && !SameText(Mode, "Disabled")) return;
  for (const TFieldListEntry& entry : ParseFieldList(List)) {
    auto* dataSet = As<TDataSet>(DataModule->FindComponent(entry.DataSet));
    if (dataSet == nullptr) continue;
    for (const AnsiString& name : entry.Fields) {
      TField* field = dataSet->FindField(name);
      if (field == nullptr) continue;
      if (readOnly)
        field->ReadOnly = true;
      else
        field->Visible = false;
      for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!IsPublishedProp(c, "DataField") || BoundDataSet(c) != dataSet ||
            !SameText(GetStrProp(c, "DataField"), name))
          continue;
        if (readOnly) {
          SetBoolPropIfAny(c, "ReadOnly", true);
          SetBoolPropIfAny(c, "TabStop", false);
        } else {
          SetStrProp(c, "DataField", "");
          SetBoolPropIfAny(c, "Enabled", false);
        }
        if (IsPublishedProp(c, "Color")) SetOrdProp(c, "Color", Color());
      }
    }
  }
}

void TfrmBase::InitSysParams() {
  TfrmRadical::InitSysParams();
  if (auto* head = As<TdmBase>(DataModule)) RecordChanged(head->cdsMain);
}

void TfrmBase::InitControls() {
  if (DataModule == nullptr) return;
  TfrmRadical::InitControls();
  const AnsiString* groups[] = {&FieldGroup1, &FieldGroup2};
  for (int group = 1; group <= 2; ++group) {
    switch (FieldGroupAccess(Rights, group)) {
      case TFieldAccess::ReadOnly:
        SetFieldsAccess(*groups[group - 1], "ReadOnly");
        break;
      case TFieldAccess::Disabled:
        SetFieldsAccess(*groups[group - 1], "Disabled");
        break;
      case TFieldAccess::Unchanged:
        break;
    }
  }
  const TSysFieldGroupsOff off = SysFieldGroupsOff(Broker->GetSysValue("SYS024"));
  if (off.Group1) SetFieldsAccess(SysFieldGroup1, "Disabled");
  if (off.Group2) SetFieldsAccess(SysFieldGroup2, "Disabled");
}

void TfrmBase::UpdateActions() { ApplyControlEnableList(); }

void TfrmBase::ApplyControlEnableList() {
  for (const TControlEnableItem& item : ParseControlEnableList(ControlEnableList))
    if (TComponent* c = FindComponent(item.Name); c != nullptr && IsPublishedProp(c, "Enabled"))
      SetOrdProp(c, "Enabled", item.Enabled ? 1 : 0);
}

bool TfrmBase::CommandAllowed(TDocCommand Command) const {
  return dizo::CommandAllowed(*this, Permissions, Command);
}

bool TfrmBase::CheckCommandRight(TDocCommand Command) {
  if (CommandAllowed(Command)) return true;
  const AnsiString text = GetLangMessage("TfrmBase", "sNoRight", "没有执行此功能的权限");
  Broker->MsgBox("E", "000032", {text}, false);
  return false;
}

}  // namespace dizo
