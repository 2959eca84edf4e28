/*
 * Keeps the registered search in a function-local static and calls it synchronously; true means it
 * ran, not that it found anything.
 */
#include "forms/QuickSearch.h"

namespace dizo {

namespace {
TQuickSearch& Registered() {
  static TQuickSearch search;
  return search;
}
}  // namespace

void RegisterQuickSearch(TQuickSearch Search) { Registered() = std::move(Search); }

bool RunQuickSearch(TfrmBase& Window, vcl::TwwDBGrid& Grid) {
  if (!Registered()) return false;
  Registered()(Window, Grid);
  return true;
}

}  // namespace dizo
