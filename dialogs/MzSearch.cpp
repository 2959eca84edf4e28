/*
 * Searches a grid's data set for a text in one displayed column and supplies the dialog that asks
 * for it. TMzSearchDialog keeps the settings, and its Execute creates the form, copies them in,
 * shows it modally and afterwards keeps only the typed text. When shown, the form links itself
 * back to the component and takes over translated captions; the Next button then runs SearchNext,
 * which calls SearchDataSet and reports through events and messages. The two objects share state
 * through search_ and dialog_, so search_ must be set before showing, and dialog_ is cleared
 * before the form is freed.
 */
#include "dialogs/MzSearch.h"

#include <algorithm>

#include "controls/MzRadioButton.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Keys.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(ESearchError)
VCL_IMPLEMENT_CLASS(TMzUserMessages)
VCL_IMPLEMENT_CLASS(TMzUserDialogInfo)
VCL_IMPLEMENT_CLASS(TMzUserIntl)
VCL_IMPLEMENT_CLASS(TMzSearchDialog)
VCL_IMPLEMENT_CLASS(TfrmSearchDlg)
VCL_FORM_DEFINITION(TfrmSearchDlg, Define)

VCL_PUBLISHED(TMzUserMessages) {
  Prop("SearchedTextBlank", &TMzUserMessages::SearchedTextBlank);
  // A replacement text should keep its one %s, which SearchNext fills with the searched text.
  Prop("SearchedTextNotFound", &TMzUserMessages::SearchedTextNotFound);
}

VCL_PUBLISHED(TMzUserDialogInfo) {
  Prop("BtnClose", &TMzUserDialogInfo::BtnClose);
  Prop("BtnNext", &TMzUserDialogInfo::BtnNext);
  Prop("ChkCaseSentitive", &TMzUserDialogInfo::ChkCaseSentitive);
  Prop("ChkWholeWords", &TMzUserDialogInfo::ChkWholeWords);
  Prop("GrpDirection", &TMzUserDialogInfo::GrpDirection);
  Prop("GrpFields", &TMzUserDialogInfo::GrpFields);
  Prop("GrpOptions", &TMzUserDialogInfo::GrpOptions);
  Prop("GrpOrigin", &TMzUserDialogInfo::GrpOrigin);
  Prop("LblSearchText", &TMzUserDialogInfo::LblSearchText);
  Prop("RbBackward", &TMzUserDialogInfo::RbBackward);
  Prop("RbForward", &TMzUserDialogInfo::RbForward);
  Prop("RbFromBeginning", &TMzUserDialogInfo::RbFromBeginning);
  Prop("RbFromCursor", &TMzUserDialogInfo::RbFromCursor);
}

VCL_PUBLISHED(TMzUserIntl) {
  Prop("DialogFont", &TMzUserIntl::DialogFont, &TMzUserIntl::SetDialogFont);
  Prop("UserMessages", &TMzUserIntl::UserMessages, &TMzUserIntl::SetUserMessages);
  Prop("UserDialogInfo", &TMzUserIntl::UserDialogInfo, &TMzUserIntl::SetUserDialogInfo);
}

VCL_IMPLEMENT_ENUM(TSearchDirection, "sdForward", "sdBackward")
VCL_IMPLEMENT_ENUM(TSearchOrigin, "soFromCursor", "soFromBeginning")
VCL_IMPLEMENT_ENUM(TSearchSortFields, "sfSortByFieldName", "sfSortByFieldNo")

VCL_PUBLISHED(TMzSearchDialog) {
  Prop("Caption", &TMzSearchDialog::Caption);
  Prop("CaseSensitive", &TMzSearchDialog::CaseSensitive);
  Prop("WholeWordsOnly", &TMzSearchDialog::WholeWordsOnly);
  Prop("Direction", &TMzSearchDialog::Direction);
  Prop("Origin", &TMzSearchDialog::Origin);
  Prop("SortFields", &TMzSearchDialog::SortFields);
  // The grid and the UserIntl component go through setters because a change must also move the
  // free notification; the plain settings are bound to their members directly.
  Prop("SearchGrid", &TMzSearchDialog::SearchGrid, &TMzSearchDialog::SetSearchGrid);
  Prop("ShowMessages", &TMzSearchDialog::ShowMessages);
  Prop("UserIntl", &TMzSearchDialog::UserIntl, &TMzSearchDialog::SetUserIntl);
  Prop("AfterSearch", &TMzSearchDialog::AfterSearch);
  Prop("BeforeSearch", &TMzSearchDialog::BeforeSearch);
  Prop("OnInitDialog", &TMzSearchDialog::OnInitDialog);
  Prop("OnSelectField", &TMzSearchDialog::OnSelectField);
}

// --- Texts

TMzUserMessages::TMzUserMessages()
    : NoDataSet("DataSource does not reference an active DataSet"),
      SearchedTextBlank("The search string cannot be blank."),
      SearchedTextNotFound("Search string \"%s\" not found") {}

// A source of another type, or null, is handed to the inherited Assign.
void TMzUserMessages::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TMzUserMessages*>(Source);
  if (s == nullptr) return TPersistent::Assign(Source);
  NoDataSet = s->NoDataSet;
  SearchedTextBlank = s->SearchedTextBlank;
  SearchedTextNotFound = s->SearchedTextNotFound;
}

namespace {
// The captions as member pointers, so that Assign can copy them in a loop. A new caption must be
// added here, to the published list and to ApplyUserIntl, or it will be lost on copying or never
// reach the window.
AnsiString TMzUserDialogInfo::*const kCaptions[] = {
    &TMzUserDialogInfo::BtnClose,      &TMzUserDialogInfo::BtnNext,      &TMzUserDialogInfo::ChkCaseSentitive,
    &TMzUserDialogInfo::ChkWholeWords, &TMzUserDialogInfo::GrpDirection, &TMzUserDialogInfo::GrpFields,
    &TMzUserDialogInfo::GrpOptions,    &TMzUserDialogInfo::GrpOrigin,    &TMzUserDialogInfo::LblSearchText,
    &TMzUserDialogInfo::RbBackward,    &TMzUserDialogInfo::RbForward,    &TMzUserDialogInfo::RbFromBeginning,
    &TMzUserDialogInfo::RbFromCursor};
}  // namespace

void TMzUserDialogInfo::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TMzUserDialogInfo*>(Source);
  if (s == nullptr) return TPersistent::Assign(Source);
  for (auto member : kCaptions) this->*member = s->*member;
}

TMzUserIntl::TMzUserIntl(TComponent* AOwner)
    : TComponent(AOwner),
      font_(std::make_unique<TFont>()),
      messages_(std::make_unique<TMzUserMessages>()),
      info_(std::make_unique<TMzUserDialogInfo>()) {
  font_->SetName("MS Sans Serif");
  font_->SetSize(9);
}

TMzUserIntl::~TMzUserIntl() = default;

// Copies the contents into this object's own font, messages and captions. The pointers are never
// shared, so either object can be freed first.
void TMzUserIntl::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TMzUserIntl*>(Source);
  if (s == nullptr) return TComponent::Assign(Source);
  font_->Assign(s->font_.get());
  messages_->Assign(s->messages_.get());
  info_->Assign(s->info_.get());
}

// --- The search

bool SearchTextMatches(const AnsiString& FieldText, const AnsiString& Text, bool WholeWords,
                       bool CaseSensitive) {
  // Ignoring case is done by raising both sides to upper case, so the comparisons below stay the
  // same for both modes.
  const AnsiString field = CaseSensitive ? FieldText : AnsiUpperCase(FieldText);
  const AnsiString text = CaseSensitive ? Text : AnsiUpperCase(Text);
  // Whole words means the entire field: "red" matches a field "red" but not "dark red".
  if (WholeWords) return field == text;
  // An empty text matches any field here, while with whole words it matches only an empty one.
  return text.empty() || AnsiPos(text, field) > 0;
}

namespace {

// The grid's data column showing the field; the last column when none does.
int ColumnOfField(TwwDBGrid& grid, const AnsiString& fieldName) {
  for (int i = 0; i < grid.FieldCount(); ++i)
    if (TField* f = grid.Fields(i); f != nullptr && SameText(f->FieldName, fieldName)) return i;
  // With no columns at all this gives -1, which SearchDataSet tests before it reads any text.
  return grid.FieldCount() - 1;
}

}  // namespace

// Moves the data set itself: on a hit it stays on the matching record, on a miss or an error it
// goes back to where it was. With record 5 of 10 current, a forward search tests 6 to 10 and a
// backward one 4 to 1; from the beginning they test 1 to 10 and 10 to 1.
bool SearchDataSet(TwwDBGrid* Grid, const AnsiString& FieldName, const AnsiString& Text, bool FromBeginning,
                   bool Backward, bool WholeWords, bool CaseSensitive) {
  TDataSet* ds = Grid != nullptr ? Grid->DataSet() : nullptr;
  if (ds == nullptr || !ds->Active()) return false;
  // Settles a pending edit or insert before the cursor moves away from the record.
  ds->CheckBrowseMode();
  (void)ds->FieldByName(FieldName);  // the platform's field-not-found error
  // Keeps the grid from redrawing on every step. Each way out from here on has to call
  // EnableControls once, or the grid would stop following its data.
  ds->DisableControls();
  TBookmark start = ds->GetBookmark();
  bool found = false;
  try {
    // Never the record the search starts on, unless from the beginning.
    if (Backward)
      ds->Prior();
    else
      ds->Next();
    // This overrides the step just made. For a backward search the beginning is the last record.
    if (FromBeginning) {
      if (Backward)
        ds->Last();
      else
        ds->First();
    }
    const int column = ColumnOfField(*Grid, FieldName);
    if (column >= 0) {
      // A step that finds no further record sets Eof or Bof. A forward search started on the last
      // record therefore tests nothing and fails.
      while (!(Backward ? ds->Bof() : ds->Eof())) {
        // Compares what the column displays, not the stored value. Trailing blanks are cut from
        // the field only, so "abc  " equals a searched "abc" but not the other way round.
        if (SearchTextMatches(TrimRight(Grid->ColumnDisplayText(column)), Text, WholeWords, CaseSensitive)) {
          found = true;
          break;
        }
        if (Backward)
          ds->Prior();
        else
          ds->Next();
      }
    }
    if (!found) ds->GotoBookmark(start);
  } catch (...) {
    if (!found) {
      try {
        // A failure to return to the bookmark is swallowed, so that the first error is the one the
        // caller sees.
        ds->GotoBookmark(start);
      } catch (const Exception&) {
      }
    }
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return found;
}

// --- The component

TMzSearchDialog::TMzSearchDialog(TComponent* AOwner) : TwwCustomDialog(AOwner) {}

TMzSearchDialog::~TMzSearchDialog() = default;

// The free notification is what lets Notification clear the pointer when the grid is destroyed
// first. It is withdrawn from the old grid before the new one is registered.
void TMzSearchDialog::SetSearchGrid(TwwDBGrid* Value) {
  if (grid_ == Value) return;
  if (grid_ != nullptr) grid_->RemoveFreeNotification(this);
  grid_ = Value;
  if (grid_ != nullptr) grid_->FreeNotification(this);
}

// Works like SetSearchGrid. Setting null brings back the built-in messages.
void TMzSearchDialog::SetUserIntl(TMzUserIntl* Value) {
  if (intl_ == Value) return;
  if (intl_ != nullptr) intl_->RemoveFreeNotification(this);
  intl_ = Value;
  if (intl_ != nullptr) intl_->FreeNotification(this);
}

// On removal only the pointers are cleared; the component going away is not touched further.
void TMzSearchDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TwwCustomDialog::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == grid_) grid_ = nullptr;
  if (AComponent == intl_) intl_ = nullptr;
}

// Chosen anew at each use, so a UserIntl set or removed while the dialog is open takes effect with
// the next message.
const TMzUserMessages& TMzSearchDialog::Messages() const {
  return intl_ != nullptr ? *intl_->UserMessages() : messages_;
}

TDataSet* TMzSearchDialog::GetDataSet() {
  if (grid_ == nullptr || grid_->DataSource() == nullptr) return nullptr;
  return grid_->DataSource()->DataSet();
}

// Run by Execute and again before each search, because the data set can be closed while the window
// is open.
void TMzSearchDialog::CheckDataSet() {
  TDataSet* ds = GetDataSet();
  if (ds == nullptr || !ds->Active()) throw ESearchError(Messages().NoDataSet);
}

void TMzSearchDialog::DoInitDialog() {
  if (OnInitDialog) OnInitDialog(this, dialog_);
}

// Fails with ESearchError before any window is created if there is no active data set. Options
// changed by the user in the window are not copied back to the component.
bool TMzSearchDialog::Execute() {
  CheckDataSet();
  auto* form = static_cast<TfrmSearchDlg*>(CreateForm(TfrmSearchDlg::StaticClass(), Application));
  TModalResult result = mrNone;
  try {
    // Has to be set before ShowModal, since FormShow returns at once without it.
    form->search_ = this;
    form->cbbText->SetText(lastText_);
    form->SetCaption(Caption);
    form->chkCase->SetChecked(CaseSensitive);
    form->chkWholeWords->SetChecked(WholeWordsOnly);
    (Direction == sdForward ? form->rbForward : form->rbBackward)->SetChecked(true);
    (Origin == soFromCursor ? form->rbCursor : form->rbBeginning)->SetChecked(true);
    form->FillFields(GetDataSet(), SortFields);
    result = form->ShowModal();
  } catch (...) {
    // The same clean-up as on the normal path: the text must be read before the form is freed, and
    // dialog_ cleared so that it does not point to a dead window.
    lastText_ = form->cbbText->Text();
    dialog_ = nullptr;
    SetForm(nullptr);
    form->Free();
    throw;
  }
  lastText_ = form->cbbText->Text();
  dialog_ = nullptr;
  SetForm(nullptr);
  form->Free();
  return result == mrOk;
}

// --- The window

TfrmSearchDlg::TfrmSearchDlg(TComponent* AOwner) : TForm(AOwner) {}

namespace {

// The form is both owner and parent, so the group is freed together with it.
TGroupBox* NewGroup(TForm* form, const char* name, const char* caption, int left, int top, int width,
                    int height) {
  auto* g = new TGroupBox(form);
  g->SetName(name);
  g->SetParent(form);
  g->SetCaption(caption);
  g->SetBounds(left, top, width, height);
  return g;
}

template <class T>
T* NewChoice(TForm* form, TWinControl* parent, const char* name, const char* caption, int top) {
  // Owned by the form but placed in the group, so the bounds below are relative to the group. In a
  // group 170 wide the control gets 170 - 20 = 150, which leaves 10 on each side.
  auto* c = new T(form);
  c->SetName(name);
  c->SetParent(parent);
  c->SetCaption(caption);
  c->SetBounds(10, top, parent->Width() - 20, 17);
  return c;
}

}  // namespace

// Builds the window with its default English captions. FormShow may replace them later, so no code
// should rely on a caption's text.
void TfrmSearchDlg::Define() {
  SetName("frmSearchDlg");
  SetCaption("Find text");
  SetBorderStyle(bsDialog);
  FormStyle = fsStayOnTop;
  Position = poDesktopCenter;
  KeyPreview = true;
  SetClientWidth(440);
  SetClientHeight(184);

  lblSearchText = new TLabel(this);
  lblSearchText->SetName("lblSearchText");
  lblSearchText->SetParent(this);
  lblSearchText->SetCaption("&Text to find");
  lblSearchText->SetBounds(8, 12, 84, 16);
  cbbText = new TComboBox(this);
  cbbText->SetName("cbbText");
  cbbText->SetParent(this);
  cbbText->Style = csSimple;
  cbbText->SetBounds(96, 8, 226, 22);
  cbbText->OnKeyDown = TKeyEvent(this, &TfrmSearchDlg::cbbTextKeyDown);
  // The label's accelerator key moves the focus to the text box.
  lblSearchText->FocusControl = cbbText;

  btnNext = new TButton(this);
  btnNext->SetName("btnNext");
  btnNext->SetParent(this);
  btnNext->SetCaption("&Next");
  btnNext->Default = true;
  btnNext->SetBounds(330, 8, 102, 26);
  btnNext->OnClick = TNotifyEvent(this, &TfrmSearchDlg::btnNextClick);
  btnClose = new TButton(this);
  btnClose->SetName("btnClose");
  btnClose->SetParent(this);
  btnClose->SetCaption("Cl&ose");
  btnClose->Cancel = true;
  btnClose->SetBounds(330, 40, 102, 26);
  btnClose->OnClick = TNotifyEvent(this, &TfrmSearchDlg::btnCloseClick);

  grpOptions = NewGroup(this, "grpOptions", "Options", 8, 38, 170, 66);
  chkCase = NewChoice<TMzCheckBox>(this, grpOptions, "chkCase", "&Case sentitive", 20);
  chkWholeWords = NewChoice<TMzCheckBox>(this, grpOptions, "chkWholeWords", "&Whole words only", 42);
  grpDirection = NewGroup(this, "grpDirection", "Direction", 184, 38, 138, 66);
  rbForward = NewChoice<TMzRadioButton>(this, grpDirection, "rbForward", "Forwar&d", 20);
  rbBackward = NewChoice<TMzRadioButton>(this, grpDirection, "rbBackward", "&Backward", 42);
  grpOrigin = NewGroup(this, "grpOrigin", "Origin", 8, 110, 170, 66);
  rbCursor = NewChoice<TMzRadioButton>(this, grpOrigin, "rbCursor", "&From cursor", 20);
  rbBeginning = NewChoice<TMzRadioButton>(this, grpOrigin, "rbBeginning", "From b&eginning", 42);
  rbBeginning->OnClick = TNotifyEvent(this, &TfrmSearchDlg::rbBeginningClick);
  grpFields = NewGroup(this, "grpFields", "&Search Field", 184, 110, 248, 66);
  cbbFields = new TComboBox(this);
  cbbFields->SetName("cbbFields");
  cbbFields->SetParent(grpFields);
  // An owner-drawn list shows only what cbbFieldsDrawItem paints, in rows of the height that
  // FormShow sets.
  cbbFields->Style = csOwnerDrawFixed;
  cbbFields->SetBounds(10, 26, 228, 22);
  cbbFields->OnChange = TNotifyEvent(this, &TfrmSearchDlg::cbbFieldsChange);
  cbbFields->OnDrawItem = TDrawItemEvent(this, &TfrmSearchDlg::cbbFieldsDrawItem);

  OnShow = TNotifyEvent(this, &TfrmSearchDlg::FormShow);
  OnActivate = TNotifyEvent(this, &TfrmSearchDlg::FormActivate);
}

// Builds one line per visible field, label and field name joined by a tab, so that sorting keeps
// the pairs together. The lines are then split into the combo box and fieldNames_, which must stay
// parallel: the same index means the same field.
void TfrmSearchDlg::FillFields(TDataSet* DataSet, TSearchSortFields Sort) {
  std::vector<AnsiString> lines;
  if (DataSet != nullptr)
    for (int i = 0; i < DataSet->FieldCount(); ++i)
      if (TField* f = DataSet->Fields()[i]; f->Visible)
        lines.push_back(f->DisplayLabel() + "\t" + f->FieldName);
  // The label leads the line and so decides the order: "Age" with field F2 comes before "Name"
  // with field F1. Otherwise the data set's own field order stays.
  if (Sort != sfSortByFieldNo)
    std::stable_sort(lines.begin(), lines.end(),
                     [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; });
  cbbFields->Items()->Clear();
  fieldNames_.clear();
  for (const AnsiString& line : lines) {
    // Splits at the first tab, so a display label must not contain one.
    const std::size_t tab = line.find('\t');
    cbbFields->Items()->Add(line.substr(0, tab));
    fieldNames_.push_back(line.substr(tab + 1));
  }
  if (!lines.empty()) cbbFields->SetItemIndex(0);
}

// Translates the chosen label back to its field name through the parallel list. With nothing
// selected the result is empty.
AnsiString TfrmSearchDlg::SelectedFieldName() const {
  const int i = cbbFields->ItemIndex();
  return i >= 0 && i < int(fieldNames_.size()) ? fieldNames_[i] : AnsiString();
}

// Replaces the font and the captions of buttons, groups and choices without testing for blanks, so
// an empty text in Intl leaves its control without a caption.
void TfrmSearchDlg::ApplyUserIntl(const TMzUserIntl& Intl) {
  Font()->Assign(Intl.DialogFont());
  const TMzUserDialogInfo& t = *Intl.UserDialogInfo();
  btnClose->SetCaption(t.BtnClose);
  btnNext->SetCaption(t.BtnNext);
  chkCase->SetCaption(t.ChkCaseSentitive);
  chkWholeWords->SetCaption(t.ChkWholeWords);
  grpDirection->SetCaption(t.GrpDirection);
  grpFields->SetCaption(t.GrpFields);
  grpOptions->SetCaption(t.GrpOptions);
  grpOrigin->SetCaption(t.GrpOrigin);
  lblSearchText->SetCaption(t.LblSearchText);
  rbBackward->SetCaption(t.RbBackward);
  rbForward->SetCaption(t.RbForward);
  rbBeginning->SetCaption(t.RbFromBeginning);
  rbCursor->SetCaption(t.RbFromCursor);
}

void TfrmSearchDlg::FormShow(TObject*) {
  if (search_ == nullptr) return;
  if (search_->intl_ != nullptr) ApplyUserIntl(*search_->intl_);
  // Set before DoInitDialog below, which passes dialog_ to the event handler.
  search_->dialog_ = this;
  search_->SetForm(this);
  Canvas()->Font()->Assign(cbbFields->Font());
  // The height is measured with the combo box's own font. The 2 extra pixels leave room for the
  // text, which is drawn 1 pixel below the top of its row.
  cbbFields->ItemHeight = Canvas()->TextHeight("A") + 2;
  // Comes last, so that a handler can still change the captions and sizes set above.
  search_->DoInitDialog();
}

void TfrmSearchDlg::FormActivate(TObject*) {
  if (cbbText->CanFocus()) cbbText->SetFocus();
}

// One search step. BeforeSearch runs first, and the text, field and options are read after it, so
// changes made by its handler count for this search.
void TfrmSearchDlg::SearchNext() {
  if (search_ == nullptr) return;
  if (search_->BeforeSearch) search_->BeforeSearch(search_, this);
  // With messages switched off a blank text is not stopped here; it goes on to SearchDataSet,
  // where without whole words it matches the first record tested.
  if (search_->ShowMessages && cbbText->Text().empty()) {
    MessageDlg(search_->Messages().SearchedTextBlank, mtError, {mbOK}, 0);
    if (cbbText->CanFocus()) cbbText->SetFocus();
    return;
  }
  search_->CheckDataSet();
  const AnsiString field = SelectedFieldName();
  const AnsiString text = cbbText->Text();
  const bool fromBeginning = rbBeginning->Checked();
  bool found = SearchDataSet(search_->grid_, field, text, fromBeginning, !rbForward->Checked(),
                             chkWholeWords->Checked(), chkCase->Checked());
  // Switches to the cursor after a search from the beginning. Otherwise the next press would find
  // the same first match again instead of going on.
  if (fromBeginning) rbCursor->SetChecked(true);
  // The event runs before the not-found message and is raised for hits and misses alike.
  if (search_->AfterSearch) search_->AfterSearch(search_, this, found);
  if (!found && search_->ShowMessages)
    MessageDlg(Format(search_->Messages().SearchedTextNotFound, {text}), mtInformation, {mbOK}, 0);
}

// An EAbort, for example from a BeforeSearch handler, ends the search silently; other exceptions
// go on to the caller.
void TfrmSearchDlg::btnNextClick(TObject*) {
  try {
    SearchNext();
  } catch (const EAbort&) {
  }
}

void TfrmSearchDlg::btnCloseClick(TObject*) { Close(); }

void TfrmSearchDlg::rbBeginningClick(TObject*) {
  // Keeps one of the two origins chosen when this one has lost its mark.
  if (!rbBeginning->Checked()) rbCursor->SetChecked(true);
}

void TfrmSearchDlg::cbbFieldsChange(TObject*) {
  // The index test also guards the Strings call below, which needs a selected entry.
  if (search_ != nullptr && search_->OnSelectField && cbbFields->ItemIndex() >= 0)
    search_->OnSelectField(search_, this, SelectedFieldName(),
                           cbbFields->Items()->Strings(cbbFields->ItemIndex()));
}

void TfrmSearchDlg::cbbTextKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    // Zeroing the key marks it as handled. Escape and Enter then go through the buttons, so they
    // do the same as a mouse click.
    Key = 0;
    btnClose->Click();
  } else if (Key == VK_RETURN) {
    Key = 0;
    btnNext->Click();
  }
}

void TfrmSearchDlg::cbbFieldsDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* c = cbbFields->Canvas();
  // An index outside the list, such as -1 when nothing is selected, is left unpainted.
  if (c == nullptr || Index < 0 || Index >= cbbFields->Items()->Count()) return;
  c->FillRect(Rect);
  c->TextOut(Rect.Left + 2, Rect.Top + 1, cbbFields->Items()->Strings(Index));
}

}  // namespace dizo
