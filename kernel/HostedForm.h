// What the library's controller needs of the program's main form: the
// fields the host's operations read and write, the program-file setter, the
// broker, initialisation and the command update. The document form derives
// from its form class and from THostedForm; the controller finds it by
// dynamic_cast on the form it creates from frmRadicalClass.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Byte;
using vcl::Integer;
using vcl::Variant;
using vcl::Word;

class TBrokers;

// The bits of the form's Permissions word; the ninth bit is never touched
// by the host.
constexpr Word pmAdd = 0x01, pmEdit = 0x02, pmQuery = 0x04, pmDelete = 0x08, pmPrint = 0x10, pmConfirm = 0x20,
               pmUnconfirm = 0x40, pmInvalidate = 0x80, pmAllPermissions = 0x1FF;

class THostedForm {
 public:
  virtual ~THostedForm() = default;

  TBrokers* Broker = nullptr;           // created with the form, owned by it
  Word Permissions = pmAllPermissions;  // narrowed by the host's set-mode
  Byte OpenMode = 0;                    // the host's open mode, mapped
  Variant HostValues;                   // values of open modes 7, 8 and 9
  AnsiString HostCondition;             // the host's condition text
  Variant HostConditionExtra;           // the second value of the host's condition pair
  Integer ResultCode = 0;               // copied into the controller when the form is destroyed
  Variant ResultValue;                  // likewise, and returned by a modal show
  AnsiString VersionStamp;              // the form text the host asks for
  AnsiString ProgramFile;               // the library's file name; gives the program id

  virtual void SetProgramFile(const AnsiString& Name) { ProgramFile = Name; }
  // Params: [0] user id, [1] company id, [2] database, [3] host window
  // handle, [4] the host's extra value. True on success; failures raise.
  virtual bool Initialize(const Variant& Params) = 0;
  // Enables the commands by rights and permissions.
  virtual void UpdateActions() = 0;
};

}  // namespace dizo
