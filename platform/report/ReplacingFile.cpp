/*
 * Writes go to a hidden temporary sibling that the constructor opens, Write fills, and Commit
 * syncs, closes and renames. An fd_ of 0 or more means writing is possible, and a non-empty temp_
 * means a name is still to be unlinked. Fail discards before it throws, so later Write or Commit
 * calls throw too.
 */
#include "platform/report/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

namespace vcl {

namespace {

std::atomic<unsigned> tempCounter{0};

}  // namespace

TReplacingFile::TReplacingFile(const AnsiString& fileName) : fileName_(fileName) {
  target_ = MapPath(fileName);
  if (target_.empty()) throw EFCreateError("Cannot create file \"\": the name is empty");
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    throw EFCreateError("Cannot create file \"" + fileName + "\". Is a directory");
  // "out/a.txt" splits into "out/" and "a.txt", giving a name like "out/.a.txt.412-0.tmp"; rename
  // needs both names on one filesystem.
  const size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // A name of our own, created exclusively; the umask applies as to any new file.
  for (int attempt = 0;; ++attempt) {
    temp_ =
        dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".tmp";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    // Only a taken name is retried, with the next counter value.
    if (errno != EEXIST || attempt > 100) {
      const int err = errno;
      temp_.clear();
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
    }
  }
  // No destructor runs when a constructor throws, so Fail must remove the file here.
  if (exists && ::fchmod(fd_, st.st_mode & 07777) != 0) Fail(errno);
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Fail(int err) {
  Discard();
  throw EFCreateError("Cannot create file \"" + fileName_ + "\". " + std::strerror(err));
}

void TReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw EFCreateError("Cannot write file \"" + fileName_ + "\": it is not open");
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // A write may be short: if 4 of 10 bytes are taken, the next call offers the remaining 6.
    p += n;
    left -= size_t(n);
  }
}

void TReplacingFile::Commit() {
  if (fd_ < 0) throw EFCreateError("Cannot write file \"" + fileName_ + "\": it is not open");
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // Cleared before close, so that a failed close is not repeated by the destructor.
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    throw EFCreateError("Cannot create file \"" + fileName_ + "\". " + std::strerror(err));
  }
  // The temporary name no longer exists, so the destructor has nothing to unlink.
  temp_.clear();
}

void TReplacingFile::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace vcl
