// Language packages (.Lng): any bytes are loaded as a package's XML text and
// applied to a window's components (its texts and properties), as a form's
// translation does.
#include "fuzz/PluginSandbox.h"
#include "localisation/LanguageController.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  try {
    IXMLDOMDocumentPtr doc = dizo::LangLoadXMLText(AnsiString(fuzz::Bytes(data, size)));
    if (doc == nullptr) return 0;
    fuzz::FuzzWindow window;
    dizo::TLangReader reader(doc, "936");
    reader.ReadComponent(window.form.get());
  } catch (const Exception&) {
  }
  return 0;
}
