// The quick search of a document window: the search dialog over the data
// grid that has the focus. The dialog lives in dialogs/ and registers the
// search at load; without it the command does nothing.
#pragma once

#include <functional>

namespace vcl {
class TwwDBGrid;
}

namespace dizo {

class TfrmBase;

using TQuickSearch = std::function<void(TfrmBase& Window, vcl::TwwDBGrid& Grid)>;

// Registers the search (an empty function unregisters).
void RegisterQuickSearch(TQuickSearch Search);
// Runs the registered search; false without one.
bool RunQuickSearch(TfrmBase& Window, vcl::TwwDBGrid& Grid);

}  // namespace dizo
