/*
 * Carries text between a stream and the clipboard, with both directions refusing other formats
 * before they touch either side.
 */
#include "controls/StringAlignGridClipboard.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace dizo {

namespace {
void CheckFormat(vcl::UINT format) {
  if (format != vcl::CF_TEXT) throw vcl::EInvalidOperation("Only text goes through the clipboard here");
}
}  // namespace

void WriteStrToStream(vcl::TStream* Stream, const vcl::AnsiString& Text) {
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), vcl::Int64(Text.size()));
}

void StreamToClipboard(vcl::TStream* Stream, vcl::UINT Format) {
  CheckFormat(Format);
  // The clipboard is cleared only after the whole stream has been read, so a failing read leaves
  // its old content in place.
  vcl::Int64 size = Stream->Size();
  // One byte longer than the stream, zero-filled: the terminator.
  vcl::AnsiString block(size_t(size + 1), '\0');
  Stream->SetPosition(0);
  for (vcl::Int64 done = 0; done < size;) {
    vcl::Int64 part = std::min(kClipboardPart, size - done);
    Stream->ReadBuffer(block.data() + done, part);
    done += part;
  }
  // The extra zero byte makes sure that find succeeds. Bytes "ab", zero, "cd" give the text "ab".
  block.resize(block.find('\0'));
  vcl::Clipboard()->Clear();
  vcl::Clipboard()->SetAsText(block);
}

void ClipboardToStream(vcl::TStream* Stream, vcl::UINT Format) {
  CheckFormat(Format);
  // Leaves before the stream is positioned, so without text its content and position stay
  // unchanged.
  if (!vcl::Clipboard()->HasFormat(Format)) return;
  vcl::AnsiString text = vcl::Clipboard()->AsText();
  Stream->SetPosition(0);
  for (size_t done = 0; done < text.size();) {
    size_t part = std::min(size_t(kClipboardPart), text.size() - done);
    Stream->WriteBuffer(text.data() + done, vcl::Int64(part));
    done += part;
  }
}

}  // namespace dizo
