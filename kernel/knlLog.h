// Diagnostic logs for support staff: failures that the program catches and
// does not show (or shows in short form) are appended to plain text files in
// the log folder.
//
// The log folder is the "ClientPath" value of HKEY_LOCAL_MACHINE
// "Software\Vad\Zarada", else its "ServerPath" value, else the folder of the
// running program, followed by "\Log"; it is created when missing. Every line
// carries a time stamp; files are opened for appending and closed after each
// line. Neither writer raises: a failure is reported by the result.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// The folder of the alert logs, "\Log" in the folder the registry names or
// in the running program's folder (also when the registry cannot be read).
AnsiString LogFolder();
// The folder of the running program.
AnsiString ProgramFolder();

// The file name of an alert log in folder: "Alert_" + LogName + "_" + the
// date of now ("YYYYMM" for the period "M", "YYYY" for "Y", "YYYYMMDD" for
// "D" and any other period) + ".log", the extension left off when the log
// name holds a point. Path separators and ".." are removed from the log
// name, so that a log never leaves its folder.
AnsiString AlertLogFileName(const AnsiString& folder, const AnsiString& LogName, const AnsiString& Period,
                            vcl::TDateTime now);

// Appends "[YYYY/MM/DD hh:nn:ss:zzz] " + Message and a line break to the
// daily (monthly, yearly) alert log LogName. Message is written as it
// stands. True when the line was written.
bool WriteAlertLog(const AnsiString& LogName, const AnsiString& Message, const AnsiString& Period = "D");

// Appends an exception dump to "Alert_VTERPGenerator_YYYYMMDD.log" in the
// log folder (the temporary folder when the registry names none, "C:\Temp"
// when there is none either): a header line with Context, the exception's
// class, code and message, the number of errors written, and
// ProgrammerMessage when it is not blank. E may be null. True when every
// line was written.
bool LogException(const vcl::Exception* E, const AnsiString& Context, const AnsiString& ProgrammerMessage);

}  // namespace dizo
