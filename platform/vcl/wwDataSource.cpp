/*
 * Registers the data source class and publishes properties it inherits from TDataSource, each
 * bound to an accessor or a field.
 */
#include "platform/vcl/wwDataSource.h"

#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDataSource)

VCL_PUBLISHED(TwwDataSource) {
  // Assigning by name goes through SetDataSet, as an assignment in code does.
  Prop(
      "DataSet", [](TwwDataSource& s) { return s.DataSet(); },
      [](TwwDataSource& s, TDataSet* d) { s.SetDataSet(d); });
  Prop("AutoEdit", &TwwDataSource::AutoEdit);
  Prop("Enabled", &TwwDataSource::Enabled, &TwwDataSource::SetEnabled);
  Prop("OnDataChange", &TwwDataSource::OnDataChange);
  Prop("OnStateChange", &TwwDataSource::OnStateChange);
  Prop("OnUpdateData", &TwwDataSource::OnUpdateData);
}

TwwDataSource::TwwDataSource(TComponent* AOwner) : TDataSource(AOwner) {}

}  // namespace vcl
