// Steps on the master-detail test window over the demo's EC03 change
// orders, shared by the sign-off tests of both editions.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kernel/knlProps.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace dizo::test {

// The demo's change orders of type EC03 the tests use: an unconfirmed one
// and one the workflow has taken up ("1"), with approval records.
constexpr const char* kOpenOrder = "20240100005";
constexpr const char* kSignedOrder = "20240100020";

// Frees a test window a test holds.
struct TFlowWindowDeleter {
  void operator()(vcl::TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};

// Opens the window on the EC03 change order Number.
template <class TWindow>
void OpenFlowOrder(TWindow& w, const char* Number) {
  w.OpenWithCondition(w.TestDm()->cdsMain, vcl::AnsiString("TA001='EC03' AND TA002='") + Number + "'", "");
  ASSERT_EQ(w.TestDm()->cdsMain->RecordCount(), 1) << Number;
  w.UpdateActions();
}

// Sets the head's sign-off status and confirm code without saving them.
template <class TWindow>
void SetFlowHead(TWindow& w, const char* Status, const char* Confirm) {
  vcl::TDataSet* head = w.TestDm()->cdsMain;
  head->Edit();
  SetFieldValue(head->FieldByName("TA011"), Status);
  SetFieldValue(head->FieldByName("TA007"), Confirm);
  head->Post();
  w.UpdateActions();
}

// Starts a new EC03 change order numbered Number on a window open on the
// open order, its only line a copy of the open order's first line (whose
// bill the transaction check accepts), not yet saved. False when the window
// refuses the new document.
template <class TWindow>
bool EnterFlowOrder(TWindow& w, const char* Number) {
  std::vector<std::pair<vcl::AnsiString, vcl::Variant>> line;
  for (vcl::TField* f : w.TestDm()->cdsBody1->Fields())
    if (f->FieldKind == vcl::fkData && f->FieldName.rfind("TB", 0) == 0 && f->FieldName > "TB003")
      line.push_back({f->FieldName, f->Value()});
  if (!w.AddRecord(true)) return false;
  vcl::TDataSet* head = w.TestDm()->cdsMain;
  head->FieldByName("TA001")->SetAsString("EC03");
  head->FieldByName("TA002")->SetAsString(Number);
  head->FieldByName("TA003")->SetAsString("20240301");
  head->FieldByName("TA009")->SetAsString("20240301");
  head->FieldByName("TA007")->SetAsString("N");
  head->FieldByName("TA011")->SetAsString("0");
  vcl::TDataSet* body = w.TestDm()->cdsBody1;
  body->Append();
  for (const auto& [name, value] : line) body->FieldByName(name)->SetValue(value);
  body->Post();
  return true;
}

// The texts of the messages the driver answered, trailing blanks cut.
inline std::vector<vcl::AnsiString> MessageTexts(const vcl::TScriptedModalDriver& driver) {
  std::vector<vcl::AnsiString> out;
  for (const auto& r : driver.Records)
    if (r.IsMessage) out.push_back(vcl::TrimRight(r.Text));
  return out;
}

}  // namespace dizo::test
