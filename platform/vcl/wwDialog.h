// The grid package's dialog component: a non-visual component that shows a
// window of its own over a dataset. Descendants give the window (Execute)
// and the dataset it works on; while the window shows, Form names it.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/vcl/Forms.h"

namespace vcl {

class TwwCustomDialog : public TComponent {
  VCL_CLASS(TwwCustomDialog, TComponent)
  explicit TwwCustomDialog(TComponent* AOwner);
  ~TwwCustomDialog() override;

  // Shows the window; true when the person confirmed it. This one shows none.
  virtual bool Execute();
  // The dataset the dialog works on (nullptr: none).
  virtual TDataSet* GetPrimaryDataSet();
  // The window while it is shown, else nullptr.
  TForm* Form() const { return form_; }

 protected:
  // Descendants name their window while it shows (nullptr afterwards).
  void SetForm(TForm* form);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TForm* form_ = nullptr;
};

}  // namespace vcl
