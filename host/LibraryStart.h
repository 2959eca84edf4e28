// What runs when the plug-in library is loaded and unloaded: the platform's
// field classes are registered for form streaming while it is loaded, and
// (edition 9.0) the extension of code page 950 is installed on a Big5
// system.
#pragma once

namespace dizo {

// True once the library's start-up has run (and its shut-down has not).
bool LibraryStarted();

}  // namespace dizo
