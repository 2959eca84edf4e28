// The grid package's data-aware combo box. Its Items are lines of
// "display<TAB>value": the list shows the display texts; with MapList the
// field stores the value of the chosen line and the combo shows the display
// text of the field's value, without MapList the field stores the display
// text. With Style csDropDownList only a line can be chosen.
#pragma once

#include <memory>

#include "platform/vcl/DBCtrls.h"

namespace vcl {

class TwwDBCustomComboBox : public TDBComboBox {
  VCL_CLASS(TwwDBCustomComboBox, TDBComboBox)
  explicit TwwDBCustomComboBox(TComponent* AOwner);
  ~TwwDBCustomComboBox() override;

  // The "display<TAB>value" lines (the list the combo shows holds their
  // display parts).
  TStrings* Items() { return lines_.get(); }
  bool MapList() const { return mapList_; }
  void SetMapList(bool value);
  // The stored value of line index ("" out of range).
  AnsiString ItemValue(int index) const;
  AnsiString ItemDisplay(int index) const;
  // The line whose stored value is value (case-insensitive); -1 for none.
  int IndexOfValue(const AnsiString& value) const;
  // The display text of a stored value: the value itself when no line has it.
  AnsiString DisplayTextOf(const AnsiString& value) const;
  // The value the combo stands for: the chosen line's, else the typed text
  // (the display text mapped back when a line shows it).
  AnsiString Value() const;

 protected:
  void DataChange(TObject*) override;
  void UpdateData(TObject*) override;

 private:
  void LinesChanged(TObject*);
  std::unique_ptr<TStringList> lines_;
  bool mapList_ = false;
};

class TwwDBComboBox : public TwwDBCustomComboBox {
  VCL_CLASS(TwwDBComboBox, TwwDBCustomComboBox)
  explicit TwwDBComboBox(TComponent* AOwner);
};

}  // namespace vcl
