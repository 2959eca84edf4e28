// Edition 5.0's body lines with their clone: appending 100, 1,000 and
// 10,000 body lines to a document of the master-detail module and deleting
// them all again, the clone kept as a copy of the lines after each post and
// delete. Targets: the time per line at the largest size is at most 1.5
// times that at the smallest, and at every size at most 3 times that of the
// same body whose posts and deletes keep no clone.
#include <cstdio>
#include <vector>

#include "Seconds.h"
#include "datamodules/dmDouble.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace vcl;
using namespace dizo;

static_assert(EDITION == 50, "the benchmark measures the edition 5.0 module");

constexpr int kTextFields = 24;

// A module whose head holds one document, in edit state, with an empty body.
TdmDouble* MakeModule(bool WithClone) {
  auto* dm = CreateDataModule<TdmDouble>(nullptr);
  dm->Today = "20240101";
  TFieldDefs& head = dm->cdsMain->FieldDefs();
  head.Add("TA001", ftString, 4);
  head.Add("TA002", ftString, 11);
  TFieldDefs& body = head.Add("qryBody", ftDataSet)->ChildDefs();
  body.Add("TB001", ftString, 4);
  body.Add("TB002", ftString, 11);
  body.Add("TB003", ftString, 4);
  body.Add("TB008", ftFloat);
  for (int i = 0; i < kTextFields; ++i) body.Add("TX" + IntToStr(i), ftString, 20);
  body.Add("FLAG", ftFloat);
  dm->cdsMain->CreateDataSet();
  dm->MainKeyFields = "TA001,TA002";
  dm->SetBodyKeyFields("TB001,TB002,TB003");
  dm->cdsBody1->SetDataSetField(static_cast<TDataSetField*>(dm->cdsMain->FieldByName("qryBody")));
  if (!dm->cdsBody1->Active()) dm->cdsBody1->Open();
  if (!WithClone) {
    // The same body, its posts and deletes only marking the head changed.
    auto mark = TDataSetNotifyEvent::Function([dm](TDataSet*) { dm->EditMainRecord(); });
    dm->cdsBody1->AfterPost = mark;
    dm->cdsBody1->AfterDelete = mark;
  }
  dm->cdsMain->Append();
  dm->cdsMain->FieldByName("TA001")->SetAsString("EC01");
  dm->cdsMain->FieldByName("TA002")->SetAsString("20240101001");
  dm->cdsMain->Post();
  dm->cdsMain->Edit();
  return dm;
}

// Seconds per line of appending Lines lines and deleting them all.
double PerLine(int Lines, bool WithClone) {
  TdmDouble* dm = MakeModule(WithClone);
  TClientDataSet* body = dm->cdsBody1;
  const double seconds = bench::Seconds([&] {
    for (int n = 0; n < Lines; ++n) {
      body->Append();
      body->FieldByName("TB008")->SetAsFloat(n);
      for (int i = 0; i < kTextFields; i += 6) body->FieldByName("TX" + IntToStr(i))->SetAsString("value");
      body->Post();
    }
    if (body->RecordCount() != Lines) std::fprintf(stderr, "  %d lines instead of %d\n", body->RecordCount(), Lines);
    if (WithClone && dm->ShadowClone->RecordCount() != Lines)
      std::fprintf(stderr, "  the clone holds %d lines of %d\n", dm->ShadowClone->RecordCount(), Lines);
    body->First();
    while (!body->IsEmpty()) body->Delete();
  });
  if (WithClone && dm->ShadowClone->RecordCount() != 0)
    std::fprintf(stderr, "  the clone kept %d lines\n", dm->ShadowClone->RecordCount());
  dm->cdsMain->Cancel();
  dm->Free();
  return seconds / Lines;
}

}  // namespace

int main() {
  const int sizes[] = {100, 1000, 10000};
  std::vector<double> clone, plain;
  for (int n : sizes) {
    clone.push_back(PerLine(n, true));
    plain.push_back(PerLine(n, false));
    std::printf("%6d lines: %8.2f us per line with the clone, %8.2f us without\n", n, clone.back() * 1e6,
                plain.back() * 1e6);
  }
  bool all = true;
  const double growth = clone.back() / clone.front();
  std::printf("  per line at %d against %d lines: ratio %.2f (target at most 1.5): %s\n", sizes[2], sizes[0], growth,
              growth <= 1.5 ? "met" : "NOT met");
  all = all && growth <= 1.5;
  for (size_t i = 0; i < clone.size(); ++i) {
    const double ratio = clone[i] / plain[i];
    std::printf("  with against without the clone at %d lines: ratio %.2f (target at most 3): %s\n", sizes[i], ratio,
                ratio <= 3.0 ? "met" : "NOT met");
    all = all && ratio <= 3.0;
  }
  std::printf("%s\n", all ? "all targets met" : "some targets NOT met");
  return 0;
}
