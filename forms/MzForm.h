// TMzForm: the common base of every form of the plug-in. It owns the form's
// code-page converter (MzConverter) and its language-package controller
// (LangController), prepares the owned components once at creation (input
// method names cleared, the English font under code page "437", greyed
// second glyphs for buttons), and offers the code-page accessors, the
// language-text lookup, a converted message dialog and the translate
// operations the document forms and dialogs call.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "localisation/CodeConverter.h"
#include "localisation/LanguageController.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace dizo {

using vcl::TObject;

// A greyed, embossed copy of a button glyph: the pixels darker than
// R+G+B 384 and those next to a transparent pixel (above, below, left,
// right; clamped at the borders) form an outline painted in the button
// highlight colour one pixel right and down and in the button shadow colour
// in place, on the button face colour. The caller owns the result.
std::unique_ptr<vcl::TBitmap> CreateDisabledGlyph(const vcl::TBitmap* Bitmap);
// Widens Bitmap to twice its width: the image at the left, its greyed copy
// at the right, the rest its transparent colour. An empty bitmap stays.
void AddDisabledGlyph(vcl::TBitmap* Bitmap);

// The class names of Object's chain from the top ancestor below Stop (or
// the root) down to Object's own class; a stop class itself is left out.
std::vector<AnsiString> ClassChainBelow(const TObject* Object, std::initializer_list<vcl::TClass> Stops);

class TMzForm : public vcl::TForm {
  VCL_CLASS(TMzForm, vcl::TForm)
  explicit TMzForm(vcl::TComponent* AOwner);
  ~TMzForm() override;

  // --- Components (created by the definition, owned by the form).
  TCodeConverter* MzConverter = nullptr;
  TMzLangController* LangController = nullptr;

  // --- State.
  bool Converted = false;       // the converter ran over the form
  bool TranslateOnShow = true;  // the document windows switch it off

#if EDITION == 50
  // The converter's language-conversion object: a copy of it, and one
  // stored in the converter.
  Variant GetConverterObject() const;
  void SetConverterObject(const Variant& Object);
#endif

  // --- Virtual operations, in their order.
  // Applies the language package of every class of Object's chain, from the
  // top ancestor below the platform's form class down to its own class.
  virtual void TranslateObject(vcl::TComponent* Object, bool WithAncestors);
  // The same for a data module: the chain also stops below TMzForm.
  virtual void TranslateDataModule(vcl::TComponent* Object, bool WithAncestors);

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);

  // Runs the converter over the form once (grids included).
  void ConvertForm();
  // The converter's message dialog (owner caption, converted font).
  int MessageDlg(const AnsiString& Msg, vcl::TMsgDlgType DlgType, vcl::TMsgDlgButtons Buttons);

  // The converter's settings.
  AnsiString GetSystemCodePage() const;
  AnsiString GetUICodePage() const;
  AnsiString GetDBCodePage() const;
  Byte GetUIConvertMode() const;
  Byte GetDataConvertMode() const;

  // Value := the text Key of the package Package; Default (converted for
  // the interface when ConvertDefault is set) when there is none.
  void GetLangString(const AnsiString& Package, const AnsiString& Key, AnsiString& Value, bool ConvertDefault,
                     const AnsiString& Default);
  // TranslateObject on the form itself.
  void Translate(bool WithAncestors);

  void Define();

 protected:
  // The component pass of creation.
  void PrepareComponents();
  // Applies the packages named by the chain to Object.
  void ApplyPackages(vcl::TComponent* Object, const std::vector<AnsiString>& Chain);
};

}  // namespace dizo
