// The host manager "RazoroDesk.Manager": the automation object a program
// receives in its controller's FHost. Its members, as the programs call
// them:
//   DependencyVersion            8000
//   ProductID                    the host's product number (9 or 5 by edition)
//   Com_Validator, Com_F2Window, Com_Counter   the service objects
//   GetMessage(Kind, Number)     the text from the server's catalogue, in the
//                                interface's code page
//   ExecWork(var Login, var Condition, var Options, var Mode, var Result)
//                                starts a program (0, or a start code -1..-7);
//                                Options [6, 0, [Preview, Keys]] prints the
//                                document through the report program;
//                                [11, 0, [Keys, 1 JPG or 2 GIF, folder + stem,
//                                resolution, format]] paints its pages into
//                                pictures and answers an object with Quit
//   CallHelp(Command)            the help window "HelpForm" naming the program
//                                and context of Command [program, context]
//   Connect()                    true when the host's session is logged in
//   RepaintWindow(Handle)        repaints a host window
// and for edition 5.0 Com_VarManager, Com_InputDate, Com_Phrase, GBtoBig5
// and BIG5toGB.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/automation/Automation.h"
#include "standins/razorodesk/HostShell.h"
#include "standins/razorodesk/ServiceObjects.h"

namespace razorodesk {

inline constexpr const char* kHostManagerProgID = "RazoroDesk.Manager";
inline constexpr Integer kDependencyVersion = 8000;


// Edition 5.0's variable manager: named values of the session.
class TVarManager : public vcl::TAutoObject {
 public:
  TVarManager();
  Variant GetVar(const AnsiString& name);
  void SetVar(const AnsiString& name, const Variant& value);

 private:
  std::map<AnsiString, Variant> values_;  // by the name in capitals
};

// Edition 5.0's date-entry and phrase objects: the lookup window's members.
class TInputDate : public vcl::TAutoObject {
 public:
  explicit TInputDate(std::shared_ptr<TLookupWindow> window);

 private:
  std::shared_ptr<TLookupWindow> window_;
};
class TPhrase : public vcl::TAutoObject {
 public:
  explicit TPhrase(std::shared_ptr<TLookupWindow> window);

 private:
  std::shared_ptr<TLookupWindow> window_;
};

// Prints one document of a report program into a PDF and opens it; the
// PDF's path. Set by the host (ReportWriter.h); raises on failure.
using TReportPrinter =
    std::function<AnsiString(const AnsiString& reportProgram, const Variant& keys, bool preview)>;
// Paints one document of a report program into pictures (ReportPictures.h);
// the files in page order. Raises on failure.
using TPicturePrinter =
    std::function<std::vector<AnsiString>(const AnsiString& reportProgram, const Variant& params)>;
// Shows the help window.
using THelpViewer = std::function<void(const AnsiString& program, const AnsiString& context)>;

// The report program's run that ExecWork answers for pictures; the caller
// ends it with Quit.
class TReportRun : public vcl::TAutoObject {
 public:
  TReportRun();
  void Quit() { Quitted = true; }
  bool Quitted = false;
};

class THostManager : public vcl::TAutoObject {
 public:
  explicit THostManager(IHostShell& shell);

  Integer DependencyVersion() const { return kDependencyVersion; }
  Integer ProductID() const;
  Variant Validator();
  Variant F2Window();
  Variant Counter();
  Variant VarManager();
  Variant InputDate();
  Variant Phrase();
  AnsiString GetMessage(const AnsiString& kind, const AnsiString& number);
  Integer ExecWork(Variant& login, Variant& condition, Variant& options, Variant& mode, Variant& result);
  void CallHelp(const Variant& command);
  bool Connect();
  void RepaintWindow(const Variant& handle);
  Variant GBtoBig5(const Variant& value);
  Variant BIG5toGB(const Variant& value);

  TReportPrinter ReportPrinter;
  TPicturePrinter PicturePrinter;
  THelpViewer HelpViewer;
  // The last report written (for the host's status line and the tests).
  AnsiString LastReport;
  std::vector<AnsiString> LastPictures;

 private:
  IHostShell& shell_;
  std::shared_ptr<TValidator> validator_;
  std::shared_ptr<TLookupWindow> f2window_;
  std::shared_ptr<TCounter> counter_;
  std::shared_ptr<TVarManager> varManager_;
  std::shared_ptr<TInputDate> inputDate_;
  std::shared_ptr<TPhrase> phrase_;
};

}  // namespace razorodesk
