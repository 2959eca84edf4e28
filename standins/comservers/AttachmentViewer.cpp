/*
 * Shows the attachments of one document in a modal window and lets the user add, open and delete
 * them on the document server. An automation caller hands six values to Init and then calls
 * ShowModal, which reads the workstation's setup, logs in to the server and gives both to a
 * TfrmAttachments. The form keeps only pointers to the setup and the session, so ShowModal frees
 * it before they go. The list comes from the server and is read again after an add or a delete;
 * the numbers in seqNos_ tie its rows to the server's records.
 */
#include "standins/comservers/AttachmentViewer.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ShellAPI.h"

namespace docclients {

using vcl::Integer;
using vcl::Variant;

VCL_IMPLEMENT_CLASS(TfrmAttachments)

namespace {

// The form is both owner and parent, so it frees the button. Buttons are 84 wide in steps of 92
// (8, 100, 192); the one at 468 ends at 552, flush with the list (8 + 544).
vcl::TButton* NewButton(vcl::TForm* form, const char* name, int left) {
  auto* b = new vcl::TButton(form);
  b->SetName(name);
  b->SetParent(form);
  b->SetBounds(left, 272, 84, 25);
  return b;
}

// "20240105" as "2024/01/05"; another text as it is.
AnsiString ShownDate(const AnsiString& date) {
  if (date.size() != 8) return date;
  return date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2);
}

}  // namespace

// Builds the parts that need no language. Captions and enabled states wait for Prepare, because
// they depend on the setup and on the caller's rights.
TfrmAttachments::TfrmAttachments(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName("frmAttachments");
  SetBorderStyle(vcl::bsDialog);
  SetClientWidth(560);
  SetClientHeight(306);
  lvFiles = new vcl::TListView(this);
  lvFiles->SetName("lvFiles");
  lvFiles->SetParent(this);
  lvFiles->SetBounds(8, 8, 544, 256);
  lvFiles->RowSelect = true;
  lvFiles->ReadOnly = true;
  lvFiles->HideSelection = false;
  // The five widths add up to 540, which fits the list's 544. Their order must match the captions
  // in Prepare and the subitems in Reload.
  const int widths[] = {220, 80, 80, 90, 70};
  for (int w : widths) lvFiles->Columns()->Add()->SetWidth(w);
  lvFiles->Column(1)->SetAlignment(vcl::taRightJustify);
  btnAdd = NewButton(this, "btnAdd", 8);
  btnOpen = NewButton(this, "btnOpen", 100);
  btnDelete = NewButton(this, "btnDelete", 192);
  btnClose = NewButton(this, "btnClose", 468);
  // A modal result on the button ends the form's ShowModal with mrOk, and Cancel makes the Esc key
  // do the same.
  btnClose->ModalResult = vcl::mrOk;
  btnClose->Cancel = true;
  btnAdd->OnClick = vcl::TNotifyEvent(this, &TfrmAttachments::AddClick);
  btnOpen->OnClick = vcl::TNotifyEvent(this, &TfrmAttachments::OpenClick);
  btnDelete->OnClick = vcl::TNotifyEvent(this, &TfrmAttachments::DeleteClick);
}

// Must run before the window is shown, since the click handlers use setup_ and session_ unchecked.
// Both are kept as pointers, so the caller's objects have to outlive the form.
void TfrmAttachments::Prepare(const TClientSetup& setup, TDocumentSession& session, const AnsiString& user,
                              const AnsiString& key, const AnsiString& keyFields, bool canChange) {
  setup_ = &setup;
  session_ = &session;
  user_ = user;
  key_ = key;
  keyFields_ = keyFields;
  SetCaption(Localised(setup, "附件", "Attachments") + " - " + key);
  const char* columns[][2] = {
      {"文件名", "File name"}, {"大小", "Size"}, {"添加人", "Added by"}, {"日期", "Date"}, {"时间", "Time"}};
  for (int i = 0; i < 5; ++i) lvFiles->Column(i)->SetCaption(Localised(setup, columns[i][0], columns[i][1]));
  btnAdd->SetCaption(Localised(setup, "添加(&A)", "&Add"));
  btnOpen->SetCaption(Localised(setup, "打开(&O)", "&Open"));
  btnDelete->SetCaption(Localised(setup, "删除(&D)", "&Delete"));
  btnClose->SetCaption(Localised(setup, "关闭(&C)", "&Close"));
  // Set before Reload, which reads btnAdd's state as the record of whether changes are allowed.
  btnAdd->SetEnabled(canChange);
  btnDelete->SetEnabled(canChange);
  Reload();
}

// Rebuilds the rows and seqNos_ together, so that index i means the same attachment in both. An
// exception from the server goes on to the caller.
void TfrmAttachments::Reload() {
  lvFiles->Items()->BeginUpdate();
  lvFiles->Items()->Clear();
  seqNos_.clear();
  const Variant rows = session_->Server().Invoke("ListAttachments", {key_});
  // An answer that is no array counts as an empty list.
  if (rows.IsArray())
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
      const Variant row = rows.GetElement({i});
      // Fields are counted from the row's own lower bound: 0 the SeqNo, 1 name, 2 size, 3 added
      // by, 4 date, 5 time. Name and user may hold Chinese text, so they go through ToInterface.
      auto value = [&](int k) { return vcl::VarToStr(row.GetElement({row.LowBound(1) + k})); };
      vcl::TListItem* item = lvFiles->Items()->Add();
      item->SetCaption(ToInterface(*setup_, value(1)));
      item->SubItems()->Add(value(2));
      item->SubItems()->Add(ToInterface(*setup_, value(3)));
      item->SubItems()->Add(ShownDate(value(4)));
      item->SubItems()->Add(value(5));
      // Pushed once for each list item. With SeqNos 3 and 7 in the answer, choosing the second row
      // yields seqNos_[1], which is 7.
      seqNos_.push_back(row.GetElement({row.LowBound(1)}).AsInteger());
    }
  lvFiles->Items()->EndUpdate();
  if (lvFiles->Items()->Count() > 0) lvFiles->SetItemIndex(0);
  btnOpen->SetEnabled(!seqNos_.empty());
  // Delete needs both the right to change, taken from btnAdd, and a row to act on; Open needs only
  // a row.
  btnDelete->SetEnabled(btnAdd->Enabled() && !seqNos_.empty());
}

// 0 stands for no selection, and the handlers stop on it. The range test also covers the index -1
// of a list without a selected row.
Integer TfrmAttachments::SelectedSeqNo() const {
  const int index = lvFiles->ItemIndex();
  return index >= 0 && index < int(seqNos_.size()) ? seqNos_[size_t(index)] : 0;
}

void TfrmAttachments::Fail(const AnsiString& text) { vcl::MessageDlg(text, vcl::mtError, {vcl::mbOK}, 0); }

void TfrmAttachments::AddClick(vcl::TObject*) {
  if (!btnAdd->Enabled()) return;
  vcl::TOpenDialog dialog(nullptr);
  dialog.Title = Localised(*setup_, "添加附件", "Add an attachment");
  if (!dialog.Execute()) return;
  try {
    // The whole file is read into memory before the server is called, so an unreadable file is
    // reported and nothing is sent. Only the bare file name goes along, not the local path.
    const AnsiString bytes = vcl::ReadFileBytes(dialog.FileName);
    session_->Server().Invoke("AddAttachment",
                              {key_, keyFields_, vcl::ExtractFileName(dialog.FileName), bytes});
  } catch (const vcl::Exception& e) {
    Fail(e.Message);
  }
  // Runs after a failure too, so the list shows what the server holds now.
  Reload();
}

void TfrmAttachments::OpenClick(vcl::TObject*) {
  const Integer seqNo = SelectedSeqNo();
  if (seqNo == 0) return;
  try {
    // The answer's first element is the name and its second the content. Both come from the server
    // at this moment, not from the list.
    const Variant answer = session_->Server().Invoke("FetchAttachment", {key_, seqNo});
    const AnsiString name = vcl::VarToStr(answer.GetElement({answer.LowBound(1)}));
    const std::string bytes = vcl::VarToStr(answer.GetElement({answer.LowBound(1) + 1}));
    // Tested before anything is written, so a refused file leaves no copy in the client folder.
    if (IsExecutable(name, bytes)) {
      Fail(vcl::Format(Localised(*setup_, "%s 是程序文件，附件中的程序不会被打开。",
                                 "%s is a program; programs among the attachments are never opened."),
                       {name}));
      return;
    }
    const AnsiString file = WriteLocalFile(setup_->ClientFolder + "c_temp\\attach\\", name, bytes);
    // ShellExecute reports success with a value above 32; 32 and below are error codes.
    if (vcl::ShellExecute(Handle(), "open", file, "", "", vcl::SW_SHOWNORMAL) <= 32)
      Fail(vcl::Format(Localised(*setup_, "无法打开 %s。", "%s cannot be opened."), {file}));
  } catch (const vcl::Exception& e) {
    Fail(e.Message);
  }
}

void TfrmAttachments::DeleteClick(vcl::TObject*) {
  const Integer seqNo = SelectedSeqNo();
  if (seqNo == 0 || !btnDelete->Enabled()) return;
  // A SeqNo other than 0 proves that ItemIndex points at an existing row, so the item can be read
  // without another test.
  const AnsiString name = lvFiles->Items()->Item(lvFiles->ItemIndex())->Caption();
  if (vcl::MessageDlg(
          vcl::Format(Localised(*setup_, "确定删除附件 %s 吗？", "Delete the attachment %s?"), {name}),
          vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}, 0) != vcl::mrYes)
    return;
  try {
    session_->Server().Invoke("RemoveAttachment", {key_, seqNo});
  } catch (const vcl::Exception& e) {
    Fail(e.Message);
  }
  Reload();
}

TAttachmentViewer::TAttachmentViewer() {
  // Automation callers find the members by these strings, so a changed name breaks them even
  // though the code still compiles.
  Publish({vcl::AutoMethod("Init", &TAttachmentViewer::Init),
           vcl::AutoMethod("ShowModal", &TAttachmentViewer::ShowModal),
           vcl::AutoProperty("ParentHandle", &TAttachmentViewer::GetParentHandle,
                             &TAttachmentViewer::SetParentHandle)});
}

void TAttachmentViewer::Init(const Variant& values) {
  // Counts elements from the bounds, so 0..5 and 1..6 both pass (6 - 1 + 1 = 6). The test comes
  // before the clear, so a rejected array leaves the values of an earlier Init in place.
  if (!values.IsArray() || values.DimCount() != 1 || values.HighBound(1) - values.LowBound(1) + 1 != 6)
    throw vcl::EOleError("Init: six values are needed (company, user, program, key, key fields, mode)");
  values_.clear();
  for (int i = values.LowBound(1); i <= values.HighBound(1); ++i)
    values_.push_back(vcl::VarToStr(values.GetElement({i})));
}

// Uses the values in Init's order: 0 company, 1 user, 2 program, 3 key, 4 key fields, 5 mode. They
// are kept, so the window can be shown again without another Init.
Integer TAttachmentViewer::ShowModal() {
  if (values_.size() != 6) throw vcl::EOleError("ShowModal: Init has not been called");
  TClientSetup setup;
  // Held by pointer because the session can be made only after the setup is read, yet must live on
  // past the try block.
  std::unique_ptr<TDocumentSession> connected;
  try {
    setup = ReadClientSetup();
    connected = std::make_unique<TDocumentSession>(setup, values_[2], values_[1], values_[0]);
  } catch (const vcl::Exception& e) {  // no setup, no server: said, and nothing shown
    vcl::MessageDlg(e.Message, vcl::mtError, {vcl::mbOK}, 0);
    return vcl::mrCancel;
  }
  TDocumentSession& session = *connected;
  if (!session.Accepted()) {
    vcl::MessageDlg(vcl::Format(Localised(setup, "文档服务器不接受用户 %s 的登录。",
                                          "The document server does not accept the login of user %s."),
                                {values_[1]}),
                    vcl::mtError, {vcl::mbOK}, 0);
    return vcl::mrCancel;
  }
  // If the parent handle leads to no form, owner is null and the window is centred on the screen
  // instead.
  auto* owner = vcl::As<vcl::TCustomForm>(vcl::FindControl(vcl::HWND(parentHandle_)));
  auto* form = vcl::CreateForm<TfrmAttachments>(owner);
  form->Position = owner != nullptr ? vcl::poOwnerFormCenter : vcl::poScreenCenter;
  Integer result = vcl::mrCancel;
  try {
    // Only the exact text "1" allows changes. The first Reload happens in here, so a server
    // failure leaves through the catch below and reaches the automation caller.
    form->Prepare(setup, session, values_[1], values_[3], values_[4], values_[5] == "1");
    result = form->ShowModal();
  } catch (...) {
    // The form is freed on this path as well, while the setup and session it points to still
    // exist.
    form->Free();
    throw;
  }
  form->Free();
  return result;
}

}  // namespace docclients
