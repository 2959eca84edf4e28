/*
 * Offers the two hanconv conversions to late-bound callers under one automation class. Each method
 * passes on its own published name, so that the error for an array argument names the method the
 * caller used.
 */
#include "standins/comservers/pemrot/LanguageConverter.h"

#include "platform/automation/ComServer.h"
#include "standins/comservers/pemrot/ChineseConversion.h"

namespace pemrot {

using namespace vcl;

TLanguageConverter::TLanguageConverter() {
  using C = TLanguageConverter;
  Publish({AutoMethod("BIG5toGB", &C::BIG5toGB), AutoMethod("GBtoBig5", &C::GBtoBig5)});
}

Variant TLanguageConverter::BIG5toGB(const Variant& value) {
  return hanconv::Big5ToGBValue(value, "BIG5toGB");
}

Variant TLanguageConverter::GBtoBig5(const Variant& value) {
  return hanconv::GBToBig5Value(value, "GBtoBig5");
}

}  // namespace pemrot

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<pemrot::TLanguageConverter>("Pemrot.Class1"))
