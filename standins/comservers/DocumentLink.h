// What the document-management client and the attachment viewer share: the
// workstation's setup (the client folder from the registry, its client INI
// file's server address, login database and language), the session with the
// document server of the application server, and the rules for the local
// files they write.
//
// The server is reached as the plug-in reaches it: the INI file's
// [Server Information] ComputerName (the first of a list) and ServerPort;
// "127.0.0.1" means the server module in process. The session logs in with
// the plug-in's login array, so the server accepts it only for a user the
// host logged in.
#pragma once

#include <memory>

#include "platform/automation/Automation.h"
#include "platform/db/SocketConnection.h"

namespace docclients {

using vcl::AnsiString;

struct TClientSetup {
  AnsiString ClientFolder;  // Windows name with a trailing backslash
  AnsiString Host = "127.0.0.1";
  int Port = vcl::TSocketConnection::DefaultPort;
  AnsiString Company;
  AnsiString Database;
  AnsiString Language = "CHS";  // "CHS", "CHT" or "ENG"
};

// Reads the registry key HKEY_LOCAL_MACHINE\Software\Vad\Zarada ("ClientPath")
// and the client folder's "ZaradaC.ini". Raises EOleError naming what is
// missing.
TClientSetup ReadClientSetup();

// One text in the setup's language: CHS, CHT (its Big5 form comes from the
// converter of the code page) or ENG.
AnsiString Localised(const TClientSetup& setup, const char* chs, const char* eng);
// A text of the server (GB) in the interface: traditional characters in
// Big5 for a CHT interface on code page 950, else unchanged.
AnsiString ToInterface(const TClientSetup& setup, const AnsiString& gb);

// A session of the document server.
class TDocumentSession {
 public:
  // Raises ESocketConnectionError or EOleError when the server cannot be
  // reached; Accepted() tells whether it took the login.
  TDocumentSession(const TClientSetup& setup, const AnsiString& program, const AnsiString& user,
                   const AnsiString& company);
  ~TDocumentSession();
  bool Accepted() const { return accepted_; }
  vcl::OleObject& Server() { return server_; }

 private:
  std::unique_ptr<vcl::TSocketConnection> connection_;
  vcl::OleObject server_;
  bool accepted_ = false;
};

// A name made fit to be one folder or file name inside its folder: "\", "/",
// ":", control characters and "*?\"<>|" become "_", trailing dots and blanks
// are dropped, and an empty result (or "." or "..") becomes "_".
AnsiString SafeComponent(const AnsiString& name);

// Whether a file would run as a program when opened: by its extension
// (".exe", ".bat", ".sh", ...) or its first bytes ("MZ", ELF, "#!").
bool IsExecutable(const AnsiString& fileName, const std::string& bytes);

// Writes the bytes to folder\name (folder created), returning the file's
// name; raises EInOutError when it cannot be written.
AnsiString WriteLocalFile(const AnsiString& folder, const AnsiString& name, const std::string& bytes);

}  // namespace docclients
