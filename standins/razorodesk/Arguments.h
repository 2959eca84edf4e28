// Reading the argument arrays that the plug-in passes to the host's objects.
#pragma once

#include "platform/rtl/Variant.h"

namespace razorodesk {

// Element index (counted from the low bound) of a one-dimensional array;
// Empty when args is no such array or the element is missing.
inline vcl::Variant Element(const vcl::Variant& args, int index) {
  if (!args.IsArray() || args.DimCount() != 1) return vcl::Variant();
  const int i = args.LowBound(1) + index;
  return i <= args.HighBound(1) ? args.GetElement({i}) : vcl::Variant();
}

}  // namespace razorodesk
