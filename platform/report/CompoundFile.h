// The compound document (OLE2 structured storage, version 3, 512-byte
// sectors): the container of a .xls file. Streams of the root storage are
// laid out in sectors chained through the FAT; a stream shorter than 4096
// bytes lives in the mini stream (64-byte sectors, chained through the mini
// FAT), as the format requires. The DIFAT grows into sectors of its own when
// more than 109 FAT sectors are needed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Types.h"

namespace vcl {

struct TCompoundStream {
  using TProducer = std::function<void(const std::function<void(std::string_view piece)>& write)>;
  TCompoundStream(WideString name, std::string_view bytes) : Name(std::move(name)), Bytes(bytes) {}
  // A stream of Size bytes (at least 4096, the mini stream's cutoff) that
  // Produce hands to write in pieces, in order, when the document reaches
  // it, so that it is never held whole. Producing another count of bytes
  // raises EInOutError.
  TCompoundStream(WideString name, std::uint64_t size, TProducer produce)
      : Name(std::move(name)), Size(size), Produce(std::move(produce)) {}

  WideString Name;         // at most 31 characters
  std::string_view Bytes;  // the contents (held by the caller)
  std::uint64_t Size = 0;
  TProducer Produce;

  std::uint64_t Length() const { return Produce ? Size : Bytes.size(); }
};

// The document holding the streams in its root storage, handed to write in
// pieces from the first byte to the last (a long stream's bytes as they are,
// without a copy). Raises EInOutError for a name that is empty, too long or
// given twice.
void WriteCompoundFile(const std::vector<TCompoundStream>& streams,
                       const std::function<void(std::string_view piece)>& write);
// The whole document in one buffer.
std::string BuildCompoundFile(const std::vector<TCompoundStream>& streams);

}  // namespace vcl
