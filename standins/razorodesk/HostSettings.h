// The host's settings: the command line over the client INI file
// ("ZaradaC.ini" in the client folder that the registry key
// HKEY_LOCAL_MACHINE\Software\Vad\Zarada names with "ClientPath").
//
//   razorodesk [--server ADDRESS:PORT] [--user U --company C --database D]
//              [--program DIZO27C] [--edition 9.0|5.0] [--password-stdin]
//              [--control] [--headless] [--screenshot FILE] [--work-folder DIR]
//              [--import FILE]
//
// From the INI file: [Server Information] ComputerName (first of a
// comma-separated list) and ServerPort, [CodePage] UICodePage, [Login] User,
// Company, Database, [WorkDLLPath] the first folder (relative to the client
// folder), [Host] Edition and Timeout (seconds that connecting and logging
// in may take, 1 to 600, default 10). The work folder holds one folder per
// edition ("9.0", "5.0") with the programs' libraries.
//
// --headless is for a run nobody watches: every message box is written to
// standard error and answered as its cancel button would be (No or Cancel;
// OK when it has only that), and a refused login or (without --control) a
// program that does not start ends the host with exit status 1.
// --import FILE starts the program of --program in the import mode with the
// file's text (see ImportMode.h) instead of opening it for browsing.
// --screenshot FILE writes a picture of the program's window (or the main
// window) once the program named by --program has opened.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace razorodesk {

using vcl::AnsiString;

struct THostSettings {
  AnsiString ServerHost = "localhost";
  int ServerPort = 211;
  AnsiString User, Company, Database;
  AnsiString Program;          // opened after the login
  AnsiString Edition = "9.0";  // "9.0" or "5.0"
  AnsiString WorkFolder;       // absolute, with a trailing slash
  AnsiString ClientFolder;     // absolute, with a trailing slash; empty without a registry key
  AnsiString UICodePage = "936";
  int TimeoutSeconds = 10;  // connecting and logging in
  bool PasswordFromStdin = false;
  bool Control = false;  // commands on standard input, events on standard output
  bool Headless = false;
  AnsiString Screenshot;  // written once the program has opened
  AnsiString ImportFile;  // the program of Program imports it (empty: none)
  // What was missing while the settings were read (a file not there, a
  // variable not set), one sentence each; the defaults stand in for it.
  std::vector<AnsiString> Notes;

  // The edition's product number the host reports as ProductID.
  vcl::Integer ProductID() const { return Edition == "5.0" ? 5 : 9; }
  // The library of a program: WorkFolder/<edition>/<PROGRAM>.so. Raises
  // EInOutError for a program id that is not a plain name (letters and
  // digits only) and when the work folder is not absolute.
  std::string LibraryPath(const AnsiString& program) const;
};

// Reads the client INI file when the registry names one (missing values keep
// the defaults; a missing registry file, key or INI file is a note naming
// where it was looked for), then applies the command line. Raises EConvertError naming
// the option for a bad or missing value, an unknown option, a port outside
// 1..65535, an edition other than 9.0 and 5.0, or --import without --program.
THostSettings LoadSettings(const std::vector<std::string>& args);
// The same, from the INI file alone (for the tests and scripts/run).
void ReadClientIni(const AnsiString& iniFile, const AnsiString& clientFolder, THostSettings& settings);
void ApplyCommandLine(const std::vector<std::string>& args, THostSettings& settings);

// "host:port", "[v6]:port" or "host" (the port stays) into settings.
void ParseServerAddress(const AnsiString& text, THostSettings& settings);

}  // namespace razorodesk
