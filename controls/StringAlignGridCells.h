// The settings of the string align grid's cells, columns and rows: one
// settings entry (alignment, word wrap, edit right, brushes, fonts, edit
// mask, cell control), the cell control with its pick list, the grid's own
// font and brush (their changes repaint the grid) and the sparse lists that
// hold the entries by index.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Graphics.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Byte;

class TStringAlignGrid;

enum TMyAlign { alRight, alLeft, alCenter, alDefault };
enum T_Wordwrap { ww_none, ww_wordwrap, ww_ellipsis, ww_default };
enum T_nextcell {
  nc_rightdown,
  nc_downright,
  nc_leftdown,
  nc_downleft,
  nc_leftup,
  nc_upleft,
  nc_rightup,
  nc_upright
};
enum T_lastcell { lc_newcolrow, lc_stop, lc_first, lc_exit };
VCL_DECLARE_ENUM(TMyAlign)
VCL_DECLARE_ENUM(T_Wordwrap)
VCL_DECLARE_ENUM(T_nextcell)
VCL_DECLARE_ENUM(T_lastcell)

// A font and a brush whose changes repaint the grid that holds them.
class TMyFont : public vcl::TFont {
  VCL_CLASS(TMyFont, vcl::TFont)
  explicit TMyFont(TStringAlignGrid* grid);
};
class TMyBrush : public vcl::TBrush {
  VCL_CLASS(TMyBrush, vcl::TBrush)
  explicit TMyBrush(TStringAlignGrid* grid);
};

// A pick list: lines "shown text" or "shown text<Tab>second part".
class TGridStrings : public vcl::TStringList {
  VCL_CLASS(TGridStrings, vcl::TStringList)
  TGridStrings() = default;
  // From any string list: the lines, ListOnly False, DropDownCount 8; from
  // another pick list also its ListOnly, DropDownCount and Delimiter.
  void Assign(const vcl::TPersistent* source) override;
  AnsiString Delimiter = "\t";
  bool ListOnly = false;  // the cell takes only values of the list
  int DropDownCount = 8;  // the most rows the drop-down shows at once
};

// The control of a cell: 0 none, 1 ellipsis button, 2 check box, 3 pick
// list, 4 value text. Each field is only set while the kind uses it.
class TControlInfo : public vcl::TObject {
  VCL_CLASS(TControlInfo, vcl::TObject)
  TControlInfo() = default;
  ~TControlInfo() override;

  vcl::TNotifyEvent OnChange;
  Byte Kind() const { return kind_; }
  // Clears the texts of the other kinds and frees the pick list (kinds 1 and
  // 4 keep the value text; kind 3 makes its pick list).
  void SetKind(Byte kind);
  const AnsiString& ValueText() const { return valueText_; }
  void SetValueText(const AnsiString& text);
  const AnsiString& CheckedValue() const { return checked_; }
  void SetCheckedValue(const AnsiString& text);
  const AnsiString& UncheckedValue() const { return unchecked_; }
  void SetUncheckedValue(const AnsiString& text);
  // The pick list while the kind is 3, else nullptr.
  TGridStrings* PickList() const { return pickList_.get(); }
  // Sets the pick list's lines (only while the kind is 3).
  void SetPickListText(const AnsiString& text);
  // Copies kind, texts and pick list; nullptr resets to kind 0.
  virtual void Assign(const TControlInfo* source);

 protected:
  virtual void Changed();

 private:
  Byte kind_ = 0;
  AnsiString valueText_, checked_, unchecked_;
  std::unique_ptr<TGridStrings> pickList_;
};

// The edit right: 0 unset, 1 not editable, 2 editable.
constexpr Byte EditableOf(bool editable) { return editable ? 2 : 1; }

// One settings entry of a cell, a column or a row.
class TCellProperties : public vcl::TObject {
  VCL_CLASS(TCellProperties, vcl::TObject)
  explicit TCellProperties(TStringAlignGrid* grid) : Grid(grid) {}
  ~TCellProperties() override;

  Byte Editable = 0;
  AnsiString EditMask;
  T_Wordwrap Wordwrap = ww_default;
  TMyAlign Alignment = alDefault;
  TStringAlignGrid* Grid;
  std::unique_ptr<TMyBrush> Brush, SelectedBrush;
  std::unique_ptr<TMyFont> Font, SelectedFont;
  std::unique_ptr<TControlInfo> ControlInfo;

  // The objects, made when missing (a font from the grid's font, a brush
  // from the grid's brush, a control info of kind 0).
  TMyBrush* MakeBrush(std::unique_ptr<TMyBrush>& slot);
  TMyFont* MakeFont(std::unique_ptr<TMyFont>& slot);
  TControlInfo* MakeControlInfo();

  // The settings record: tag and value per set field, ended by tag 0.
  virtual void WriteTo(vcl::TWriter& writer) const;
  // Reads the value of one tag; unknown tags have their value skipped.
  virtual void ReadTag(int tag, vcl::TReader& reader);
  // Reads tags up to tag 0.
  void ReadFrom(vcl::TReader& reader);
  // Copies every field; nullptr resets every field and frees the objects.
  virtual void Assign(const TCellProperties* source);
  bool IsEmpty() const;
  virtual std::unique_ptr<TCellProperties> Clone() const;
};

// Font and brush records of the settings record (also the older properties').
void WriteFontRecord(vcl::TWriter& writer, const vcl::TFont& font);
void ReadFontRecord(vcl::TReader& reader, vcl::TFont& font);
void WriteBrushRecord(vcl::TWriter& writer, const vcl::TBrush& brush);
void ReadBrushRecord(vcl::TReader& reader, vcl::TBrush& brush);

// Entries by index with empty places; it grows on demand.
template <class T>
class TSlotList {
 public:
  int Count() const { return int(slots_.size()); }
  T* Get(int i) const { return i >= 0 && i < Count() ? slots_[size_t(i)].get() : nullptr; }
  void Put(int i, std::unique_ptr<T> item) {
    Reach(i);
    slots_[size_t(i)] = std::move(item);
  }
  // An empty place at i, where the list already reaches i.
  void InsertAt(int i) {
    if (i >= 0 && i < Count()) slots_.insert(slots_.begin() + i, nullptr);
  }
  void RemoveAt(int i) {
    if (i >= 0 && i < Count()) slots_.erase(slots_.begin() + i);
  }
  // The entry at from goes to to; the ones between shift by one.
  void Move(int from, int to) {
    if (from == to || from < 0 || to < 0) return;
    Reach(std::max(from, to));
    auto item = std::move(slots_[size_t(from)]);
    slots_.erase(slots_.begin() + from);
    slots_.insert(slots_.begin() + to, std::move(item));
  }
  void Exchange(int a, int b) {
    if (a < 0 || b < 0) return;
    Reach(std::max(a, b));
    std::swap(slots_[size_t(a)], slots_[size_t(b)]);
  }
  template <class F>
  T& Ensure(int i, F make) {
    Reach(i);
    if (!slots_[size_t(i)]) slots_[size_t(i)] = make();
    return *slots_[size_t(i)];
  }
  void Clear() { slots_.clear(); }

 private:
  void Reach(int i) {
    if (i >= Count()) slots_.resize(size_t(i) + 1);
  }
  std::vector<std::unique_ptr<T>> slots_;
};

using TPropList = TSlotList<TCellProperties>;
using THintList = TSlotList<AnsiString>;

}  // namespace dizo
