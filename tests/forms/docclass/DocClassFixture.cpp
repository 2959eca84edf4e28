// A stand-in document-management client for the forms tests, registered as
// "Korlint.DocClass1" in a test's registry: CheckOut([user, mode, document,
// title, ""], var files) writes the document as a small file into the
// folder named by DOCCLASS_FIXTURE_DIR (its text: the arguments joined by
// "|") and answers 0 with that file in files[0]; a blank document name
// answers -1 and writes nothing.
#include <cstdlib>

#include "platform/automation/ComServer.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

using vcl::Integer;
using vcl::Variant;

class TDocClassFixture : public vcl::TAutoObject {
 public:
  TDocClassFixture() { Publish({vcl::AutoMethod("CheckOut", &TDocClassFixture::CheckOut)}); }

  Integer CheckOut(const Variant& args, Variant& files) {
    if (!args.IsArray()) return -1;
    vcl::AnsiString text;
    for (int i = args.LowBound(1); i <= args.HighBound(1); ++i)
      text += (i > args.LowBound(1) ? "|" : "") + vcl::VarToStr(args.GetElement({i}));
    const vcl::AnsiString name =
        args.ElementCount() > 2 ? vcl::VarToStr(args.GetElement({args.LowBound(1) + 2})) : "";
    const char* dir = std::getenv("DOCCLASS_FIXTURE_DIR");
    if (name.empty() || dir == nullptr) return -1;
    const vcl::AnsiString file = vcl::IncludeTrailingPathDelimiter(dir) + vcl::ExtractFileName(name);
    vcl::WriteFileAtomic(file, text);
    files = vcl::VarArrayOf({Variant(file)});
    return 0;
  }
};

}  // namespace

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<TDocClassFixture>("Korlint.DocClass1"))
