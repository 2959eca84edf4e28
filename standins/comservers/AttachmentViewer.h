// The attachment viewer "Wenbrot.Class1": Init with [company id, user id,
// program id, key text, key field names joined with "||", "1" to allow
// adding and deleting (anything else: viewing only)], ParentHandle, then
// ShowModal shows the window over the parent window: the document's
// attachments (name, size, added by, date, time) with Add (a file chosen in
// the file dialog is stored on the server), Open (the file is copied to the
// client folder's c_temp\attach\ and handed to the desktop's opener;
// programs are refused), Delete (after asking) and Close.
#pragma once

#include <memory>

#include "platform/automation/Automation.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"
#include "standins/comservers/DocumentLink.h"

namespace docclients {

// The viewer's window; built in code, named as a test's driver finds it.
class TfrmAttachments : public vcl::TForm {
  VCL_CLASS(TfrmAttachments, vcl::TForm)
  explicit TfrmAttachments(vcl::TComponent* AOwner);

  vcl::TListView* lvFiles = nullptr;
  vcl::TButton* btnAdd = nullptr;
  vcl::TButton* btnOpen = nullptr;
  vcl::TButton* btnDelete = nullptr;
  vcl::TButton* btnClose = nullptr;

  // Texts in the setup's language, the server session and the document.
  void Prepare(const TClientSetup& setup, TDocumentSession& session, const AnsiString& user,
               const AnsiString& key, const AnsiString& keyFields, bool canChange);
  // Rereads the list from the server.
  void Reload();

 private:
  void AddClick(vcl::TObject*);
  void OpenClick(vcl::TObject*);
  void DeleteClick(vcl::TObject*);
  // The SeqNo of the selected row, 0 when none.
  vcl::Integer SelectedSeqNo() const;
  void Fail(const AnsiString& text);

  const TClientSetup* setup_ = nullptr;
  TDocumentSession* session_ = nullptr;
  AnsiString user_, key_, keyFields_;
  std::vector<vcl::Integer> seqNos_;
};

class TAttachmentViewer : public vcl::TAutoObject {
 public:
  TAttachmentViewer();
  void Init(const vcl::Variant& values);
  vcl::Integer ShowModal();
  vcl::Integer GetParentHandle() { return parentHandle_; }
  void SetParentHandle(vcl::Integer handle) { parentHandle_ = handle; }

 private:
  std::vector<AnsiString> values_;
  vcl::Integer parentHandle_ = 0;
};

}  // namespace docclients
