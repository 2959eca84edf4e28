// A file written under a temporary name in its own folder and renamed over
// its name only when complete, so that a reader never sees half a file and a
// failed or interrupted write leaves the older file as it was. Opening
// creates the temporary file at once: a folder that cannot take the file
// fails there, before anything is written.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace vcl {

class TReplacingFile {
 public:
  // Raises EFCreateError "Cannot create file "<name>". <reason>".
  explicit TReplacingFile(const AnsiString& fileName);
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;
  // Discards the temporary file unless committed.
  ~TReplacingFile();

  void Write(std::string_view bytes);
  // Flushes the contents to the disk and renames the file over its name.
  void Commit();
  // Removes the temporary file; the name keeps what it had.
  void Discard() noexcept;

  const AnsiString& FileName() const { return fileName_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  [[noreturn]] void Fail(int err);

  AnsiString fileName_;
  std::string target_, temp_;
  int fd_ = -1;
};

}  // namespace vcl
