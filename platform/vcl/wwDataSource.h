// The grid package's data source: the platform's data source under the
// package's class name (forms declare their sources with it).
#pragma once

#include "platform/db/DataSource.h"

namespace vcl {

class TwwDataSource : public TDataSource {
  VCL_CLASS(TwwDataSource, TDataSource)
  explicit TwwDataSource(TComponent* AOwner);
};

}  // namespace vcl
