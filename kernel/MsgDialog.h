// The message facility's tables and dialog: what each message kind asks of
// the host and how it is shown, the Chinese captions of the dialog's
// buttons, and MsgDialog, which builds, shows and frees the dialog for
// TBrokers::MsgBox.
#pragma once

#include "kernel/BrokerOwner.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

// How a message kind is asked and shown.
struct TMessageKind {
  AnsiString HostKind;          // the kind letter asked of the host
  vcl::TMsgDlgType DlgType;     // the dialog's icon
  vcl::TMsgDlgButtons Buttons;  // its buttons
  bool Question = false;        // "T": a second line asks whether to go on
  bool AbortOnCancel = false;   // "W": an answer other than OK may cancel the caller
};

// The kind letters, compared case-sensitively: "T" (not in edition 5.0), "C",
// "D", "E", "I", "Q", "W"; any other is asked as it is and shown without an
// icon with one OK button.
TMessageKind MessageKindOf(const AnsiString& Kind, int edition);

// The platform's name of a button ("Yes", "NoToAll", ...), which also names
// the dialog's button component.
AnsiString ButtonName(vcl::TMsgDlgBtn button);
// The (GB) caption of a button name; a name not in the table is its own caption.
AnsiString ButtonCaption(const AnsiString& name);

// Appends six blanks when Mode is not 0 or the system's ANSI code page is not
// 936, shows the platform's message dialog captioned with the owner's
// caption, with the Chinese button captions (unless the interface code page
// is "437"; converted to Big5 in mode 2) and DefaultButton as the default
// button (edition 9.0; edition 5.0 keeps the platform's captions and
// default), in the SimSun font of the mode's character set; returns the
// modal result. Owner may be nullptr.
int MsgDialog(const AnsiString& Text, vcl::TMsgDlgType DlgType, vcl::TMsgDlgButtons Buttons, int Mode,
              vcl::TMsgDlgBtn DefaultButton, IBrokerOwner* Owner, int edition);

}  // namespace dizo
