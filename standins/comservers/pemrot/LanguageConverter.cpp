#include "standins/comservers/pemrot/LanguageConverter.h"

#include "platform/automation/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/comservers/pemrot/ChineseConversion.h"

namespace pemrot {

using namespace vcl;

namespace {

Variant Convert(const Variant& value, const char* method, AnsiString (*convert)(const AnsiString&)) {
  if (value.IsEmpty() || value.IsNull()) return value;
  if (value.IsArray()) throw EOleError(AnsiString(method) + ": one value expected, not an array");
  return Variant(convert(VarToStr(value)));
}

}  // namespace

TLanguageConverter::TLanguageConverter() {
  using C = TLanguageConverter;
  Publish({AutoMethod("BIG5toGB", &C::BIG5toGB), AutoMethod("GBtoBig5", &C::GBtoBig5)});
}

Variant TLanguageConverter::BIG5toGB(const Variant& value) {
  return Convert(value, "BIG5toGB", hanconv::Big5ToGB);
}

Variant TLanguageConverter::GBtoBig5(const Variant& value) {
  return Convert(value, "GBtoBig5", hanconv::GBToBig5);
}

}  // namespace pemrot

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<pemrot::TLanguageConverter>("Pemrot.Class1"))
