// A query dialog for the window tests: it answers a fixed condition and
// order without showing anything, and keeps the body dataset it was
// prepared with.
#pragma once

#include "forms/QueryDialog.h"
#include "platform/rtl/Component.h"

namespace dizo::test {

class TFixedQueryDialog : public IQueryDialog {
 public:
  explicit TFixedQueryDialog(vcl::TComponent* Owner) : component_(new vcl::TComponent(Owner)) {}
  AnsiString Where, Order;
  vcl::TDataSet* Body = nullptr;
  void Prepare(vcl::TDataSet*, const AnsiString&, const AnsiString&, const AnsiString&, bool) override {}
  void PrepareBody(vcl::TDataSet* DataSet, const AnsiString&, const AnsiString&, const AnsiString&,
                   const AnsiString&) override {
    Body = DataSet;
  }
  void SetTopRows(int) override {}
  int GetTopRows() override { return 0; }
  bool Execute(AnsiString& W, AnsiString& O) override {
    GetCondition(W, O);
    return true;
  }
  void GetCondition(AnsiString& W, AnsiString& O) override {
    W = Where;
    O = Order;
  }
  void GetWhereText(AnsiString& W) override { W = Where; }
  AnsiString LastOrderBy() const override { return Order; }
  bool ApplyScheme(int, const AnsiString&) override { return false; }
  vcl::TComponent* Component() override { return component_; }

 private:
  vcl::TComponent* component_;
};

}  // namespace dizo::test
