// TCodeConverter: the component each form of the base form owns as
// MzConverter. It converts the texts and fonts of its form, single values
// and variant arrays between GB (code page 936) and Big5 (code page 950)
// through the language library (TTranslator; edition 5.0: through the
// language-conversion object its form hands it, whose BIG5toGB and
// GBtoBig5 take a value and return it converted), and shows message
// dialogs in the form's character set. It reads the code pages and conversion modes
// once, from the client configuration, when it is created.
//
// Modes: 1 Big5 to GB, 2 GB to Big5; 3 and 4 only choose the font's
// character set (4: a GB interface on a Big5 system); 0 converts nothing.
#pragma once

#include <memory>

#include "localisation/DesignType.h"
#include "localisation/TranslatorU.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"

namespace dizo {

using vcl::Byte;
using vcl::TComponent;
using vcl::Variant;

// What the converter needs of a cell-property string grid (the controls
// layer implements it): cell texts, hints, fonts and control-information
// item lists, and the fonts and item lists of columns and rows. A font or a
// list that a cell, column or row does not have is nullptr.
class IStringAlignGridTexts {
 public:
  virtual ~IStringAlignGridTexts() = default;
  virtual int GridColCount() const = 0;
  virtual int GridRowCount() const = 0;
  virtual AnsiString CellText(int col, int row) = 0;
  virtual void SetCellText(int col, int row, const AnsiString& text) = 0;
  virtual AnsiString CellHint(int col, int row) = 0;
  virtual void SetCellHint(int col, int row, const AnsiString& hint) = 0;
  virtual vcl::TFont* CellFont(int col, int row) = 0;
  virtual vcl::TStrings* CellItems(int col, int row) = 0;
  virtual vcl::TFont* ColFont(int col) = 0;
  virtual vcl::TFont* FixedColFont(int col) = 0;
  virtual vcl::TStrings* ColItems(int col) = 0;
  virtual vcl::TFont* RowFont(int row) = 0;
  virtual vcl::TFont* FixedRowFont(int row) = 0;
  virtual vcl::TStrings* RowItems(int row) = 0;
};

class TCodeConverter : public vcl::TComponent {
  VCL_CLASS(TCodeConverter, vcl::TComponent)
  // Reads the code pages and modes; loads the language library when the
  // interface or the data mode converts (raising the translator's errors).
  explicit TCodeConverter(TComponent* AOwner);
  ~TCodeConverter() override;

  TDesignType DesignType = dtClient;

  const AnsiString& SysCodePage() const { return sysCodePage_; }
  const AnsiString& UICodePage() const { return uiCodePage_; }
  const AnsiString& DBCodePage() const { return dbCodePage_; }
  Byte UIMode() const { return uiMode_; }
  Byte DataMode() const { return dataMode_; }
#if EDITION == 50
  bool HasTranslator() const { return false; }
  // The language-conversion object (empty until a form hands one in).
  const vcl::OleObject& ConverterObject() const { return object_; }
  void SetConverterObject(const Variant& Object) { object_ = Object; }
#else
  bool HasTranslator() const { return translator_ != nullptr; }
#endif
  // Whether values are converted at all: a translator (edition 5.0: an object).
  bool CanConvert() const;

  // The form's caption (GB to Big5 on a Big5 system), hints and the screen's
  // fonts, and, unless the interface mode is 0, every component the form
  // owns. A non-empty tag applies the exception list; withGrids converts
  // the cells of grids and the nodes of trees too. Runs only when the
  // interface mode is not 0: a form converts itself once.
  void ConvertForm(TComponent* form, const AnsiString& exceptionTag, bool withGrids);
  // Fills the exception list from list (see LoadExceptList), then
  // ConvertForm with the tag "DO".
  void ConvertFormExcept(TComponent* form, const Variant& list, bool withGrids);
  void ConvertFormCaption(TComponent* form, int mode);

  // One property each; a property that is absent or of another type is
  // skipped.
  void ConvertCaption(TComponent* component, int mode);
  void ConvertHints(TComponent* component, int mode);  // Hint, then ButtonHint (edition 5.0: Hint only)
  void ConvertFont(TComponent* component, int mode);
  void ConvertTitleFont(TComponent* component, int mode);
  void ConvertItems(TComponent* component, int mode);  // a combo box keeps its item index
  void ConvertLines(TComponent* component, int mode);
  void ConvertStyle(TComponent* component, int mode);  // combo and list box styles become owner-drawn
  void ConvertPanels(TComponent* component, int mode);

  // Mode 1 converts a value's text Big5 to GB, mode 2 GB to Big5 (a number
  // comes back as its text; edition 5.0: the object's answer for the value);
  // empty, null and other modes stay; arrays go to ConvertArray.
  Variant ConvertValue(int mode, const Variant& value);
  // A copy of the array with its elements converted: one dimension element
  // by element (nested arrays recursively, null elements kept), two
  // dimensions through ConvertValue, more dimensions unchanged.
  Variant ConvertArray(int mode, const Variant& value);
  Variant ConvertUIValue(const Variant& value) { return ConvertValue(uiMode_, value); }
  Variant ConvertDataValue(const Variant& value) { return ConvertValue(dataMode_, value); }
  // Undo the mode's conversion; on any failure the value unchanged.
  Variant RevertUIValue(const Variant& value);
  Variant RevertDataValue(const Variant& value);
  // Through the language library; unchanged without one.
  AnsiString BIG5ToGB(const AnsiString& S);
  AnsiString GBToBIG5(const AnsiString& S);

  // The font rule: modes 0, 1 and 4 give "SimSun" with GB2312_CHARSET,
  // modes 2 and 3 "SimSun" with CHINESEBIG5_CHARSET, others leave the font.
  static void SetFontCharset(int mode, vcl::TFont* font);
  // A message dialog captioned with the owner form's caption in the
  // interface's character set; 0 for an empty message.
  int MessageDlg(const AnsiString& message, vcl::TMsgDlgType dlgType, vcl::TMsgDlgButtons buttons);

  // Appends entries to the exception list: a plain name per text element, a
  // name and property names (joined by character 3) per inner array. The
  // empty text adds nothing; another value that is not an array raises
  // EVariantError.
  void LoadExceptList(const Variant& value, bool joined);
  const vcl::TStringList& ExceptList() const { return *exceptList_; }
  // True when the component publishes propName with the type typeName
  // (compared without regard to case).
  static bool IsPropOfType(TComponent* component, const AnsiString& propName, const AnsiString& typeName);

 private:
  void LoadCodePages();
  AnsiString TextByMode(int mode, const AnsiString& S);
  void ConvertStringsProp(TComponent* component, const char* propName, int mode);
  void ConvertStrings(vcl::TStrings* list, int mode);
  void ConvertComponent(TComponent* component, const AnsiString& exceptionTag, bool withGrids);
  bool ConvertClassFirst(TComponent* component, int mode, bool withGrids);
  bool ConvertClassSecond(TComponent* component, int mode, bool withGrids);
  void ConvertTabSet(TComponent* component, int mode);
  void ConvertListView(TComponent* component, int mode);
  void ConvertTreeView(TComponent* component, int mode);
  void ConvertSelectPanel(TComponent* component, int mode);
  void ConvertComboBoxStyle(TComponent* component);
  void ConvertNavigatorHints(TComponent* component, int mode);
  void ConvertStringGrid(TComponent* component, int mode);
  void ConvertAlignGrid(IStringAlignGridTexts& grid, int mode);

  AnsiString sysCodePage_ = "936";
  AnsiString uiCodePage_ = "936";
  AnsiString dbCodePage_ = "936";
  Byte uiMode_ = 0;
  Byte dataMode_ = 0;
#if EDITION == 50
  vcl::OleObject object_;
#else
  std::unique_ptr<TTranslator> translator_;
#endif
  std::unique_ptr<vcl::TStringList> exceptList_;
  AnsiString accumulator_;
};

}  // namespace dizo
