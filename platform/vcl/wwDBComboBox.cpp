/*
 * Keeps two lists in step: the full lines held here and the inherited list, which gets their
 * display parts. A change to the lines rebuilds the shown list and then reads the field again.
 * DataChange maps the field's text to a line, and UpdateData maps the combo's text back through
 * Value. Both lists are addressed by the same index, so the shown one must keep the order of the
 * lines.
 */
#include "platform/vcl/wwDBComboBox.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDBCustomComboBox)
VCL_IMPLEMENT_CLASS(TwwDBComboBox)

VCL_PUBLISHED(TwwDBCustomComboBox) {
  Prop(
      "Items", [](TwwDBCustomComboBox& c) { return c.Items(); },
      [](TwwDBCustomComboBox& c, TStrings* s) {
        if (s == nullptr)
          c.Items()->Clear();
        else
          c.Items()->Assign(s);
      });
  Prop("MapList", &TwwDBCustomComboBox::MapList, &TwwDBCustomComboBox::SetMapList);
}

namespace {

// Without a tab find gives npos, and substr then returns the whole line.
AnsiString DisplayPart(const AnsiString& line) { return line.substr(0, line.find('\t')); }

AnsiString ValuePart(const AnsiString& line) {
  size_t tab = line.find('\t');
  // "Red<TAB>R" stores "R"; a line without a tab, such as "Red", stores itself.
  return tab == AnsiString::npos ? line : line.substr(tab + 1);
}

}  // namespace

TwwDBCustomComboBox::TwwDBCustomComboBox(TComponent* AOwner)
    : TDBComboBox(AOwner), lines_(std::make_unique<TStringList>()) {
  lines_->OnChange = TNotifyEvent::Function([this](TObject* s) { LinesChanged(s); });
}

// The handler captures this, so it is unhooked before the members go.
TwwDBCustomComboBox::~TwwDBCustomComboBox() { lines_->OnChange = nullptr; }

void TwwDBCustomComboBox::LinesChanged(TObject*) {
  // Read before the list is cleared; the selection is put back by position, not by text.
  int index = ItemIndex();
  TStrings* shown = TCustomComboBox::Items();
  shown->BeginUpdate();
  shown->Clear();
  for (int i = 0; i < lines_->Count(); ++i) shown->Add(DisplayPart(lines_->Get(i)));
  shown->EndUpdate();
  if (index >= 0 && index < shown->Count()) SetItemIndex(index);
  DataChange(this);
}

void TwwDBCustomComboBox::SetMapList(bool value) {
  mapList_ = value;
  DataChange(this);
}

AnsiString TwwDBCustomComboBox::ItemValue(int index) const {
  if (index < 0 || index >= lines_->Count()) return {};
  return mapList_ ? ValuePart(lines_->Get(index)) : DisplayPart(lines_->Get(index));
}

AnsiString TwwDBCustomComboBox::ItemDisplay(int index) const {
  return index >= 0 && index < lines_->Count() ? DisplayPart(lines_->Get(index)) : AnsiString();
}

// Where several lines store the same value, the first one is found.
int TwwDBCustomComboBox::IndexOfValue(const AnsiString& value) const {
  for (int i = 0; i < lines_->Count(); ++i)
    if (SameText(ItemValue(i), value)) return i;
  return -1;
}

AnsiString TwwDBCustomComboBox::DisplayTextOf(const AnsiString& value) const {
  int index = IndexOfValue(value);
  return index >= 0 ? ItemDisplay(index) : value;
}

AnsiString TwwDBCustomComboBox::Value() const {
  AnsiString text = Text();
  // The chosen line is tried first because display texts may repeat: with "Other<TAB>1" and
  // "Other<TAB>2", choosing the second must give "2" under MapList, while the scan below would
  // stop at "1".
  if (ItemIndex() >= 0 && ItemDisplay(ItemIndex()) == text) return ItemValue(ItemIndex());
  for (int i = 0; i < lines_->Count(); ++i)
    if (ItemDisplay(i) == text) return ItemValue(i);
  return text;
}

void TwwDBCustomComboBox::DataChange(TObject*) {
  if (lines_ == nullptr) return;
  TField* f = DataLink()->Field();
  AnsiString value = f != nullptr ? f->Text() : AnsiString();
  // An empty text, or no field at all, picks no line, even where a line stores the empty value.
  int index = value.empty() ? -1 : IndexOfValue(value);
  AnsiString shown = index >= 0 ? ItemDisplay(index) : Style == csDropDownList ? AnsiString() : value;
  ReadOnly = f == nullptr || !DataLink()->CanModify();
  // Showing what already shows would lose the selection being typed over.
  if (index == ItemIndex() && shown == Text()) return;
  showing_ = true;
  SetItemIndex(index);
  // A value no line has shows as it is, unless only lines can show.
  if (index < 0) SetText(shown);
  showing_ = false;
}

void TwwDBCustomComboBox::UpdateData(TObject*) {
  if (TField* f = DataLink()->Field()) f->SetText(Value());
}

TwwDBComboBox::TwwDBComboBox(TComponent* AOwner) : TwwDBCustomComboBox(AOwner) {}

}  // namespace vcl
