// What the head, single-table and master-detail data modules ask of the
// document window that owns them, beyond the root's conversions and hooks:
// the window's edit state, its customisation and user-defined field
// definitions for new records, the row colours it manages, its head grid's
// selection, column sorting, the status bar, the body grid and the message
// dialog. The document forms implement it; every member has the answer of
// a window that offers nothing, so that a data module also works under a
// plain owner.
#pragma once

#include "datamodules/DataModuleOwner.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

class TUDFFields;

class IDocumentOwner : public IDataModuleOwner {
 public:
  // 0 browse, 1 edit, 2 insert.
  virtual int EditState() const { return 0; }
  // The interface code page as text ("936", "950", "437").
  virtual AnsiString InterfaceCodePage() const { return "936"; }
  // Whether the window holds a condition text handed in by the host.
  virtual bool HasHostCondition() const { return false; }

  // New records: the customisation document's defaults for the head
  // controls (Body false) or the body grid (Body true), and the
  // user-defined field definitions of a table and group (nullptr: none).
  virtual void ApplyCustomDefaults(bool Body) {}
  virtual TUDFFields* UDFDefinitions(const AnsiString& Table, const AnsiString& Group) { return nullptr; }

  // Row colours: whether the window manages them, re-opening its colour
  // data after a save (by the current keys while inserting, else with its
  // stored condition and order), and its colour components.
  virtual bool ManagesRowColors() const { return false; }
  virtual void ReopenColorData(bool ByCurrentKeys) {}
  virtual void ResetRowColors() {}
  virtual void ApplyRowColors(vcl::TDataSet* ColorDataSet) {}

  // The head grid: whether the current record is selected, and a request to
  // rebuild its columns after the field list changed.
  virtual bool HeadRowSelected() { return false; }
  virtual void HeadGridLayoutChanged() {}

  // Column-click sorting of the head and of the body.
  virtual bool AllowsHeadSorting() const { return true; }
  virtual bool AllowsBodySorting() const { return true; }

  // The number the server gave the document just saved (auto numbering).
  virtual AnsiString SavedDocumentNumber() const { return ""; }

  // The master-detail window: the status bar panel Index (2 or 3), whether
  // the head page shows its browse tab, whether the body page is visible,
  // the body fields a new line carries from the last line (comma-
  // separated), the title line, the body grid's first column, and the
  // recomputation of the body's user-defined fields after a head post.
  virtual void SetStatusText(int Index, const AnsiString& Text) {}
  virtual bool HeadBrowseTabShown() const { return false; }
  virtual bool BodyPageVisible() const { return false; }
  virtual AnsiString CarriedBodyFields() const { return ""; }
  virtual void BuildTitleLine() {}
  virtual void BodyGridToFirstColumn() {}
  virtual void RecomputeBodyUDF() {}

  // Message boxes on the window: the error dialog with an OK button, and a
  // message box with a caption and the error icon.
  virtual void ShowErrorDialog(const AnsiString& Text) {
    vcl::MessageDlg(Text, vcl::mtError, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
  }
  virtual void ShowErrorBox(const AnsiString& Text, const AnsiString& Caption) {
    vcl::MessageBox(0, Text, Caption, vcl::MB_OK | vcl::MB_ICONERROR);
  }

  // The exports: the working folder (the client configuration's profile
  // folder, ending in a backslash), a built-in GB text converted for the
  // interface, the warning dialog (OK), a plain message, the Yes/No
  // question (true for Yes) and the window that parents what is opened.
  virtual AnsiString WorkingFolder() const { return ""; }
  virtual AnsiString ConvertInterfaceText(const AnsiString& Text) { return Text; }
  virtual void ShowWarningDialog(const AnsiString& Text) {
    vcl::MessageDlg(Text, vcl::mtWarning, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
  }
  virtual void ShowPlainMessage(const AnsiString& Text) { vcl::ShowMessage(Text); }
  virtual bool AskYesNo(const AnsiString& Text) {
    return vcl::MessageDlg(Text, vcl::mtConfirmation, vcl::TMsgDlgButtons{vcl::mbYes, vcl::mbNo}, 0) ==
           vcl::mrYes;
  }
  virtual vcl::HWND DialogParent() { return 0; }

  // The window's component of that name, or nullptr.
  virtual vcl::TComponent* FindOwnedComponent(const AnsiString& Name) { return nullptr; }
};

}  // namespace dizo
