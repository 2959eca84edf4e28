// The change-order window through the controller: what it reports to the
// host, its settings and what the system values hide.
#include <iostream>

#include "tests/module/window/Dizo27WindowFixture.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27Window, OpensWithTheDemoChangeOrdersAndReportsItsVersionStamp) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Controller().GetFormText(), u"890322");
  EXPECT_TRUE(w->Dm()->cdsMain->Active());
  EXPECT_GT(w->Dm()->cdsMain->RecordCount(), 0);
  auto b = [](TControl* c) { return IntToStr(c->Left()) + "," + IntToStr(c->Top()) + " " + IntToStr(c->Width()) + "x" + IntToStr(c->Height()) + (c->Visible() ? " v" : " h"); };
  std::cerr << "pgHead " << b(w->pgHead) << " align " << int(w->pgHead->Align()) << " pages " << w->pgHead->PageCount() << " active " << (w->pgHead->ActivePage() ? w->pgHead->ActivePage()->Name() : "-") << "\n";
  for (int i = 0; i < w->pgHead->PageCount(); ++i) std::cerr << w->pgHead->Pages(i)->Name() << " " << b(w->pgHead->Pages(i)) << " tab " << w->pgHead->Pages(i)->TabVisible() << "\n";
  std::cerr << "gdHead " << b(w->gdHead) << " parent " << w->gdHead->Parent()->Name() << "\n";
  std::cerr << "pgBody " << b(w->pgBody) << " gdBody1 " << b(w->gdBody1) << " HeadPageHeight " << w->HeadPageHeight << "\n";
  std::cerr << "body ds " << (w->gdBody1->DataSource() ? w->gdBody1->DataSource()->Name() : "-") << " active " << w->Dm()->cdsBody1->Active() << " rows " << (w->Dm()->cdsBody1->Active() ? w->Dm()->cdsBody1->RecordCount() : -1) << " selected " << w->gdBody1->Selected()->Count() << " fields " << w->Dm()->cdsBody1->FieldCount() << "\n";
  std::cerr << "spr " << b(w->sprBody) << "\n";
  w->GetFormImage()->SaveToFile(std::string(TEST_BINARY_DIR) + "/dizo27-inprocess.png");
  for (const auto& r : Messages()) ADD_FAILURE() << r.ClassName << " " << r.Name << " " << int(r.Type) << " " << r.Caption << ": " << r.Text;
}

}  // namespace
}  // namespace dizo::test
