// TwwClientDataSet: the grid package's client dataset. Its ControlType list
// names the in-place control of a field for the package's grids, one line per
// field: "Field;Kind;Params", for example "TC011;CheckBox;Y;N" (a check box
// storing "Y" and "N") or "TB004;CustomEdit;cboItem".
// With ValidateWithMask a text entered into a field with an EditMask must fit
// the mask (EDBEditError otherwise); an empty text always fits.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Strings.h"

namespace vcl {

class TwwClientDataSet : public TClientDataSet {
  VCL_CLASS(TwwClientDataSet, TClientDataSet)
  explicit TwwClientDataSet(TComponent* AOwner);

  TStrings* ControlType() { return &controlType_; }
  const TStrings* ControlType() const { return &controlType_; }

  // The control kind and its parameters named for fieldName (without regard
  // to case); false when the list names none.
  bool FindControlType(const AnsiString& fieldName, AnsiString& kind, AnsiString& params) const;

  bool ValidateWithMask = false;

 protected:
  void CheckEntryText(const TField* field, const AnsiString& text) override;

 private:
  // The list, counting its changes (each change is told before and after).
  class TControlTypes : public TStringList {
   public:
    std::uint64_t Version() const { return version_; }

   protected:
    void Changing() override {
      ++version_;
      TStringList::Changing();
    }
    void Changed() override {
      ++version_;
      TStringList::Changed();
    }

   private:
    std::uint64_t version_ = 0;
  };
  // A line of the list taken apart, in the list's order (lines without a
  // ";" left out); made again when the list has changed.
  struct TControlTypeLine {
    AnsiString Name, Kind, Params;
  };
  const std::vector<TControlTypeLine>& ControlTypeLines() const;

  TControlTypes controlType_;
  mutable std::vector<TControlTypeLine> lines_;
  mutable std::uint64_t linesVersion_ = ~std::uint64_t(0);
};

}  // namespace vcl
