// TTranslator: the language library "Rizavadozo.dll" and its two exports,
// GBtoBIG5 and BIG5toGB, which convert a text between GB (code page 936)
// and Big5 (code page 950).
//
// The library is loaded by its absolute path, never through a search: from
// the client folder (the registry's ClientPath) when it lies there, else
// from the folder of the running program. Each translator holds its own
// reference to the library and releases it when freed.
#pragma once

#include <cstddef>

#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

inline constexpr const char* TranslatorLibraryName = "Rizavadozo.dll";

class TTranslator : public vcl::TObject {
  VCL_CLASS(TTranslator, vcl::TObject)
  // Loads the library from TranslatorLibraryFolder(). Raises Exception
  // "Load Library Rizavadozo.dll Error!" when it cannot be loaded and "Get
  // Library Procedure Address Error!" when an export is missing.
  TTranslator();
  // Loads the library from folder (ending with a path delimiter or not).
  explicit TTranslator(const AnsiString& folder);
  ~TTranslator() override;
  TTranslator(const TTranslator&) = delete;
  TTranslator& operator=(const TTranslator&) = delete;

  // The library's conversions; the text unchanged while an export is not
  // bound. A library that reports a failure raises EConvertError.
  AnsiString GBToBIG5(const AnsiString& S) const;
  AnsiString BIG5ToGB(const AnsiString& S) const;
  // The file the library was loaded from.
  const AnsiString& LibraryFileName() const { return fileName_; }

 private:
  using TConvertProc = std::size_t (*)(const char* text, std::size_t length, char* result,
                                       std::size_t capacity);
  void Load(const AnsiString& folder);
  AnsiString Call(TConvertProc proc, const AnsiString& S) const;

  void* handle_ = nullptr;
  TConvertProc gbToBig5_ = nullptr;
  TConvertProc big5ToGB_ = nullptr;
  AnsiString fileName_;
};

// The folder the library is loaded from: the client folder when the library
// lies there, else the folder of the running program; with a trailing
// backslash.
AnsiString TranslatorLibraryFolder();

}  // namespace dizo
