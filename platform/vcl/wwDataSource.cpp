#include "platform/vcl/wwDataSource.h"

#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDataSource)

TwwDataSource::TwwDataSource(TComponent* AOwner) : TDataSource(AOwner) {}

}  // namespace vcl
