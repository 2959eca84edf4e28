// The platform's exception classes. Messages are ANSI text (bytes of the
// process code page); what() returns the same bytes.
#pragma once

#include <exception>

#include "platform/rtl/Object.h"

namespace vcl {

class Exception : public TObject, public std::exception {
  VCL_CLASS(Exception, TObject)
  explicit Exception(AnsiString message = {}) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
  int HelpContext = 0;
};

#define VCL_EXCEPTION(Name, Parent) \
  class Name : public Parent {      \
    VCL_CLASS(Name, Parent)         \
    using Parent::Parent;           \
  };

// The silent abort: the command loop swallows it without a message.
VCL_EXCEPTION(EAbort, Exception)
VCL_EXCEPTION(EConvertError, Exception)
VCL_EXCEPTION(EVariantError, Exception)
VCL_EXCEPTION(EDatabaseError, Exception)
// Text that does not fit a field's or an edit's edit mask.
VCL_EXCEPTION(EDBEditError, Exception)
VCL_EXCEPTION(EListError, Exception)
VCL_EXCEPTION(EStringListError, Exception)
VCL_EXCEPTION(EClassNotFound, Exception)
VCL_EXCEPTION(EComponentError, Exception)
VCL_EXCEPTION(EInvalidOperation, Exception)
VCL_EXCEPTION(EInvalidCast, Exception)
VCL_EXCEPTION(EPropertyError, Exception)
VCL_EXCEPTION(EStreamError, Exception)
VCL_EXCEPTION(EFOpenError, EStreamError)
VCL_EXCEPTION(EFCreateError, EStreamError)
VCL_EXCEPTION(EReadError, EStreamError)
VCL_EXCEPTION(EWriteError, EStreamError)
VCL_EXCEPTION(EIniFileException, Exception)
VCL_EXCEPTION(ERegistryException, Exception)
VCL_EXCEPTION(EOleError, Exception)
VCL_EXCEPTION(EOleSysError, EOleError)
// A socket connection to the application server failed or was dropped.
VCL_EXCEPTION(ESocketConnectionError, Exception)
VCL_EXCEPTION(EInvalidGraphic, Exception)
VCL_EXCEPTION(EMenuError, Exception)
VCL_EXCEPTION(EInvalidGridOperation, Exception)

// An operating-system call failed; ErrorCode is the error number.
class EOSError : public Exception {
  VCL_CLASS(EOSError, Exception)
  explicit EOSError(AnsiString message = {}, DWORD errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  DWORD ErrorCode;
};

// An input/output operation failed; ErrorCode is the error number (0 when
// the failure has none, such as a name that is refused before any call).
class EInOutError : public Exception {
  VCL_CLASS(EInOutError, Exception)
  explicit EInOutError(AnsiString message = {}, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// A reconcile error of one row of an update; carries the server's error
// code and the code of the error the same row met before it (0 for none).
class EReconcileError : public EDatabaseError {
  VCL_CLASS(EReconcileError, EDatabaseError)
  explicit EReconcileError(AnsiString message = {}, int errorCode = 0, AnsiString context = {},
                           int previousError = 0)
      : EDatabaseError(std::move(message)),
        ErrorCode(errorCode),
        PreviousError(previousError),
        Context(std::move(context)) {}
  int ErrorCode;
  int PreviousError;
  AnsiString Context;
};

// An automation call failed in the callee; Source names the object.
class EOleException : public EOleError {
  VCL_CLASS(EOleException, EOleError)
  explicit EOleException(AnsiString message = {}, int errorCode = 0, AnsiString source = {})
      : EOleError(std::move(message)), ErrorCode(errorCode), Source(std::move(source)) {}
  int ErrorCode;
  AnsiString Source;
};

// Raises the silent abort.
[[noreturn]] void Abort();

}  // namespace vcl
