// What the broker asks of the document window that owns it: identity towards
// the host's services, rights, the window's caption and handle, the code pages
// and conversion mode of its code-page converter, text conversion between GB
// and Big5, the after-message hook and the lookup hand-shake. The document
// form implements it; a broker whose owner does not is served by the
// defaults of TBrokers (no rights, code page "936", mode 0, no conversion).
#pragma once

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Messages.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Byte;
using vcl::Integer;
using vcl::Variant;

class IBrokerOwner {
 public:
  virtual ~IBrokerOwner() = default;

  // The host's product id as the window keeps it (3 when the host could not
  // give one).
  virtual Integer OwnerProductID() const = 0;
  // True when the window's rights set holds element (0..63).
  virtual bool OwnerHasRight(int element) const = 0;
  // The window's handle (created when it does not exist yet).
  virtual vcl::HWND OwnerHandle() = 0;
  virtual AnsiString OwnerCaption() const = 0;

  // The code-page converter's state: interface and system code page as text
  // ("936", "950", "437") and the interface conversion mode (0 none, 1 Big5
  // to GB, 2 GB to Big5, 3 and 4 font only).
  virtual AnsiString OwnerInterfaceCodePage() const = 0;
  virtual AnsiString OwnerSystemCodePage() const = 0;
  virtual int OwnerInterfaceMode() const = 0;
  // Converts text by mode: 1 Big5 to GB, 2 GB to Big5, any other unchanged.
  virtual AnsiString OwnerConvert(int mode, const AnsiString& text) = 0;
  // Converts a built-in (GB) text for the interface.
  virtual AnsiString OwnerConvertToUI(const AnsiString& text) = 0;

  // Runs after every message box of the broker's message facility.
  virtual void AfterMessage() {}

  // The lookup hand-shake: 0 normal, 1 capture the lookup's parameters
  // instead of calling the host, 2 hand back the stored lookup results.
  virtual Byte OwnerLookupHandshake() const { return 0; }
  virtual void OwnerSetLookupParams(const Variant& params) {}
  virtual Variant OwnerLookupReturn() const { return Variant(); }
};

}  // namespace dizo
