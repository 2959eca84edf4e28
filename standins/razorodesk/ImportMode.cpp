/*
 * Reads an import file into memory after checking its kind and size, and splits the control
 * command's arguments into program and file.
 */
#include "standins/razorodesk/ImportMode.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace razorodesk {

vcl::AnsiString ReadImportFile(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  // A missing file can show as an error code or as a status of "not found", so both are tested.
  if (ec || !fs::exists(status)) throw vcl::EInOutError("The import file " + file + " does not exist");
  // Folders, pipes and devices are refused before their size is asked for.
  if (!fs::is_regular_file(status))
    throw vcl::EInOutError("The import file " + file + " is not a plain file");
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) throw vcl::EInOutError("The import file " + file + " cannot be read: " + ec.message());
  // Tested before reading, so an oversized file is not loaded. The limit is 16 << 20 = 16777216
  // bytes; a file of exactly that size passes, and the shift back gives the 16 of the message.
  if (size > kMaxImportFileBytes)
    throw vcl::EInOutError("The import file " + file + " is larger than " +
                           std::to_string(kMaxImportFileBytes >> 20) + " MB");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw vcl::EInOutError("The import file " + file + " cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw vcl::EInOutError("The import file " + file + " cannot be read");
  return text;
}

TImportCommand ParseImportCommand(const std::string& arguments) {
  const std::string text = vcl::Trim(arguments);
  const size_t space = text.find(' ');
  TImportCommand command;
  // Splits at the first blank: "DIZO27C /tmp/my file.txt" gives "DIZO27C" and "/tmp/my file.txt".
  // Without a blank everything is the program and the file is reported missing.
  command.Program = text.substr(0, space);
  if (space != std::string::npos) command.File = vcl::Trim(text.substr(space + 1));
  if (command.Program.empty()) throw vcl::EConvertError("import: the program is missing");
  if (command.File.empty()) throw vcl::EConvertError("import: the file is missing");
  return command;
}

}  // namespace razorodesk
