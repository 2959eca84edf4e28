// Answers every modal window when no person is there (the host's --control
// and --headless): a message box as its cancel button would be (No or
// Cancel; OK when that is all it has; without one, its default button), so
// that an unattended run never agrees to anything; any other window is
// cancelled (a window asked for with PictureNext may be accepted). Each
// window is told to
// OnWindow first as "CAPTION: TEXT" (the message's lines joined by blanks;
// a window that is no message has no text).
//
// A window asked for with HoldNext is not answered: it stays shown while
// the host goes on serving its commands (WaitForEvents runs the host's
// loop once), so that a test drives it as a person would, until something
// sets its modal result (a key, a button, Release). A close that the window
// refuses keeps it held.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/vcl/Forms.h"

namespace razorodesk {

// A value a person enters into a control of a modal window before it is
// pictured: the text of an edit, a memo or a combo box (a combo's item of
// that text is picked), or with Col and Row one cell of a string grid
// (the grid grows to hold the row).
struct TModalFill {
  vcl::AnsiString Control;
  vcl::AnsiString Text;
  int Col = -1, Row = -1;
};

class TUnattendedDriver : public vcl::TModalDriver {
 public:
  explicit TUnattendedDriver(
      std::function<void(const vcl::AnsiString& caption, const vcl::AnsiString& text)> onWindow)
      : onWindow_(std::move(onWindow)) {}
  void Run(vcl::TCustomForm& form) override;
  // The next modal window that is no message box is held open; onHeld is
  // told its caption each time it is held (again after a refused close).
  void HoldNext(std::function<void(const vcl::AnsiString& caption)> onHeld);
  // The held window in front, nullptr when none is held.
  vcl::TCustomForm* Held();
  // Answers the held window in front; false when none is held.
  bool Release(vcl::TModalResult result);
  // Runs the host's loop once while a window is held: waits a little for
  // input, serves it and delivers what was posted.
  std::function<void()> WaitForEvents;
  // A modal window to come is pictured into file (PNG) before it is
  // answered, and with accept answered with its default button (OK)
  // instead; then onPictured is told the file. Clicks names controls of that
  // window that are clicked first, as a person would (check boxes), and
  // then, with accept, the default button is clicked as well. An accepted
  // message is answered with the button clicked ("Yes", "YesToAll"), else
  // its default. The windows asked for are taken in order: the first by the
  // next modal window, the second by the one after it (a window that one of
  // the clicks opens).
  void PictureNext(const vcl::AnsiString& file, bool accept,
                   std::function<void(const vcl::AnsiString& file)> onPictured,
                   std::vector<vcl::AnsiString> clicks = {});
  // A value entered into the window last asked for, before its picture;
  // false when none is asked for.
  bool FillNext(TModalFill fill);

 private:
  struct TStep {
    vcl::AnsiString Picture;
    bool Accept = false;
    std::vector<vcl::AnsiString> Clicks;
    std::vector<TModalFill> Fills;
    std::function<void(const vcl::AnsiString& file)> OnPictured;
  };
  std::deque<TStep> steps_;
  bool holdNext_ = false;
  std::function<void(const vcl::AnsiString& caption)> onHeld_;
  std::vector<vcl::TCustomForm*> held_;
  std::function<void(const vcl::AnsiString& caption, const vcl::AnsiString& text)> onWindow_;
};

}  // namespace razorodesk
