/*
 * Builds the login window, the main window with its program list and message centre, and a shared
 * help window. The main form holds the program entries and the raw message texts; its menu, list
 * and memo are views of them. User actions go out through handlers such as OnRunProgram, which the
 * host sets, so the forms start no programs themselves. Messages arrive as WM_COPYDATA, are stored
 * raw, shown as one plain line, and can be opened by a double click when they carry a link.
 */
#include "standins/razorodesk/HostForms.h"

#include "standins/razorodesk/MessageLinks.h"

#include "platform/rtl/SysUtils.h"

namespace razorodesk {

using namespace vcl;

namespace {
// The name must begin with a three-letter prefix, which the label swaps for its own: "edtUser"
// gives "lblUser".
TEdit* LabelledEdit(TForm* form, const char* name, const AnsiString& caption, int top) {
  auto* label = new TLabel(form);
  label->SetName(AnsiString("lbl") + (name + 3));
  label->SetParent(form);
  label->SetCaption(caption);
  label->SetBounds(16, top + 3, 70, 16);
  auto* edit = new TEdit(form);
  edit->SetName(name);
  edit->SetParent(form);
  edit->SetBounds(90, top, 180, 21);
  return edit;
}
}  // namespace

TLoginForm::TLoginForm(TComponent* AOwner) : TForm(AOwner) {}
VCL_IMPLEMENT_CLASS(TLoginForm)
VCL_FORM_DEFINITION(TLoginForm, Define)

void TLoginForm::Define() {
  SetName("LoginForm");
  SetCaption("RazoroDesk 登录");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientWidth(290);
  SetClientHeight(200);
  edtUser = LabelledEdit(this, "edtUser", "用户(&U):", 16);
  edtPassword = LabelledEdit(this, "edtPassword", "密码(&P):", 44);
  edtPassword->PasswordChar = '*';
  edtCompany = LabelledEdit(this, "edtCompany", "公司(&C):", 72);
  edtDatabase = LabelledEdit(this, "edtDatabase", "数据库(&D):", 100);
  lblServer = new TLabel(this);
  lblServer->SetName("lblServer");
  lblServer->SetParent(this);
  lblServer->SetBounds(16, 132, 260, 16);
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("登录");
  btnOK->SetBounds(114, 160, 75, 25);
  btnOK->Default = true;
  // The form checks nothing itself: mrOk makes it try to close, and the OnCloseQuery handler of
  // its user can hold it open.
  btnOK->ModalResult = mrOk;
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->SetBounds(195, 160, 75, 25);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
}

// ---------------------------------------------------------------------------

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {}
VCL_IMPLEMENT_CLASS(TMainForm)
VCL_FORM_DEFINITION(TMainForm, Define)

void TMainForm::Define() {
  SetName("MainForm");
  SetCaption("RazoroDesk");
  SetBounds(40, 40, 640, 420);
  mnuMain = new TMainMenu(this);
  mnuMain->SetName("mnuMain");
  miPrograms = new TMenuItem(this);
  miPrograms->SetName("miPrograms");
  miPrograms->SetCaption("作业(&P)");
  mnuMain->Items()->Add(miPrograms);
  SetMenu(mnuMain);

  stbStatus = new TStatusBar(this);
  stbStatus->SetName("stbStatus");
  stbStatus->SetParent(this);
  stbStatus->SetAlign(alBottom);
  stbStatus->SetHeight(20);
  stbStatus->SimplePanel = true;

  auto* programsBox = new TGroupBox(this);
  programsBox->SetName("grpPrograms");
  programsBox->SetParent(this);
  programsBox->SetCaption("作业");
  programsBox->SetAlign(alLeft);
  programsBox->SetWidth(300);
  lstPrograms = new TListBox(this);
  lstPrograms->SetName("lstPrograms");
  lstPrograms->SetParent(programsBox);
  lstPrograms->SetAlign(alClient);
  lstPrograms->OnDblClick = TNotifyEvent(this, &TMainForm::ListDblClick);

  auto* messagesBox = new TGroupBox(this);
  messagesBox->SetName("grpMessages");
  messagesBox->SetParent(this);
  messagesBox->SetCaption("消息中心");
  // Takes the space left by the status bar at the bottom and the program box on the left.
  messagesBox->SetAlign(alClient);
  memMessages = new TMemo(this);
  memMessages->SetName("memMessages");
  memMessages->SetParent(messagesBox);
  memMessages->SetAlign(alClient);
  memMessages->ReadOnly = true;
  memMessages->ScrollBars = ssVertical;
  memMessages->OnDblClick = TNotifyEvent(this, &TMainForm::MessagesDblClick);
  // Builds the menu with the exit item alone. It has to come last, since it uses miPrograms and
  // lstPrograms.
  SetPrograms({});
}

// A class name of its own lets the window be found by class, whatever its caption, which changes
// after the login.
void TMainForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.WinClassName = kMainWindowClass;
}

// Replaces the entries, and with them their open marks. The old items are cleared before new ones
// are made, so that names such as miExit can be used again.
void TMainForm::SetPrograms(const std::vector<TProgramEntry>& programs) {
  programs_ = programs;
  // The program items, a separator and "exit", made anew.
  miPrograms->Clear();
  for (const auto& p : programs_) {
    auto* item = new TMenuItem(this);
    // The item's name carries the library id to RunClick, so the id must be made of characters
    // valid in a component name.
    item->SetName("miRun" + p.ID);
    item->SetCaption(p.ID + " " + p.Name);
    item->OnClick = TNotifyEvent(this, &TMainForm::RunClick);
    miPrograms->Add(item);
  }
  if (!programs_.empty()) {
    auto* line = new TMenuItem(this);
    line->SetName("miLine");
    line->SetCaption("-");
    miPrograms->Add(line);
  }
  miExit = new TMenuItem(this);
  miExit->SetName("miExit");
  miExit->SetCaption("退出(&X)");
  miExit->OnClick = TNotifyEvent(this, &TMainForm::ExitClick);
  miPrograms->Add(miExit);
  RefreshList();
}

// Compares without regard to case; an id that is not in the list changes no entry.
void TMainForm::SetProgramOpen(const AnsiString& id, bool open) {
  for (auto& p : programs_)
    if (SameText(p.ID, id)) p.Open = open;
  RefreshList();
}

// Rows are added in the order of programs_, so a row's index is also its entry's index, as
// ListDblClick needs. Clearing loses the selection, so it is put back by position if that row
// still exists.
void TMainForm::RefreshList() {
  int current = lstPrograms->ItemIndex();
  lstPrograms->Items()->Clear();
  for (const auto& p : programs_) lstPrograms->Items()->Add((p.Open ? "● " : "   ") + p.ID + "  " + p.Name);
  if (current >= 0 && current < lstPrograms->Items()->Count()) lstPrograms->SetItemIndex(current);
}

// Serves the program items alone: "miRunDIZO27C" without its first five characters gives
// "DIZO27C".
void TMainForm::RunClick(TObject* sender) {
  auto* item = static_cast<TMenuItem*>(sender);
  AnsiString id = item->Name().substr(5);  // after "miRun"
  if (OnRunProgram) OnRunProgram(id);
}

void TMainForm::ListDblClick(TObject*) {
  int i = lstPrograms->ItemIndex();
  if (i >= 0 && i < int(programs_.size()) && OnRunProgram) OnRunProgram(programs_[i].ID);
}

void TMainForm::ExitClick(TObject*) { Close(); }

// The link is read from the raw text, as the displayed line has lost its tags. True means that the
// link was handed to the handler, not that the program opened; a bad index, a message without a
// link or a missing handler gives false.
bool TMainForm::OpenMessage(int index) {
  if (index < 0 || index >= int(messages_.size())) return false;
  const auto link = ParseMessageLink(messages_[size_t(index)]);
  if (!link || !OnOpenMessageLink) return false;
  OnOpenMessageLink(link->Program, LinkKeyCondition(*link));
  return true;
}

// Counts line breaks before the caret, not displayed rows, so wrapping does not matter: two breaks
// mean index 2, the third message. A caret on the empty line after the last message gives an index
// past the end, which OpenMessage turns down.
void TMainForm::MessagesDblClick(TObject*) {
  // The line of the caret: each message is one line.
  const AnsiString text = memMessages->Text();
  const int caret = std::min<int>(memMessages->SelStart(), int(text.size()));
  int line = 0;
  for (int i = 0; i < caret; ++i)
    if (text[size_t(i)] == '\n') ++line;
  OpenMessage(line);
}

void TMainForm::WMCopyData(TMessage& message) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
  // Takes at most 1048576 bytes; larger or empty data is refused with result 0.
  if (data == nullptr || data->lpData == nullptr || data->cbData == 0 || data->cbData > (1u << 20)) {
    message.Result = 0;
    return;
  }
  // The text ends with a zero byte within cbData; anything after it is not text.
  const char* bytes = static_cast<const char*>(data->lpData);
  size_t length = 0;
  while (length < data->cbData && bytes[length] != 0) ++length;
  // The sender's block is valid only during this message, so the text is copied.
  AnsiString text(bytes, length);
  // The raw text and the displayed line are added together, which keeps their indexes equal for
  // OpenMessage.
  messages_.push_back(text);
  memMessages->Lines()->Add(MessageCentreLine(text));
  if (OnMessageCentre) OnMessageCentre(text);
  message.Result = 1;
}

void TMainForm::WMReapPrograms(TMessage&) {
  if (OnReapPrograms) OnReapPrograms();
}

// Turns "KQNT:Mz Pager$$<b>A&lt;B</b>" into "[Mz Pager] A<B". The part before the first "$$" is
// the name; without "$$" the whole text is the body and no brackets are added.
AnsiString MessageCentreLine(const AnsiString& summary) {
  AnsiString s = summary;
  if (s.rfind("KQNT:", 0) == 0) s = s.substr(5);
  AnsiString name, html = s;
  size_t sep = s.find("$$");
  if (sep != std::string::npos) {
    name = s.substr(0, sep);
    html = s.substr(sep + 2);
  }
  AnsiString text;
  bool inTag = false;
  for (size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c == '<') {
      inTag = true;
      // A tag leaves a blank, so that words in neighbouring elements do not run together.
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      text += c;
    }
  }
  // Entities are decoded after the tags are gone; otherwise an escaped "<" would be taken for the
  // start of a tag.
  text = HtmlUnescape(StringReplace(text, "&nbsp", " ", {rfReplaceAll}));
  // Blanks collapse to one.
  AnsiString out;
  // A blank is kept only after a character that is not blank, which also drops leading ones.
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  out = Trim(out);
  return name.empty() ? out : "[" + name + "] " + out;
}

}  // namespace razorodesk

namespace razorodesk {

// Reuses one window for all calls and replaces its text. The window is not modal, and the returned
// form stays shared, so a later call changes what it shows.
vcl::TForm* ShowHelpWindow(const AnsiString& program, const AnsiString& context) {
  using namespace vcl;
  static TForm* help = nullptr;
  if (help == nullptr) {
    help = CreateForm<TForm>(nullptr);
    help->SetName("HelpForm");
    help->SetBounds(80, 80, 360, 200);
    auto* memo = new TMemo(help);
    memo->SetName("memHelp");
    memo->SetParent(help);
    memo->SetAlign(alClient);
    memo->ReadOnly = true;
    // Forgets the destroyed form, so that the next call builds a new one instead of using a dead
    // pointer.
    help->OnDestroy = TNotifyEvent::Function([](TObject*) { help = nullptr; });
  }
  help->SetCaption("RazoroDesk 帮助 - " + program);
  auto* memo = static_cast<TMemo*>(help->FindComponent("memHelp"));
  memo->Lines()->Clear();
  memo->Lines()->Add("作业 (program): " + program);
  memo->Lines()->Add("帮助内容 (context): " + (context.empty() ? AnsiString("-") : context));
  help->Show();
  return help;
}

}  // namespace razorodesk
