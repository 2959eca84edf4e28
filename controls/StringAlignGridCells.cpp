/*
 * Implements the settings of a cell, column or row and the record they are stored in. Unset fields
 * hold a default value or a null object, and the Make methods create an object on first use from
 * the grid's own one and tie its changes to a repaint. Saving puts a tag before each set field;
 * loading reads tag by tag, and builds fonts, brushes and controls in temporaries before assigning
 * them. The records carry no lengths or field names, so each write function and its read function
 * must keep the same order.
 */
#include "controls/StringAlignGridCells.h"

#include "controls/StringAlignGrid.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

// The names stand in the order of the enumerators in the header, so a change to one list has to be
// made in the other too.
VCL_IMPLEMENT_ENUM(TMyAlign, "alRight", "alLeft", "alCenter", "alDefault")
VCL_IMPLEMENT_ENUM(T_Wordwrap, "ww_none", "ww_wordwrap", "ww_ellipsis", "ww_default")
VCL_IMPLEMENT_ENUM(T_nextcell, "nc_rightdown", "nc_downright", "nc_leftdown", "nc_downleft", "nc_leftup",
                   "nc_upleft", "nc_rightup", "nc_upright")
VCL_IMPLEMENT_ENUM(T_lastcell, "lc_newcolrow", "lc_stop", "lc_first", "lc_exit")
VCL_IMPLEMENT_CLASS(TMyFont)
VCL_IMPLEMENT_CLASS(TMyBrush)
VCL_IMPLEMENT_CLASS(TGridStrings)
VCL_IMPLEMENT_CLASS(TControlInfo)
VCL_IMPLEMENT_CLASS(TCellProperties)

namespace {

// Builds the change handler shared by fonts, brushes and control infos. It captures the bare grid
// pointer, so the grid must outlive the objects that hold the handler; with a null grid the
// handler does nothing.
vcl::TNotifyEvent Repaint(TStringAlignGrid* grid) {
  return vcl::TNotifyEvent::Function([grid](vcl::TObject*) {
    if (grid != nullptr) grid->Invalidate();
  });
}

// Settings record tags.
enum Tag {
  // These numbers are written into saved records, so the order must stay as it is and a new tag
  // belongs at the end. Zero is the end mark and can't be used for a field.
  tagEnd,
  tagAlignment,
  tagWordwrap,
  tagEditable,
  tagBrush,
  tagSelectedBrush,
  tagFont,
  tagSelectedFont,
  tagEditMask,
  tagControl
};

}  // namespace

TMyFont::TMyFont(TStringAlignGrid* grid) { OnChange = Repaint(grid); }
TMyBrush::TMyBrush(TStringAlignGrid* grid) { OnChange = Repaint(grid); }

// ---------------------------------------------------------------------------
// TGridStrings

void TGridStrings::Assign(const vcl::TPersistent* source) {
  vcl::TStringList::Assign(source);
  // Resetting first keeps the old settings from surviving when the source is a plain string list.
  // Delimiter isn't reset, so in that case it stays as it was.
  ListOnly = false;
  DropDownCount = 8;
  if (auto* other = dynamic_cast<const TGridStrings*>(source)) {
    ListOnly = other->ListOnly;
    DropDownCount = other->DropDownCount;
    Delimiter = other->Delimiter;
  }
}

// ---------------------------------------------------------------------------
// TControlInfo

TControlInfo::~TControlInfo() = default;

void TControlInfo::Changed() {
  if (OnChange) OnChange(this);
}

// Drops whatever the new kind has no use for, then reports a single change. Going from kind 4 with
// text "x" to kind 1 keeps "x"; going on to kind 3 clears it and makes an empty pick list.
// Pointers got from PickList() die when the kind leaves 3.
void TControlInfo::SetKind(Byte kind) {
  if (kind == kind_) return;
  kind_ = kind;
  // The value text stays with the two kinds that have no other texts.
  if (kind != 1 && kind != 4) valueText_.clear();
  if (kind != 2) {
    checked_.clear();
    unchecked_.clear();
  }
  if (kind == 3) {
    if (!pickList_) pickList_ = std::make_unique<TGridStrings>();
  } else {
    pickList_.reset();
  }
  Changed();
}

// Text for any kind but 4 is silently ignored, so the kind must be set before the text. Setting
// the same text again reports no change and so causes no repaint.
void TControlInfo::SetValueText(const AnsiString& text) {
  if (kind_ != 4 || text == valueText_) return;
  valueText_ = text;
  Changed();
}

void TControlInfo::SetCheckedValue(const AnsiString& text) {
  if (kind_ != 2 || text == checked_) return;
  checked_ = text;
  Changed();
}

void TControlInfo::SetUncheckedValue(const AnsiString& text) {
  if (kind_ != 2 || text == unchecked_) return;
  unchecked_ = text;
  Changed();
}

// Unlike the other setters this one reports a change even for equal text. Lines changed directly
// through PickList() don't pass here and raise no OnChange.
void TControlInfo::SetPickListText(const AnsiString& text) {
  if (kind_ != 3 || !pickList_) return;
  pickList_->SetText(text);
  Changed();
}

// Copies the fields directly instead of through the setters, whose kind checks would drop texts
// and which would each report a change. OnChange itself is not copied, so the target keeps its own
// handler.
void TControlInfo::Assign(const TControlInfo* source) {
  if (source == nullptr) {
    kind_ = 0;
    valueText_.clear();
    checked_.clear();
    unchecked_.clear();
    pickList_.reset();
  } else {
    kind_ = source->kind_;
    valueText_ = source->valueText_;
    checked_ = source->checked_;
    unchecked_ = source->unchecked_;
    if (source->pickList_) {
      // An existing list is reused, so pointers to it stay valid, and the lines are copied, so the
      // two infos never share a list.
      if (!pickList_) pickList_ = std::make_unique<TGridStrings>();
      pickList_->Assign(source->pickList_.get());
    } else {
      pickList_.reset();
    }
  }
  Changed();
}

// ---------------------------------------------------------------------------
// Records

void WriteFontRecord(vcl::TWriter& writer, const vcl::TFont& font) {
  writer.WriteInteger(int(font.Color()));
  writer.WriteInteger(font.Height());
  writer.WriteString(font.Name());
  writer.WriteInteger(int(font.Pitch()));
  // The style set is packed into one integer, a bit for each style: bold with underline gives 1 +
  // 4 = 5.
  int style = 0;
  if (font.Style().Contains(vcl::fsBold)) style |= 1;
  if (font.Style().Contains(vcl::fsItalic)) style |= 2;
  if (font.Style().Contains(vcl::fsUnderline)) style |= 4;
  if (font.Style().Contains(vcl::fsStrikeOut)) style |= 8;
  writer.WriteInteger(style);
}

// Reads all five values before it touches the font, so a read that throws leaves the font as it
// was.
void ReadFontRecord(vcl::TReader& reader, vcl::TFont& font) {
  vcl::TColor color = vcl::TColor(reader.ReadInteger());
  int height = reader.ReadInteger();
  AnsiString name = reader.ReadString();
  int pitch = reader.ReadInteger();
  int bits = reader.ReadInteger();
  font.SetColor(color);
  font.SetHeight(height);
  font.SetName(name);
  // Any number other than 1 or 2 falls back to the default pitch instead of failing.
  font.SetPitch(pitch == 1 ? vcl::fpVariable : pitch == 2 ? vcl::fpFixed : vcl::fpDefault);
  vcl::TFontStyles style;
  if (bits & 1) style.Include(vcl::fsBold);
  if (bits & 2) style.Include(vcl::fsItalic);
  if (bits & 4) style.Include(vcl::fsUnderline);
  if (bits & 8) style.Include(vcl::fsStrikeOut);
  font.SetStyle(style);
}

void WriteBrushRecord(vcl::TWriter& writer, const vcl::TBrush& brush) {
  writer.WriteInteger(int(brush.Color()));
  writer.WriteInteger(int(brush.Style()));
}

void ReadBrushRecord(vcl::TReader& reader, vcl::TBrush& brush) {
  vcl::TColor color = vcl::TColor(reader.ReadInteger());
  int style = reader.ReadInteger();
  // The check comes before both setters, so an invalid style leaves the color unchanged too.
  if (style < vcl::bsSolid || style > vcl::bsDiagCross) throw vcl::EReadError("Invalid brush style");
  brush.SetColor(color);
  brush.SetStyle(vcl::TBrushStyle(style));
}

namespace {

// Control record: kind, value text, pick-list record, checked and unchecked
// values. A control without a pick list writes 8, False and no lines.
void WriteControlRecord(vcl::TWriter& writer, const TControlInfo& info) {
  writer.WriteInteger(info.Kind());
  writer.WriteString(info.ValueText());
  const TGridStrings* list = info.PickList();
  writer.WriteInteger(list ? list->DropDownCount : 8);
  writer.WriteBoolean(list ? list->ListOnly : false);
  writer.WriteString(list ? list->Text() : AnsiString());
  writer.WriteString(info.CheckedValue());
  writer.WriteString(info.UncheckedValue());
}

void ReadControlRecord(vcl::TReader& reader, TControlInfo& info) {
  int kind = reader.ReadInteger();
  // Refuses an unknown kind before the cast to Byte, which would turn 256 into 0.
  if (kind < 0 || kind > 4) throw vcl::EReadError(vcl::Format("Invalid cell control kind %d", {kind}));
  AnsiString value = reader.ReadString();
  int dropDownCount = reader.ReadInteger();
  bool listOnly = reader.ReadBoolean();
  AnsiString lines = reader.ReadString();
  AnsiString checked = reader.ReadString();
  AnsiString unchecked = reader.ReadString();
  // The value text is set under kind 4 only, and kind 1 keeps it too.
  info.SetKind(4);
  info.SetValueText(value);
  info.SetKind(Byte(kind));
  // These setters act only under kind 2, so for other kinds the two stored texts are read to keep
  // the stream in step and then dropped.
  info.SetCheckedValue(checked);
  info.SetUncheckedValue(unchecked);
  // Only a pick-list control has a list to read the record into.
  if (TGridStrings* list = info.PickList()) {
    list->SetText(lines);
    list->DropDownCount = dropDownCount;
    list->ListOnly = listOnly;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCellProperties

TCellProperties::~TCellProperties() = default;

// Returns the brush in the slot, which keeps ownership. A new one starts as a copy of the grid's
// brush, so a caller that changes only the color keeps the grid's style. Without a grid it starts
// with the class defaults.
TMyBrush* TCellProperties::MakeBrush(std::unique_ptr<TMyBrush>& slot) {
  if (!slot) {
    slot = std::make_unique<TMyBrush>(Grid);
    if (Grid != nullptr) slot->Assign(Grid->GridBrush());
    slot->OnChange = Repaint(Grid);
  }
  return slot.get();
}

TMyFont* TCellProperties::MakeFont(std::unique_ptr<TMyFont>& slot) {
  if (!slot) {
    slot = std::make_unique<TMyFont>(Grid);
    if (Grid != nullptr) slot->Assign(Grid->Font());
    slot->OnChange = Repaint(Grid);
  }
  return slot.get();
}

// A new info starts as a copy of the grid's default control info, or as kind 0 when there is no
// grid. OnChange is set after the copy, so making the object doesn't repaint.
TControlInfo* TCellProperties::MakeControlInfo() {
  if (!ControlInfo) {
    ControlInfo = std::make_unique<TControlInfo>();
    if (Grid != nullptr) ControlInfo->Assign(Grid->DefaultControlInfo());
    ControlInfo->OnChange = Repaint(Grid);
  }
  return ControlInfo.get();
}

// Fields at their unset value are left out. An entry that is only centered and not editable writes
// 1, 2, 3, 1, 0: the alignment tag and alCenter, the edit tag and 1, then the end tag.
void TCellProperties::WriteTo(vcl::TWriter& writer) const {
  if (Alignment != alDefault) {
    writer.WriteInteger(tagAlignment);
    writer.WriteInteger(Alignment);
  }
  if (Wordwrap != ww_default) {
    writer.WriteInteger(tagWordwrap);
    writer.WriteInteger(Wordwrap);
  }
  if (Editable != 0) {
    writer.WriteInteger(tagEditable);
    writer.WriteInteger(Editable);
  }
  if (Brush) {
    writer.WriteInteger(tagBrush);
    WriteBrushRecord(writer, *Brush);
  }
  if (SelectedBrush) {
    writer.WriteInteger(tagSelectedBrush);
    WriteBrushRecord(writer, *SelectedBrush);
  }
  if (Font) {
    writer.WriteInteger(tagFont);
    WriteFontRecord(writer, *Font);
  }
  if (SelectedFont) {
    writer.WriteInteger(tagSelectedFont);
    WriteFontRecord(writer, *SelectedFont);
  }
  if (!EditMask.empty()) {
    writer.WriteInteger(tagEditMask);
    // Written with WriteStr, unlike the strings in the font and control records, so it has to be
    // read back with ReadStr.
    writer.WriteStr(EditMask);
  }
  if (ControlInfo && ControlInfo->Kind() != 0) {
    writer.WriteInteger(tagControl);
    WriteControlRecord(writer, *ControlInfo);
  }
  writer.WriteInteger(tagEnd);
}

void TCellProperties::ReadTag(int tag, vcl::TReader& reader) {
  // Reads an integer and accepts 0 up to and including last, so the casts below can only yield
  // declared values.
  auto enumValue = [&](int last) {
    int v = reader.ReadInteger();
    if (v < 0 || v > last) throw vcl::EReadError(vcl::Format("Invalid value %d of tag %d", {v, tag}));
    return v;
  };
  // Fonts, brushes and controls are read whole into a temporary first.
  auto readBrush = [&](std::unique_ptr<TMyBrush>& slot) {
    // The temporary has no grid, so filling it repaints nothing, and if the record is bad the
    // entry's own brush stays untouched.
    TMyBrush read(nullptr);
    ReadBrushRecord(reader, read);
    MakeBrush(slot)->Assign(&read);
  };
  auto readFont = [&](std::unique_ptr<TMyFont>& slot) {
    TMyFont read(nullptr);
    // The record holds only color, height, name, pitch and style; starting from the grid's font
    // supplies the rest.
    read.Assign(Grid != nullptr ? Grid->Font() : nullptr);
    ReadFontRecord(reader, read);
    MakeFont(slot)->Assign(&read);
  };
  switch (tag) {
    case tagAlignment:
      Alignment = TMyAlign(enumValue(alDefault));
      break;
    case tagWordwrap:
      Wordwrap = T_Wordwrap(enumValue(ww_default));
      break;
    case tagEditable:
      Editable = Byte(enumValue(2));
      break;
    case tagBrush:
      readBrush(Brush);
      break;
    case tagSelectedBrush:
      readBrush(SelectedBrush);
      break;
    case tagFont:
      readFont(Font);
      break;
    case tagSelectedFont:
      readFont(SelectedFont);
      break;
    case tagEditMask:
      EditMask = reader.ReadStr();
      break;
    case tagControl: {
      TControlInfo read;
      ReadControlRecord(reader, read);
      MakeControlInfo()->Assign(&read);
      break;
    }
    default:
      // Passes over one value, so a tag unknown to a reader can be skipped only if a single value
      // follows it.
      reader.SkipValue();
      break;
  }
}

// Fields without a tag in the record keep their present value, so an entry has to be empty
// beforehand to match the record exactly.
void TCellProperties::ReadFrom(vcl::TReader& reader) {
  for (int tag = reader.ReadInteger(); tag != tagEnd; tag = reader.ReadInteger()) ReadTag(tag, reader);
}

// Grid is not copied: objects made here take the target's grid for their repaint. Objects are
// copied by content, so source and target share none, and an object the source lacks is freed in
// the target.
void TCellProperties::Assign(const TCellProperties* source) {
  auto copy = [](auto& slot, const auto& from, auto make) {
    if (from)
      make()->Assign(from.get());
    else
      slot.reset();
  };
  if (source == nullptr) {
    Editable = 0;
    EditMask.clear();
    Wordwrap = ww_default;
    Alignment = alDefault;
    Brush.reset();
    SelectedBrush.reset();
    Font.reset();
    SelectedFont.reset();
    ControlInfo.reset();
    return;
  }
  Editable = source->Editable;
  EditMask = source->EditMask;
  Wordwrap = source->Wordwrap;
  Alignment = source->Alignment;
  copy(Brush, source->Brush, [&] { return MakeBrush(Brush); });
  copy(SelectedBrush, source->SelectedBrush, [&] { return MakeBrush(SelectedBrush); });
  copy(Font, source->Font, [&] { return MakeFont(Font); });
  copy(SelectedFont, source->SelectedFont, [&] { return MakeFont(SelectedFont); });
  copy(ControlInfo, source->ControlInfo, [&] { return MakeControlInfo(); });
}

// An object counts as a setting by its mere presence, even a brush equal to the grid's or a
// control info of kind 0.
bool TCellProperties::IsEmpty() const {
  return Alignment == alDefault && Wordwrap == ww_default && Editable == 0 && !Brush && !SelectedBrush &&
         !Font && !SelectedFont && EditMask.empty() && !ControlInfo;
}

// Creates the base class, so a descendant with more fields has to override this to keep them in
// the copy.
std::unique_ptr<TCellProperties> TCellProperties::Clone() const {
  auto clone = std::make_unique<TCellProperties>(Grid);
  clone->Assign(this);
  return clone;
}

}  // namespace dizo
