// The user customisation document of a window: any bytes are loaded as its
// XML, applied to a window's components and datasets, and queried as the
// data modules query it.
#include "fuzz/PluginSandbox.h"
#include "kernel/MT_Doc.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  std::unique_ptr<dizo::TMT_Doc> doc;
  try {
    doc = dizo::TMT_Doc::CreateFromXml(AnsiString(fuzz::Bytes(data, size)));
  } catch (const Exception&) {
    return 0;
  }
  fuzz::FuzzWindow window;
  for (auto step : {0, 1, 2, 3, 4}) {
    try {
      switch (step) {
        case 0:
          doc->ApplyToForm(window.form.get());
          break;
        case 1:
          doc->ApplyComboDefaults(window.form.get());
          break;
        case 2:
          (void)doc->GetComponentValue("edTA005", "DefaultText");
          break;
        case 3:
          (void)doc->GetFieldValue("cdsMain", "TA001", "DisplayLabel");
          break;
        case 4:
          (void)doc->ListIds("//Component");
          break;
      }
    } catch (const Exception&) {
    }
  }
  return 0;
}
