/*
 * Converts between GB and Big5 in three steps: code page bytes to Unicode, ICU transliteration,
 * Unicode to the other code page. The Variant functions go through ConvertValue, which receives
 * the byte conversion as a function pointer. Both directions share one mutex and keep their
 * transliterator after first use.
 */
#include "standins/comservers/pemrot/ChineseConversion.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace hanconv {

using namespace vcl;

namespace {

// One transliterator per direction, made once (creating one is slow).
WideString Transliterate(const WideString& text, bool toTraditional) {
  static std::mutex mutex;
  static std::unique_ptr<icu::Transliterator> hansHant, hantHans;
  // Held through the conversion too, so calls from several threads run one at a time.
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<icu::Transliterator>& t = toTraditional ? hansHant : hantHans;
  if (!t) {
    UErrorCode status = U_ZERO_ERROR;
    t.reset(icu::Transliterator::createInstance(toTraditional ? "Hans-Hant" : "Hant-Hans", UTRANS_FORWARD,
                                                status));
    if (U_FAILURE(status) || !t) {
      // Emptied on failure so that the next call tries to create it again.
      t.reset();
      throw EConvertError("GB/Big5 conversion: ICU has no simplified/traditional transliteration");
    }
  }
  icu::UnicodeString u(reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()));
  t->transliterate(u);
  // The transliteration works in place and may change the length, so the result is measured from
  // u, not from text.
  return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()), size_t(u.length()));
}

Variant ConvertValue(const Variant& value, const char* method, AnsiString (*convert)(const AnsiString&)) {
  if (value.IsEmpty() || value.IsNull()) return value;
  if (value.IsArray()) throw EOleError(AnsiString(method) + ": one value expected, not an array");
  return Variant(convert(VarToStr(value)));
}

}  // namespace

AnsiString GBToBig5(const AnsiString& gb) {
  if (gb.empty()) return gb;
  return WideToAnsi(Transliterate(AnsiToWide(gb, 936), true), 950);
}

AnsiString Big5ToGB(const AnsiString& big5) {
  if (big5.empty()) return big5;
  return WideToAnsi(Transliterate(AnsiToWide(big5, 950), false), 936);
}

Variant GBToBig5Value(const Variant& value, const char* method) {
  return ConvertValue(value, method, GBToBig5);
}

Variant Big5ToGBValue(const Variant& value, const char* method) {
  return ConvertValue(value, method, Big5ToGB);
}

}  // namespace hanconv
