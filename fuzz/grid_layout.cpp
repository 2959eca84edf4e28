// Grid layout files (.ugs): any bytes are read as the layout of a head and a
// body dataset (positions, widths and formats of their fields).
#include "fuzz/PluginSandbox.h"
#include "kernel/GridLayout.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  const std::string path = fuzz::WriteScratch("layout.ugs", fuzz::Bytes(data, size));
  fuzz::FuzzWindow window;
  for (int edition : {90, 50}) {
    try {
      dizo::ReadGridLayoutFileOfEdition(path, window.head, -1, edition);
      dizo::ReadGridLayoutFileOfEdition(path, window.body, 1, edition);
    } catch (const Exception&) {
    }
  }
  return 0;
}
