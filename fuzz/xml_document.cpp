// XML documents through the platform's DOM (pugixml with the encoding
// layer): any bytes are loaded as a file, whose declared encoding is
// honoured; a document that loads is saved and loads again.
#include "fuzz/FuzzSupport.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  const std::string path = fuzz::WriteScratch("fuzz.xml", fuzz::Bytes(data, size));
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  if (!doc->load(path)) {
    (void)doc->parseError()->reason();
    return 0;
  }
  try {
    const std::string again = (fuzz::ScratchDir() / "again.xml").string();
    doc->save(again);
    IXMLDOMDocumentPtr back = CoDOMDocument::Create();
    if (!back->load(again)) {
      std::fprintf(stderr, "a saved document does not load: %s\n", back->parseError()->reason().c_str());
      std::abort();
    }
  } catch (const Exception&) {
  }
  // The same bytes as text.
  IXMLDOMDocumentPtr text = CoDOMDocument::Create();
  (void)text->loadXML(AnsiString(fuzz::Bytes(data, size)));
  return 0;
}
