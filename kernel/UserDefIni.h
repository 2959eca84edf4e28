// The user's default voucher formats: the [VoucherFormatDef] section of
// "UserDef.ini" in the client folder, one key per program and voucher name.
// Created for each voucher-format action and freed after it.
#pragma once

#include <memory>

#include "platform/rtl/Object.h"
#include "platform/rtl/Strings.h"

namespace dizo {

using vcl::AnsiString;

// What GetFormat gives for a voucher without a stored format, and what
// SetFormat takes to forget one.
inline constexpr const char* NewVoucherFormat = "<New>";

class TUserDefIni : public vcl::TObject {
  VCL_CLASS(TUserDefIni, vcl::TObject)
  // The client folder of the client configuration.
  TUserDefIni();
  explicit TUserDefIni(const AnsiString& clientPath);
  ~TUserDefIni() override;

  // "" when there is no client folder.
  AnsiString FileName;
  // The section's lines "key=value", in file order.
  std::unique_ptr<vcl::TStringList> Formats;

  // The key of a voucher: Program + "_" + Name, every "=" of Name written "$EQUAL$".
  static AnsiString FormatKey(const AnsiString& Program, const AnsiString& Name);
  // The stored format; "<New>" when there is none (names compare without regard to case).
  AnsiString GetFormat(const AnsiString& Program, const AnsiString& Name) const;
  // Stores Format, or forgets the key when Format is "<New>" (in any case),
  // and reloads the section. Raises EInOutError when there is no client
  // folder, EIniFileException when the file cannot be written or the name
  // cannot be a key.
  void SetFormat(const AnsiString& Program, const AnsiString& Name, const AnsiString& Format);
  // Forgets the key and reloads the section.
  void DeleteFormat(const AnsiString& Program, const AnsiString& Name);

 private:
  void Load();
  void RequireFile() const;
};

}  // namespace dizo
