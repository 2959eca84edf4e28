// Streams: the abstract TStream and the memory, file and string streams.
// Contents are bytes; nothing is converted on reading or writing.
#pragma once

#include "platform/rtl/Object.h"

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes of TFileStream. The share flags are accepted and not enforced.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  VCL_CLASS(TStream, TObject)
  // Read and Write move at most count bytes and return how many moved.
  virtual Int64 Read(void* buffer, Int64 count) = 0;
  virtual Int64 Write(const void* buffer, Int64 count) = 0;
  // Returns the new position.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 position) { Seek(position, soBeginning); }
  virtual Int64 Size();
  // Raises EStreamError where the stream cannot change its size.
  virtual void SetSize(Int64 newSize);

  // Move exactly count bytes or raise EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, Int64 count);
  void WriteBuffer(const void* buffer, Int64 count);
  // Copies count bytes from source's position; count 0 copies all of source
  // from its beginning. Returns the number of bytes copied.
  Int64 CopyFrom(TStream* source, Int64 count);
};

// A stream over a block of memory that grows as it is written.
class TMemoryStream : public TStream {
  VCL_CLASS(TMemoryStream, TStream)
  TMemoryStream() = default;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return Int64(data_.size()); }
  void SetSize(Int64 newSize) override;

  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  void Clear();
  // Replace the contents with all of the source stream or file (position 0).
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const AnsiString& fileName);
  void SaveToStream(TStream* stream);
  void SaveToFile(const AnsiString& fileName);

 protected:
  AnsiString data_;
  Int64 position_ = 0;
};

// A stream over a file named the Windows or the POSIX way (see MapPath).
// Raises EFOpenError or EFCreateError naming the file when it cannot be
// opened or created.
class TFileStream : public TStream {
  VCL_CLASS(TFileStream, TStream)
  TFileStream(const AnsiString& fileName, Word mode);
  ~TFileStream() override;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;

  const AnsiString& FileName() const { return fileName_; }
  int Handle() const { return fd_; }

 private:
  AnsiString fileName_;
  int fd_ = -1;
};

// A memory stream initialised from and read back as a string.
class TStringStream : public TMemoryStream {
  VCL_CLASS(TStringStream, TMemoryStream)
  explicit TStringStream(const AnsiString& data = {});

  const AnsiString& DataString() const { return data_; }
  // Reads at most count bytes from the position.
  AnsiString ReadString(Int64 count);
  // Writes s at the position.
  void WriteString(const AnsiString& s);
};

}  // namespace vcl
