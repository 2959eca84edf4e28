// The package's dialog component: descendants show their window through
// Execute and name it while it shows; a window that goes is forgotten.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/wwDialog.h"

namespace vcl {
namespace {

// Execute creates its window, hands it to SetForm, shows it modally and frees it itself, so the
// window does not outlive the call. Data is returned as the primary dataset and stays owned by
// whoever created it.
class TFindDialog : public TwwCustomDialog {
 public:
  using TwwCustomDialog::TwwCustomDialog;
  TDataSet* Data = nullptr;
  TForm* SeenDuringShow = nullptr;
  bool Execute() override {
    TForm* window = CreateForm<TForm>(nullptr);
    window->SetCaption("Find");
    SetForm(window);
    bool ok = window->ShowModal() == mrOk;
    // Read after ShowModal has returned but before Free. A non-null value here and a null Form()
    // after Execute show together that freeing the window, not closing it, clears the link.
    SeenDuringShow = Form();
    window->Free();
    return ok;
  }
  TDataSet* GetPrimaryDataSet() override { return Data; }
};

TEST(wwCustomDialog, DescendantsShowTheirWindowAndNameItWhileItShows) {
  TForm* owner = CreateForm<TForm>(nullptr);
  auto* plain = new TwwCustomDialog(owner);
  EXPECT_FALSE(plain->Execute()) << "the base shows no window";
  EXPECT_EQ(plain->GetPrimaryDataSet(), nullptr);

  auto* find = new TFindDialog(owner);
  find->Data = new TClientDataSet(owner);
  TScriptedModalDriver driver;
  driver.AnswerWith(mrOk);
  EXPECT_TRUE(find->Execute());
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Caption, "Find");
  EXPECT_NE(find->SeenDuringShow, nullptr);
  EXPECT_EQ(find->Form(), nullptr) << "the freed window is forgotten";
  EXPECT_EQ(find->GetPrimaryDataSet(), find->Data);
  // The one queued answer was used by the first Execute.
  EXPECT_FALSE(find->Execute()) << "the driver's default answer cancels";
  owner->Free();
}

}  // namespace
}  // namespace vcl
