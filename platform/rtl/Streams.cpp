/*
 * Moves bytes to and from memory, files and strings through one interface. TStream builds its
 * helpers on Read, Write and Seek; the memory stream serves these from a byte string and a
 * position, which the string stream shares, and the file stream from a descriptor whose position
 * the system keeps. Read and Write may move fewer bytes than asked, and ReadBuffer and WriteBuffer
 * turn such a shortfall into an exception.
 */
#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TStream)
VCL_IMPLEMENT_CLASS(TMemoryStream)
VCL_IMPLEMENT_CLASS(TFileStream)
VCL_IMPLEMENT_CLASS(TStringStream)

// ---------------------------------------------------------------------------
// TStream

Int64 TStream::Size() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  // Measuring by seeking moves the position, so it is put back for the caller's next read or
  // write.
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, Int64 count) {
  // A zero count succeeds without touching the buffer. After a short read the position has already
  // moved past the bytes that did arrive.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream* source, Int64 count) {
  if (source == nullptr) throw EStreamError("No source stream");
  if (count == 0) {
    source->SetPosition(0);
    // An empty source leaves count at 0, so the loop below copies nothing.
    count = source->Size();
  }
  constexpr Int64 kChunk = 64 * 1024;
  auto buf = std::make_unique<char[]>(size_t(kChunk));
  Int64 done = 0;
  while (done < count) {
    // 150000 bytes go as 65536, 65536 and 18928. If the source runs out early ReadBuffer raises,
    // and the chunks already written stay in the target.
    Int64 n = std::min(kChunk, count - done);
    source->ReadBuffer(buf.get(), n);
    WriteBuffer(buf.get(), n);
    done += n;
  }
  return done;
}

// ---------------------------------------------------------------------------
// TMemoryStream

Int64 TMemoryStream::Read(void* buffer, Int64 count) {
  // The position may lie past the end after a Seek; without this test n would come out negative.
  if (count <= 0 || position_ >= Int64(data_.size())) return 0;
  Int64 n = std::min(count, Int64(data_.size()) - position_);
  std::memcpy(buffer, data_.data() + position_, size_t(n));
  position_ += n;
  return n;
}

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  Int64 end = position_ + count;
  // Grows only when the write passes the end. With 4 bytes held and the position at 6, writing 2
  // bytes makes the size 8 and bytes 4 and 5 zero.
  if (end > Int64(data_.size())) data_.resize(size_t(end), '\0');
  std::memcpy(data_.data() + position_, buffer, size_t(count));
  position_ = end;
  return count;
}

Int64 TMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Int64(data_.size());
  Int64 pos = base + offset;
  // A position before the start is an error; past the end is allowed, the
  // gap is filled with zeros when written.
  if (pos < 0) throw EStreamError("Invalid stream position");
  position_ = pos;
  return position_;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  data_.resize(size_t(newSize), '\0');
  if (position_ > newSize) position_ = newSize;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
  if (stream == nullptr) throw EStreamError("No source stream");
  stream->SetPosition(0);
  Int64 size = stream->Size();
  // Read into a separate string first, so that a failed read leaves the present contents in place.
  AnsiString data(size_t(size), '\0');
  stream->ReadBuffer(data.data(), size);
  data_ = std::move(data);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  data_ = ReadFileBytes(fileName);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream* stream) {
  if (stream == nullptr) throw EStreamError("No target stream");
  // Writes the whole contents whatever position_ is, starting at the target's current position.
  stream->WriteBuffer(data_.data(), Int64(data_.size()));
}

void TMemoryStream::SaveToFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(&file);
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const AnsiString& fileName, Word mode) : fileName_(fileName) {
  std::string native = MapPath(fileName);
  // The high byte alone marks creation, so share flags may be added: 0xFF20 still creates.
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    fd_ = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  // The low two bits hold the access and the share flags lie above them: 0x0022 gives 2, read and
  // write.
  int access = mode & 3;
  int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd_ = ::open(native.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  struct stat st;
  // Opening a directory for reading succeeds on POSIX, so it is refused here. The descriptor is
  // closed by hand because the destructor does not run when a constructor raises.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

Int64 TFileStream::Read(void* buffer, Int64 count) {
  Int64 done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, size_t(count - done));
    // A signal that interrupts the call is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop, and the caller sees only a short count.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Write(const void* buffer, Int64 count) {
  Int64 done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A failed write also shows as a short count, which WriteBuffer turns into EWriteError.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(fd_, off_t(offset), whence);
  if (pos < 0) throw EStreamError("Invalid stream position in \"" + fileName_ + "\"");
  return Int64(pos);
}

void TFileStream::SetSize(Int64 newSize) {
  if (newSize < 0 || ::ftruncate(fd_, off_t(newSize)) != 0)
    throw EStreamError("Cannot change the size of \"" + fileName_ + "\"");
  // ftruncate leaves the file position alone, so it is pulled back to the new end, as in
  // TMemoryStream.
  if (Position() > newSize) SetPosition(newSize);
}

// ---------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const AnsiString& data) { data_ = data; }

AnsiString TStringStream::ReadString(Int64 count) {
  if (count <= 0 || position_ >= Int64(data_.size())) return {};
  Int64 n = std::min(count, Int64(data_.size()) - position_);
  AnsiString s = data_.substr(size_t(position_), size_t(n));
  position_ += n;
  return s;
}

// Overwrites from the position rather than appending: a new stream over "hello" becomes "Jello"
// after writing "J".
void TStringStream::WriteString(const AnsiString& s) { Write(s.data(), Int64(s.size())); }

}  // namespace vcl
