/*
 * Builds message boxes, a text prompt and the file open and save dialogs as ordinary forms shown
 * with ShowModal. Message boxes are laid out by CreateMessageDialog and then shown and freed by
 * ShowModalAndFree; the prompt and the file dialogs must read their edit between ShowModal and
 * Free, so they free the form themselves. Code here and scripted answers find controls by
 * component name, so renaming one breaks those lookups. TScriptedModalDriver replaces the current
 * modal driver while it lives, answers forms from a queue and records them.
 */
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <filesystem>

#include "platform/db/FilterExpr.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TMessageForm)

TMessageForm::TMessageForm(TComponent* AOwner) : TForm(AOwner) {}

namespace {
struct ButtonKind {
  const char* name;
  const char* caption;
  TModalResult result;
};
// Indexed by TMsgDlgBtn, so the rows must keep the enum's order. The name becomes the component
// name that FindComponent looks for.
constexpr ButtonKind kButtons[] = {{"Yes", "&Yes", mrYes},
                                   {"No", "&No", mrNo},
                                   {"OK", "OK", mrOk},
                                   {"Cancel", "Cancel", mrCancel},
                                   {"Abort", "&Abort", mrAbort},
                                   {"Retry", "&Retry", mrRetry},
                                   {"Ignore", "&Ignore", mrIgnore},
                                   {"All", "&All", mrAll},
                                   {"NoToAll", "N&o to All", mrNoToAll},
                                   {"YesToAll", "Yes to &All", mrYesToAll},
                                   {"Help", "&Help", mrNone}};
constexpr const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};

// The type's icon, drawn as the platform's symbols are: a yellow triangle,
// a red disc, a blue "i" and a blue "?".
void DrawIcon(TBitmap& b, TMsgDlgType type) {
  b.SetSize(32, 32);
  TCanvas& c = *b.Canvas();
  FillBackground(c, Rect(0, 0, 32, 32), clBtnFace);
  c.Pen()->SetColor(clBlack);
  switch (type) {
    case mtWarning:
      c.Brush()->SetColor(clYellow);
      c.Polygon({{16, 2}, {30, 29}, {2, 29}});
      break;
    case mtError:
      c.Brush()->SetColor(clRed);
      c.Ellipse(2, 2, 30, 30);
      break;
    default:
      c.Brush()->SetColor(clWhite);
      c.Ellipse(2, 2, 30, 30);
      break;
  }
  const char* mark = type == mtWarning ? "!" : type == mtError ? "X" : type == mtInformation ? "i" : "?";
  c.Font()->SetName("Arial");
  c.Font()->SetHeight(-18);
  c.Font()->SetStyle({fsBold});
  c.Font()->SetColor(type == mtError ? clWhite : type == mtWarning ? clBlack : clBlue);
  // The clear brush has to come after the shape is filled; it keeps DrawText from painting a box
  // behind the mark.
  c.Brush()->SetStyle(bsClear);
  TRect r = Rect(2, 4, 30, 30);
  DrawText(&c, mark, -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// A fixed-size dialog, centred on the screen.
void SetUpDialogForm(TForm* f, const AnsiString& name, const AnsiString& caption, int width, int height) {
  f->SetName(name);
  f->SetBorderStyle(bsDialog);
  f->Position = poScreenCenter;
  f->SetCaption(caption);
  f->SetClientWidth(width);
  f->SetClientHeight(height);
}

// The OK and Cancel buttons of a dialog, side by side from (left, top).
void AddOkCancelButtons(TForm* f, int left, int top) {
  auto* okButton = new TButton(f);
  okButton->SetName("OK");
  okButton->SetParent(f);
  okButton->SetCaption("OK");
  okButton->ModalResult = mrOk;
  okButton->Default = true;
  okButton->SetBounds(left, top, 75, 25);
  auto* cancel = new TButton(f);
  cancel->SetName("Cancel");
  cancel->SetParent(f);
  cancel->SetCaption("Cancel");
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  cancel->SetBounds(left + 81, top, 75, 25);
}

// Shows a made dialog modally and frees it, whatever happens.
int ShowModalAndFree(TCustomForm* f) {
  // Held in a local because the form is gone by the time the result is returned. An exception from
  // ShowModal, such as one thrown by a scripted answer, frees the form too before it travels on.
  int result = mrCancel;
  try {
    result = f->ShowModal();
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return result;
}
}  // namespace

// Returns the form unshown, for the caller to free. Icon and text fix the height at which the
// buttons start; the wider of text and buttons sets the form's width.
TMessageForm* CreateMessageDialog(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  auto* f = CreateForm<TMessageForm>(Application);
  f->Text = msg;
  f->DlgType = type;
  f->Buttons = buttons;
  f->SetBorderStyle(bsDialog);
  f->Position = poScreenCenter;
  f->SetCaption(type == mtCustom ? Application->Title : kCaptions[type]);
  f->Font()->Assign(Screen->MenuFont());

  int x = 8;
  if (type != mtCustom) {
    auto* image = new TImage(f);
    image->SetName("Image");
    image->SetParent(f);
    image->SetBounds(8, 8, 32, 32);
    DrawIcon(*image->Picture()->Bitmap(), type);
    x = 52;
  }
  auto* label = new TLabel(f);
  label->SetName("Message");
  label->SetParent(f);
  label->ShowAccelChar = false;
  // The label measures itself when the caption is set, and the width test below depends on that.
  label->SetBounds(x, 8, 0, 0);
  label->SetCaption(msg);
  // A long text wraps at half the screen's width, as the platform's boxes do.
  const int widest = std::max(200, Screen->Width() / 2);
  if (label->Width() > widest) {
    label->WordWrap = true;
    label->SetBounds(x, 8, widest, 0);
    label->SetAutoSize(true);  // measured again at that width
  }

  std::vector<TButton*> made;
  // Walking the enum rather than the set fixes the order of the buttons, which made then carries
  // into the default button, the positions and the tab order. A kind added after mbHelp would be
  // skipped.
  for (int k = 0; k <= mbHelp; ++k) {
    if (!buttons.Contains(TMsgDlgBtn(k))) continue;
    auto* b = new TButton(f);
    b->SetName(kButtons[k].name);
    b->SetParent(f);
    b->SetCaption(kButtons[k].caption);
    b->ModalResult = kButtons[k].result;
    made.push_back(b);
  }
  if (!made.empty()) made.front()->Default = true;
  // The button that Esc presses: Cancel, else No, else a lone button of whatever kind. Abort,
  // Retry and Ignore together offer none of these, so no button gets the flag.
  TButton* cancel = nullptr;
  for (const char* name : {"Cancel", "No"})
    if (!cancel) cancel = As<TButton>(f->FindComponent(name));
  if (cancel == nullptr && made.size() == 1) cancel = made.front();
  if (cancel != nullptr) cancel->Cancel = true;

  int bw = 75, bh = 25, gap = 8;
  // Three buttons take 3 * 75 + 2 * 8 = 241 pixels. The max keeps the number of gaps from becoming
  // -1 for an empty set.
  int buttonsWidth = int(made.size()) * bw + std::max(0, int(made.size()) - 1) * gap;
  // 40 is the icon's bottom edge, so a short message does not pull the buttons up beside the icon.
  int textBottom = std::max(label->Top() + label->Height(), type != mtCustom ? 40 : 0);
  int clientW = std::max(label->Left() + label->Width() + 8, buttonsWidth + 16);
  clientW = std::max(clientW, 200);
  int by = textBottom + 16;
  int bx = (clientW - buttonsWidth) / 2;
  for (size_t i = 0; i < made.size(); ++i) {
    made[i]->SetBounds(bx + int(i) * (bw + gap), by, bw, bh);
    made[i]->SetTabOrder(int(i));
  }
  f->SetClientWidth(clientW);
  f->SetClientHeight(by + bh + 8);
  if (!made.empty()) f->SetActiveControl(made.front());
  return f;
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
  TMessageForm* f = CreateMessageDialog(msg, type, buttons);
  f->HelpContext = helpCtx;
  return ShowModalAndFree(f);
}

void ShowMessage(const AnsiString& msg) { MessageDlg(msg, mtCustom, {mbOK}, 0); }

// The window handle is ignored. The flags are read by nibble: 0x124 gives 4 (MB_YESNO) for the
// buttons, 0x20 (MB_ICONQUESTION) for the icon and 1 for the default button, which is No. The
// modal result is returned untranslated, so the mr* values have to agree with the ID* constants.
int MessageBox(HWND, const AnsiString& text, const AnsiString& caption, UINT flags) {
  TMsgDlgButtons buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      buttons = {mbOK, mbCancel};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {mbAbort, mbRetry, mbIgnore};
      break;
    case MB_YESNOCANCEL:
      buttons = {mbYes, mbNo, mbCancel};
      break;
    case MB_YESNO:
      buttons = {mbYes, mbNo};
      break;
    case MB_RETRYCANCEL:
      buttons = {mbRetry, mbCancel};
      break;
    default:
      buttons = {mbOK};
      break;
  }
  TMsgDlgType type = mtCustom;
  switch (flags & 0xF0) {
    case MB_ICONSTOP:
      type = mtError;
      break;
    case MB_ICONQUESTION:
      type = mtConfirmation;
      break;
    case MB_ICONWARNING:
      type = mtWarning;
      break;
    case MB_ICONINFORMATION:
      type = mtInformation;
      break;
    default:
      break;
  }
  TMessageForm* f = CreateMessageDialog(text, type, buttons);
  f->SetCaption(caption);
  // The default button by MB_DEFBUTTONn.
  int def = int((flags >> 8) & 0xF);
  // Gathers the buttons in the order they were created, which is their order on screen, so the
  // flag's number can index them.
  std::vector<TButton*> list;
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* b = As<TButton>(f->Components(i))) list.push_back(b);
  // A number past the last button, such as MB_DEFBUTTON2 with OK alone, leaves the first button as
  // the default. Otherwise the flag is cleared everywhere first, so that just one button holds it.
  if (def < int(list.size())) {
    for (TButton* b : list) b->Default = false;
    list[size_t(def)]->Default = true;
    f->SetActiveControl(list[size_t(def)]);
  }
  return ShowModalAndFree(f);
}

// value is written only after OK; Cancel or an exception leaves it as it was.
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
  auto* f = CreateForm<TForm>(Application);
  bool ok = false;
  try {
    SetUpDialogForm(f, "InputQuery", caption, 260, 95);
    auto* label = new TLabel(f);
    label->SetName("Prompt");
    label->SetParent(f);
    label->SetBounds(8, 8, 0, 0);
    label->SetCaption(prompt);
    auto* edit = new TEdit(f);
    edit->SetName("Edit");
    edit->SetParent(f);
    edit->SetBounds(8, 28, 244, 21);
    edit->SetText(value);
    edit->SelectAll();
    label->FocusControl = edit;
    AddOkCancelButtons(f, 96, 60);
    f->SetActiveControl(edit);
    if (f->ShowModal() == mrOk) {
      // Has to be read before Free, which destroys the edit along with its form.
      value = edit->Text();
      ok = true;
    }
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return ok;
}

AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& defaultValue) {
  AnsiString v = defaultValue;
  // Cancel and an OK on the unchanged text give the same answer; a caller that must tell them
  // apart needs InputQuery.
  return InputQuery(caption, prompt, v) ? v : defaultValue;
}

VCL_IMPLEMENT_CLASS(TOpenDialog)

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

namespace {

// The folder a file dialog lists: InitialDir, else the current folder.
AnsiString DialogFolder(const AnsiString& initialDir) {
  // The trailing delimiter lets TypedFileName join folder and name by plain concatenation.
  return IncludeTrailingPathDelimiter(initialDir.empty() ? GetCurrentDir() : initialDir);
}

// The first pattern of the filter's first pair; "*" without a filter.
AnsiString FirstFilterMask(const AnsiString& filter) {
  // "Text files|*.txt;*.log|All|*.*" is cut after the first bar, then at the next bar to
  // "*.txt;*.log", then at the semicolon to "*.txt".
  const size_t bar = filter.find('|');
  if (bar == AnsiString::npos) return "*";
  AnsiString masks = filter.substr(bar + 1);
  masks = masks.substr(0, masks.find('|'));
  masks = Trim(masks.substr(0, masks.find(';')));
  return masks.empty() ? AnsiString("*") : masks;
}

// The form of the open and save dialogs: the folder's files matching mask
// in the list box "Files" (a click copies one into the edit), the edit
// "FileName" starting at fileName's bare name, OK and Cancel. Returns the
// edit.
TEdit* BuildFileDialog(TForm* f, const AnsiString& name, const AnsiString& title, const AnsiString& folder,
                       const AnsiString& mask, const AnsiString& fileName) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception. The regular-file test leaves out subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(MapPath(folder), ec)) {
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file(ec) && MatchesMask(file, mask, true, false)) names.push_back(file);
  }
  // Directory iteration has no set order. This one goes by character code, so capitals come before
  // small letters.
  std::sort(names.begin(), names.end());
  SetUpDialogForm(f, name, title, 420, 300);
  auto* files = new TListBox(f);
  files->SetName("Files");
  files->SetParent(f);
  files->SetBounds(8, 8, 404, 216);
  for (const auto& n : names) files->Items()->Add(n);
  auto* edit = new TEdit(f);
  edit->SetName("FileName");
  edit->SetParent(f);
  edit->SetBounds(8, 232, 404, 21);
  edit->SetText(ExtractFileName(fileName));
  // The handler holds bare pointers to the list and the edit; the form owns both, so they last as
  // long as the handler can be called.
  files->OnClick = TNotifyEvent::Function([files, edit](TObject*) {
    if (files->ItemIndex() >= 0) edit->SetText(files->Items()->Strings(files->ItemIndex()));
  });
  AddOkCancelButtons(f, 256, 264);
  f->SetActiveControl(edit);
  return edit;
}

// The typed name in full: a bare name lies in the folder.
AnsiString TypedFileName(const AnsiString& typed, const AnsiString& folder) {
  // In the folder /data/, notes.txt becomes /data/notes.txt, while sub/notes.txt has a separator
  // and stays as typed. An empty name stays empty, so that the callers can refuse it.
  AnsiString name = Trim(typed);
  const bool bare = name.find_first_of("/\\:") == AnsiString::npos;
  if (!name.empty() && bare) name = folder + name;
  return name;
}

}  // namespace

bool TOpenDialog::Execute() {
  const AnsiString folder = DialogFolder(InitialDir);
  auto* f = CreateForm<TForm>(Application);
  bool ok = false;
  try {
    TEdit* edit = BuildFileDialog(f, "OpenDialog", Title, folder, "*", FileName);
    if (f->ShowModal() == mrOk) {
      const AnsiString name = TypedFileName(edit->Text(), folder);
      if (!name.empty() && FileExists(name)) {
        // Changed only here, so a cancelled or refused call keeps the earlier name.
        FileName = name;
        ok = true;
      }
    }
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return ok;
}

VCL_IMPLEMENT_CLASS(TSaveDialog)

TSaveDialog::TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Each pass builds a new form, so the file list is read afresh, and start carries the last name
// into its edit. Only Cancel, an accepted name or an exception ends the loop.
bool TSaveDialog::Execute() {
  const AnsiString folder = DialogFolder(InitialDir);
  AnsiString start = FileName;
  for (;;) {
    auto* f = CreateForm<TForm>(Application);
    AnsiString name;
    try {
      TEdit* edit = BuildFileDialog(f, "SaveDialog", Title, folder, FirstFilterMask(Filter), start);
      if (f->ShowModal() != mrOk) {
        f->Free();
        return false;
      }
      name = TypedFileName(edit->Text(), folder);
    } catch (...) {
      f->Free();
      throw;
    }
    f->Free();
    // Added before the checks so that they test the final name: report with DefaultExt txt is
    // looked up as report.txt.
    if (!name.empty() && ExtractFileExt(name).empty() && !DefaultExt.empty()) name += "." + DefaultExt;
    start = name;
    if (name.empty() || ExtractFileName(name).empty() || !DirectoryExists(ExtractFileDir(name))) continue;
    // The question comes only if the option is set and the file exists. An answer other than Yes
    // goes back to the dialog with the name kept.
    if (Options.Contains(ofOverwritePrompt) && FileExists(name) &&
        MessageDlg(ExtractFileName(name) + " already exists.\nDo you want to replace it?", mtWarning,
                   {mbYes, mbNo}, 0) != mrYes)
      continue;
    FileName = name;
    return true;
  }
}

// Keeps the driver it replaces and puts it back on destruction, so nested drivers must be
// destroyed in the reverse order of their creation.
TScriptedModalDriver::TScriptedModalDriver() : previous_(SetModalDriver(this)) {}
TScriptedModalDriver::~TScriptedModalDriver() { SetModalDriver(previous_); }

void TScriptedModalDriver::AnswerWith(TModalResult result) {
  Answer([result](TCustomForm& f) { f.SetModalResult(result); });
}

void TScriptedModalDriver::AnswerByClicking(const AnsiString& buttonName) {
  // The name is captured by value because the answer runs later, when a form is shown. If the
  // lookup fails, the exception leaves Run before the form is recorded.
  Answer([buttonName](TCustomForm& f) {
    auto* b = As<TControl>(f.FindComponent(buttonName));
    if (b == nullptr) throw EComponentError("The modal form " + f.Name() + " has no control " + buttonName);
    b->Click();
  });
}

// The form's details are copied before the answer runs, since it may change them; the result is
// read afterwards.
void TScriptedModalDriver::Run(TCustomForm& form) {
  TModalRecord rec;
  rec.ClassName = form.ClassName();
  rec.Name = form.Name();
  rec.Caption = form.Caption();
  if (auto* m = As<TMessageForm>(&form)) {
    rec.IsMessage = true;
    rec.Text = m->Text;
    rec.Type = m->DlgType;
    rec.Buttons = m->Buttons;
  }
  if (answers_.empty()) {
    form.SetModalResult(DefaultResult);
  } else {
    // Taken off the queue before it runs, so an answer that opens another modal form uses the next
    // answer, not itself. The inner form is then recorded before the outer one.
    TAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(form);
  }
  rec.Result = form.ModalResult();
  Records.push_back(std::move(rec));
}

}  // namespace vcl
