// Colour rule texts: any bytes are read as the rules of each section and
// looked up as the window's colouring does; style texts are read for their
// settings.
#include "fuzz/PluginSandbox.h"
#include "kernel/ColorComponents.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  const AnsiString text(fuzz::Bytes(data, size));
  fuzz::FuzzWindow window;
  for (const char* section : {"head", "body"}) {
    try {
      auto rules = dizo::TColorComponents::CreateFromXml(window.form.get(), section, text);
      (void)rules->FindRule("TB004", "TB004");
      (void)rules->FindByField("TA001");
    } catch (const Exception&) {
    }
  }
  for (const char* name : {"bkcolor", "colorx", "bold", "italic"}) (void)dizo::StyleValue(text, name);
  return 0;
}
