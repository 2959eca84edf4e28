// TfrmBase: the document window with commands. It turns the rights set into
// the command and field-group flags, follows the record-level rights of the
// current head record, switches the field groups and the system field
// groups off by rights and by SYS024, applies the control-enable list after
// every command update, and checks a command against its flag and the
// host's permission bit.
#pragma once

#include "forms/Rights.h"
#include "forms/frmRadical.h"

namespace dizo {

class TfrmBase : public TfrmRadical, public TCommandFlags {
  VCL_CLASS(TfrmBase, TfrmRadical)
  explicit TfrmBase(vcl::TComponent* AOwner);

  // Field lists set by program windows in InitDefaults: the two groups the
  // rights control and the two system groups SYS024 switches off.
  AnsiString FieldGroup1, FieldGroup2, SysFieldGroup1, SysFieldGroup2;

  // Recomputes the command flags from the rights, then UpdateActions.
  virtual void ApplyRights();
  // The head record became current: its record-level rights, then
  // ApplyRights.
  void RecordChanged(vcl::TDataSet* DataSet) override;
  // "ReadOnly" or "Disabled" for the fields of the list and the controls
  // that show them (bound to the entry's dataset through their data source).
  void SetFieldsAccess(const AnsiString& List, const AnsiString& Mode);
  // The root's steps; then, with a head data module, the rights of the
  // current head record.
  void InitSysParams() override;
  void InitControls() override;
  void UpdateActions() override;

  // Whether the command's flag and the host's permission bit allow it.
  bool CommandAllowed(TDocCommand Command) const;
  // CommandAllowed; a refused command shows E 000032 with the "no right"
  // text. Every command operation asks it first.
  bool CheckCommandRight(TDocCommand Command);

  void FormCreate(TObject* Sender);
  void Define();

 protected:
  // The control-enable list on the form's components.
  void ApplyControlEnableList();
};

}  // namespace dizo
