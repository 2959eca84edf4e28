// Edit masks: the input's first line is a mask, the rest a value; every
// mask routine runs on them.
#include "fuzz/FuzzSupport.h"
#include "platform/db/Mask.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 4096) return 0;
  const std::string_view input = fuzz::Bytes(data, size);
  const std::size_t cut = input.find('\n');
  const std::string_view mask = input.substr(0, cut);
  const std::string_view value = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  try {
    (void)MaskGetFldSeparator(mask);
    (void)MaskGetMaskSave(mask);
    (void)MaskGetMaskBlank(mask);
    for (int i = 0; i <= int(mask.size()) && i < 64; ++i) {  // each call scans the mask from its start
      (void)MaskGetCharType(mask, i);
      (void)MaskGetCurrentDirectives(mask, i);
      (void)IsLiteralChar(mask, i);
    }
    (void)FormatMaskText(mask, value);
    const AnsiString edit = MaskEditTextOf(mask, value);
    (void)MaskTextOf(mask, edit);
    (void)MaskDoFormatText(mask, value, '_');
    int offset = 0;
    (void)MaskValidateText(mask, value, &offset);
    ValidateWithMask(mask, value);
  } catch (const Exception&) {
  }
  return 0;
}
