// TdmDizo27: the data module of the change-order program. Below the head
// (cdsMain, the change order) and the body lines (cdsBody1, the parent items
// whose bill of materials changes) of the master-detail module it keeps the
// component lines of each body line (cdsFoot, nested in the body line) and
// the loss-by-quantity lines (cdsHand, nested in the head and narrowed to
// one component line by a filter on its body-line and sequence keys). It
// defines every field of the four levels, the defaults of new heads and
// body lines, the cascade deletions, the book-keeping that keeps loss lines
// in step with their component line, and every field rule of the change
// order: each entry is checked through the host's validator before anything
// is written, and a refused entry leaves its record as it was.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "datamodules/dmDouble.h"
#include "kernel/FieldCache.h"
#include "module/Dizo27Owner.h"
#include "module/Dizo27Rules.h"

namespace dizo {

// The application server's class as the change-order module names it on its
// connection (the servers compare class names without regard to case).
inline constexpr const char* Dizo27ServerName = "RavUN52T.Class1";

// The filter that narrows the loss lines to one component line: its body
// line number and BOM sequence, each quoted with inner quotes doubled.
AnsiString LossLineFilter(const AnsiString& LineNo, const AnsiString& Sequence);
// Whether Filter is LossLineFilter(LineNo, Sequence), read in place.
bool IsLossLineFilter(std::string_view Filter, std::string_view LineNo, std::string_view Sequence);
// The display pattern of a quantity with Decimals decimals: "#,##0.000"
// with thousands separators and zero padding, "###0.###" without either
// ("#,##0" / "###0" for no decimals).
AnsiString QuantityPattern(int Decimals, bool Thousands, bool ZeroPadding);
// A stored fraction as a percentage text, "5.00%" for "0.05"; empty for an
// empty text, the text unchanged when it is not a number.
AnsiString PercentText(const AnsiString& Stored);
// Whether Value is below 0; Fuzzy compares as texts read back, values
// within 1e-10 of 0 counting as 0.
bool BelowZero(double Value, bool Fuzzy);
// A version text as a number 1 to 9999; false for anything else.
bool ReadVersion(const AnsiString& Text, int& Version);

class TdmDizo27 : public TdmDouble {
  VCL_CLASS(TdmDizo27, TdmDouble)
  explicit TdmDizo27(vcl::TComponent* AOwner);
  ~TdmDizo27() override;

  // --- Components (besides the inherited head, body and colour datasets).
  vcl::TwwClientDataSet* cdsFoot = nullptr;
  vcl::TwwDataSource* dsFoot = nullptr;
  vcl::TwwClientDataSet* cdsHand = nullptr;
  vcl::TwwDataSource* dsHand = nullptr;
  // A cloned cursor of cdsFoot for duplicate scans that keep the grid still.
  vcl::TwwClientDataSet* FootClone = nullptr;

  // Field of a dataset by name (EDatabaseError naming it when missing),
  // each name looked up once; the windows ask here too.
  TField* Body(const char* Name) const { return FieldsOf(bodyFields_, cdsBody1).ByName(Name); }
  TField* Foot(const char* Name) const { return FieldsOf(footFields_, cdsFoot).ByName(Name); }
  TField* Head(const char* Name) const { return FieldsOf(headFields_, cdsMain).ByName(Name); }
  TField* Hand(const char* Name) const { return FieldsOf(handFields_, cdsHand).ByName(Name); }

  // Whether the loss-line button of the component-line window is enabled
  // (kept here too, so that it is known without the window).
  bool LossButtonEnabled = false;

  // --- Overrides of the data-module chain.
  // The caches of Body, Foot, Head and Hand.
  TFieldCache* FieldCacheOf(TDataSet* DataSet) override;
  void SetDefaultValues() override;
  void SyncBodyKeys() override;
  void InitBodyRecord() override;

  // --- Module procedures.
  void DeleteComponentLines();
  void DeletePreviousLossLines();
  void UpdateLossButton();
  void CheckDefaultSelections();
  // Narrows cdsHand to the loss lines of body line LineNo at Sequence.
  void FilterLossLines(const AnsiString& LineNo, const AnsiString& Sequence);
  // Whether another component line of the body line has the same values of
  // the "+"-joined fields as the current one.
  bool FootKeyExists(TField* Field, const AnsiString& Fields);

  // --- Head and body field rules.
  void cdsMainTA001Validate(TField* Sender);
  void cdsMainTA002Validate(TField* Sender);
  void cdsMainTA009Validate(TField* Sender);
  void cdsBody1TB104SetText(TField* Sender, const AnsiString& Text);
  void cdsBody1TB104Validate(TField* Sender);
  void cdsBody1TB004SetText(TField* Sender, const AnsiString& Text);
  void cdsBody1TB007SetText(TField* Sender, const AnsiString& Text);
  void cdsBody1TB007Validate(TField* Sender);
  void cdsBody1TB008Validate(TField* Sender);
  void cdsBody1TB009Validate(TField* Sender);
  void cdsBody1TB004C3Validate(TField* Sender);
  void cdsBody1AfterScroll(TDataSet* DataSet);
  void cdsBody1BeforeDelete(TDataSet* DataSet);

  // --- Component-line and loss-line field rules.
  void cdsFootTC004Validate(TField* Sender);
  // The bill line's values (the texts of the BOMMD answer) written into the
  // component line, or cleared.
  void WriteBillLineValues(dizo27::TRowTexts& Line);
  void ClearBillLineValues();
  void cdsFootTC005SetText(TField* Sender, const AnsiString& Text);
  void cdsFootTC005Validate(TField* Sender);
  void cdsFootTC005C3Validate(TField* Sender);
  void cdsFootTC008Validate(TField* Sender);
  void cdsFootTC010Validate(TField* Sender);
  void cdsFootTC011Validate(TField* Sender);
  void cdsFootTC014Validate(TField* Sender);
  void cdsFootTC015Validate(TField* Sender);
  void cdsFootTC020Validate(TField* Sender);
  void cdsFootTC032Validate(TField* Sender);
  void cdsFootTC033Validate(TField* Sender);
  void cdsFootNewRecord(TDataSet* DataSet) {}
  void cdsFootBeforePost(TDataSet* DataSet);
  void cdsFootAfterPost(TDataSet* DataSet);
  void cdsFootBeforeDelete(TDataSet* DataSet);
  void cdsFootAfterScroll(TDataSet* DataSet);
  void cdsHandTL005Validate(TField* Sender);
  void cdsHandTL006Validate(TField* Sender);
  void cdsHandTL007Validate(TField* Sender);
  void cdsHandAfterScroll(TDataSet* DataSet);
  void StrTransFloatGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void cdsHandTL106CGetText(TField* Sender, AnsiString& Text, bool DisplayText);

  void Define();

 private:
  IDizo27Owner* Windows() const;
  // The connection as the module defines it: the server's class and the
  // local address, until connecting puts the configured address in.
  void DefineConnection();
  // The cache of a dataset's fields, made at its first use.
  static TFieldCache& FieldsOf(std::unique_ptr<TFieldCache>& Cache, TDataSet* DataSet) {
    if (Cache == nullptr || Cache->DataSet() != DataSet) MakeFieldCache(Cache, DataSet);
    return *Cache;
  }
  static void MakeFieldCache(std::unique_ptr<TFieldCache>& Cache, TDataSet* DataSet);
  mutable std::unique_ptr<TFieldCache> bodyFields_, footFields_, headFields_, handFields_;
  // The dataset whose record a rule's guard further up keeps whole while the
  // rules below it run (nullptr: none).
  TDataSet* guardCover_ = nullptr;
  // The owner the windows were last asked of, and its answer.
  mutable vcl::TComponent* windowsOwner_ = nullptr;
  mutable IDizo27Owner* windows_ = nullptr;
  // Shows a coded message with one argument and aborts silently.
  [[noreturn]] void Refuse(const AnsiString& Kind, const AnsiString& Code, const AnsiString& Argument = "");
  // Asks W 100002 for a negative amount; aborts unless confirmed.
  void ConfirmNegative();
  // Deletes every row of cdsHand's current view.
  void DeleteLossView();
  // Rewrites the body lines' keys into their component lines, through the
  // component-line window when there is one.
  void SyncComponentKeys();
  // Rewrites the current body line's keys into its component lines.
  void SyncLineComponentKeys();
  void SyncLossKeys();
  void ApplyFootAttributeLocks();
  // A new main item's bill (BOMMC) on the body line: the version before in
  // TB105-TB112, the version after in TB004-TB009, one more than version.
  void SetBillValues(const AnsiString& Item, const Variant& Bom, int Version);
  // The item's first Names descriptions from INVMB into TB004C1...; empty
  // when the item is not found.
  void SetItemNames(const AnsiString& Item, int Names);
};

}  // namespace dizo
