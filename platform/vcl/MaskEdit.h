// The masked edit: an edit whose text follows an edit mask (the mask
// language of platform/db/Mask.h). The person types into the mask's
// positions; literals are kept; Text is the stored form (without the
// literals for a ";0" mask), EditText what the edit shows, with blanks.
#pragma once

#include <vector>

#include "platform/db/Mask.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

class TCustomMaskEdit : public TCustomEdit {
  VCL_CLASS(TCustomMaskEdit, TCustomEdit)
  explicit TCustomMaskEdit(TComponent* AOwner);
  ~TCustomMaskEdit() override;

  const AnsiString& EditMask() const { return editMask_; }
  // Keeps the text: it is laid out again in the new mask's positions.
  void SetEditMask(const AnsiString& mask);
  bool IsMasked() const { return !editMask_.empty(); }
  // The text as shown: literals, characters and blanks.
  AnsiString EditText() const { return TCustomEdit::GetText(); }
  void SetEditText(const AnsiString& s);
  // Raises EDBEditError (and puts the caret at the first wrong position)
  // when the modified text does not fit the mask. Leaving the edit validates.
  virtual void ValidateEdit();
  UINT DlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  // Selects the whole shown text.
  void SelectAll();
  // Whether typing, deleting, cutting and pasting may change the text (not
  // read-only; an in-place editor may narrow it further).
  virtual bool EditCanModify() { return !ReadOnly; }

 protected:
  void DoEnter() override;
  AnsiString GetText() const override;
  bool StoreText(const AnsiString& s) override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  void DefaultChar(char ch) override;
  void Paint() override;
  void DoExit() override;
  VCL_MESSAGE(TCustomMaskEdit, WM_CUT, WMCut)
  VCL_MESSAGE(TCustomMaskEdit, WM_PASTE, WMPaste)
  VCL_MESSAGE(TCustomMaskEdit, WM_CLEAR, WMClear)

 private:
  // The shown text split into the mask's positions.
  std::vector<AnsiString> Cells() const;
  int OffsetOf(const std::vector<AnsiString>& cells, int position) const;
  int PositionAt(const std::vector<AnsiString>& cells, int offset) const;
  void StoreCells(const std::vector<AnsiString>& cells, int caretPosition);
  // Blanks the non-literal positions of the selection; true when there was one.
  bool ClearSelection(std::vector<AnsiString>& cells, int& caret);
  // Types one character (one or two bytes) at the caret; false when refused.
  bool TypeChar(const AnsiString& ch);

  AnsiString editMask_;
  std::unique_ptr<ParsedMask> parsed_;
  bool rawStore_ = false;
  char pendingLead_ = 0;
};

class TMaskEdit : public TCustomMaskEdit {
  VCL_CLASS(TMaskEdit, TCustomMaskEdit)
  explicit TMaskEdit(TComponent* AOwner);
};

}  // namespace vcl
