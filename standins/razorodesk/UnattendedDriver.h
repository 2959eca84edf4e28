// Answers every modal window when no person is there (the host's --control
// and --headless): a message box as its cancel button would be (No or
// Cancel; OK when that is all it has; without one, its default button), so
// that an unattended run never agrees to anything; any other window is
// cancelled (a window asked for with PictureNext may be accepted). Each
// window is told to
// OnWindow first as "CAPTION: TEXT" (the message's lines joined by blanks;
// a window that is no message has no text).
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/vcl/Forms.h"

namespace razorodesk {

class TUnattendedDriver : public vcl::TModalDriver {
 public:
  explicit TUnattendedDriver(
      std::function<void(const vcl::AnsiString& caption, const vcl::AnsiString& text)> onWindow)
      : onWindow_(std::move(onWindow)) {}
  void Run(vcl::TCustomForm& form) override;
  // The next modal window not yet asked for is pictured into file (PNG)
  // before it is answered (orders given one after another are taken by the
  // modal windows in turn),
  // and with accept answered with its default button (OK) instead; then
  // onPictured is told the file. Clicks names controls of that window that
  // are clicked first, as a person would (check boxes), and then, with
  // accept, the default button is clicked as well. An accepted message is
  // answered with the button clicked ("Yes", "YesToAll"), else its default.
  void PictureNext(const vcl::AnsiString& file, bool accept,
                   std::function<void(const vcl::AnsiString& file)> onPictured,
                   std::vector<vcl::AnsiString> clicks = {});

 private:
  // The windows asked for, taken in turn by the modal windows that follow.
  struct TPictureOrder {
    vcl::AnsiString File;
    bool Accept = false;
    std::vector<vcl::AnsiString> Clicks;
    std::function<void(const vcl::AnsiString& file)> OnPictured;
  };
  std::deque<TPictureOrder> orders_;
  std::function<void(const vcl::AnsiString& caption, const vcl::AnsiString& text)> onWindow_;
};

}  // namespace razorodesk
