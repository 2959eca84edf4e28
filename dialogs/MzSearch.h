// TMzSearchDialog: finds a record of a data grid's dataset by the text the
// grid shows in one column. Execute shows the "Find text" window; each press
// of its Next button moves the cursor to the next (or previous) matching
// record or reports that nothing was found. A linked TMzUserIntl replaces
// the window's captions, font and messages.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBGrid.h"
#include "platform/vcl/wwDialog.h"

namespace dizo {

using vcl::AnsiString;

class TMzCheckBox;
class TfrmBase;
class TMzRadioButton;
class TfrmSearchDlg;

class ESearchError : public vcl::Exception {
  VCL_CLASS(ESearchError, vcl::Exception)
  using vcl::Exception::Exception;
};

enum TSearchDirection { sdForward, sdBackward };
VCL_DECLARE_ENUM(TSearchDirection)
enum TSearchOrigin { soFromCursor, soFromBeginning };
VCL_DECLARE_ENUM(TSearchOrigin)
enum TSearchSortFields { sfSortByFieldName, sfSortByFieldNo };
VCL_DECLARE_ENUM(TSearchSortFields)

// The messages of the search: the no-dataset text and the blank and
// not-found texts ("%s" stands for the search text).
class TMzUserMessages : public vcl::TPersistent {
  VCL_CLASS(TMzUserMessages, vcl::TPersistent)
  TMzUserMessages();
  AnsiString NoDataSet;
  AnsiString SearchedTextBlank;
  AnsiString SearchedTextNotFound;
  void Assign(const vcl::TPersistent* Source) override;
};

// The captions of the search window.
class TMzUserDialogInfo : public vcl::TPersistent {
  VCL_CLASS(TMzUserDialogInfo, vcl::TPersistent)
  AnsiString BtnClose = "Cl&ose";
  AnsiString BtnNext = "&Next";
  AnsiString ChkCaseSentitive = "&Case sentitive";
  AnsiString ChkWholeWords = "&Whole words only";
  AnsiString GrpDirection = "Direction";
  AnsiString GrpFields = "&Search Field";
  AnsiString GrpOptions = "Options";
  AnsiString GrpOrigin = "Origin";
  AnsiString LblSearchText = "&Text to find";
  AnsiString RbBackward = "&Backward";
  AnsiString RbForward = "Forwar&d";
  AnsiString RbFromBeginning = "From b&eginning";
  AnsiString RbFromCursor = "&From cursor";
  void Assign(const vcl::TPersistent* Source) override;
};

// Replacement texts and font of the search window.
class TMzUserIntl : public vcl::TComponent {
  VCL_CLASS(TMzUserIntl, vcl::TComponent)
  explicit TMzUserIntl(vcl::TComponent* AOwner);
  ~TMzUserIntl() override;

  vcl::TFont* DialogFont() const { return font_.get(); }
  void SetDialogFont(const vcl::TFont* Value) { font_->Assign(Value); }
  TMzUserMessages* UserMessages() const { return messages_.get(); }
  void SetUserMessages(const TMzUserMessages* Value) { messages_->Assign(Value); }
  TMzUserDialogInfo* UserDialogInfo() const { return info_.get(); }
  void SetUserDialogInfo(const TMzUserDialogInfo* Value) { info_->Assign(Value); }
  // Another TMzUserIntl: its font, messages and captions.
  void Assign(const vcl::TPersistent* Source) override;

 private:
  std::unique_ptr<vcl::TFont> font_;
  std::unique_ptr<TMzUserMessages> messages_;
  std::unique_ptr<TMzUserDialogInfo> info_;
};

using TMzOnInitSearchDlgEvent = vcl::TEvent<void(vcl::TObject* Sender, TfrmSearchDlg* Dialog)>;
using TMzAfterExecuteEvent = vcl::TEvent<void(vcl::TObject* Sender, TfrmSearchDlg* Dialog, bool& Found)>;
using TMzSelectFieldEvent = vcl::TEvent<void(vcl::TObject* Sender, TfrmSearchDlg* Dialog,
                                             const AnsiString& FieldName, const AnsiString& DisplayLabel)>;

class TMzSearchDialog : public vcl::TwwCustomDialog {
  VCL_CLASS(TMzSearchDialog, vcl::TwwCustomDialog)
  explicit TMzSearchDialog(vcl::TComponent* AOwner);
  ~TMzSearchDialog() override;

  AnsiString Caption = "Search text";
  bool CaseSensitive = false;
  bool WholeWordsOnly = false;
  TSearchDirection Direction = sdForward;
  TSearchOrigin Origin = soFromCursor;
  TSearchSortFields SortFields = sfSortByFieldName;
  bool ShowMessages = true;
  vcl::TwwDBGrid* SearchGrid() const { return grid_; }
  void SetSearchGrid(vcl::TwwDBGrid* Value);
  TMzUserIntl* UserIntl() const { return intl_; }
  void SetUserIntl(TMzUserIntl* Value);
  TMzAfterExecuteEvent AfterSearch;
  TMzOnInitSearchDlgEvent BeforeSearch;
  TMzOnInitSearchDlgEvent OnInitDialog;
  TMzSelectFieldEvent OnSelectField;

  // The text of the last search, carried to the next Execute.
  const AnsiString& LastSearchText() const { return lastText_; }
  // The search window while it is shown.
  TfrmSearchDlg* Dialog() const { return dialog_; }
  // The messages in use: the linked UserIntl's, else the component's own.
  const TMzUserMessages& Messages() const;

  // Raises ESearchError before showing; true when the window closed with OK
  // (its own buttons never give it).
  bool Execute() override;
  // The dataset of the grid's data source; nullptr without one.
  vcl::TDataSet* GetDataSet();
  vcl::TDataSet* GetPrimaryDataSet() override { return GetDataSet(); }
  virtual void DoInitDialog();
  // Raises ESearchError with the no-dataset text unless the dataset is active.
  virtual void CheckDataSet();

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  friend class TfrmSearchDlg;
  vcl::TwwDBGrid* grid_ = nullptr;
  TMzUserIntl* intl_ = nullptr;
  TMzUserMessages messages_;
  AnsiString lastText_;
  TfrmSearchDlg* dialog_ = nullptr;
};

// The search window.
class TfrmSearchDlg : public vcl::TForm {
  VCL_CLASS(TfrmSearchDlg, vcl::TForm)
  explicit TfrmSearchDlg(vcl::TComponent* AOwner);

  vcl::TLabel* lblSearchText = nullptr;
  vcl::TComboBox* cbbText = nullptr;
  vcl::TButton* btnNext = nullptr;
  vcl::TButton* btnClose = nullptr;
  vcl::TGroupBox* grpOptions = nullptr;
  TMzCheckBox* chkCase = nullptr;
  TMzCheckBox* chkWholeWords = nullptr;
  vcl::TGroupBox* grpDirection = nullptr;
  TMzRadioButton* rbForward = nullptr;
  TMzRadioButton* rbBackward = nullptr;
  vcl::TGroupBox* grpOrigin = nullptr;
  TMzRadioButton* rbCursor = nullptr;
  TMzRadioButton* rbBeginning = nullptr;
  vcl::TGroupBox* grpFields = nullptr;
  vcl::TComboBox* cbbFields = nullptr;

  // The field names beside cbbFields' display labels, in the same order.
  const std::vector<AnsiString>& FieldNames() const { return fieldNames_; }
  // The field name of cbbFields' selected item; empty when none is.
  AnsiString SelectedFieldName() const;
  // Fills the field list from the dataset's visible fields (sorted by
  // display label unless sorted by field number); the first is selected.
  void FillFields(vcl::TDataSet* DataSet, TSearchSortFields Sort);
  // The linked texts: the font and the thirteen captions.
  void ApplyUserIntl(const TMzUserIntl& Intl);
  // One search step (the Next button).
  void SearchNext();

  void FormShow(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void btnNextClick(vcl::TObject* Sender);
  void btnCloseClick(vcl::TObject* Sender);
  void rbBeginningClick(vcl::TObject* Sender);
  void cbbFieldsChange(vcl::TObject* Sender);
  void cbbTextKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void cbbFieldsDrawItem(vcl::TWinControl* Control, int Index, vcl::TRect Rect, vcl::TOwnerDrawState State);

  void Define();

 private:
  friend class TMzSearchDialog;
  TMzSearchDialog* search_ = nullptr;
  std::vector<AnsiString> fieldNames_;
};

// Moves the grid's dataset to the next (previous when Backward) record
// whose text in the column of FieldName matches Text, from the record after
// (before) the cursor or, FromBeginning, from the first (last) record. The
// column is the grid's column bound to the field (the last column when the
// grid shows none). Without CaseSensitive both texts are upper-cased by
// whole characters; WholeWords needs equal texts, otherwise Text must occur
// in the field's text starting on a character. Found: the cursor stays
// there; not found: it returns to where it was. A field the dataset lacks
// raises the platform's field-not-found error.
bool SearchDataSet(vcl::TwwDBGrid* Grid, const AnsiString& FieldName, const AnsiString& Text,
                   bool FromBeginning, bool Backward, bool WholeWords, bool CaseSensitive);

// The document window's quick search over the grid (see QuickSearch.cpp).
void ShowQuickSearch(TfrmBase& Window, vcl::TwwDBGrid& Grid);

// Whether a column's text (trailing blanks already removed) matches.
bool SearchTextMatches(const AnsiString& FieldText, const AnsiString& Text, bool WholeWords,
                       bool CaseSensitive);

}  // namespace dizo
