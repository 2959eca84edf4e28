// Streams and the clipboard for the string align grid's text exchange:
// characters written to a stream, and a stream's bytes put on or taken from
// the clipboard in parts of at most 32768 bytes.
#pragma once

#include "platform/rtl/Streams.h"
#include "platform/vcl/Clipbrd.h"

namespace dizo {

constexpr vcl::Int64 kClipboardPart = 32768;

// Writes the characters of Text (no length, no terminator).
void WriteStrToStream(vcl::TStream* Stream, const vcl::AnsiString& Text);
// Puts the whole stream, from its start, on the clipboard; a zero byte ends
// the text. Only the text format is supported (EInvalidOperation else).
void StreamToClipboard(vcl::TStream* Stream, vcl::UINT Format);
// Writes the clipboard's text to the stream from the stream's start;
// nothing without text on the clipboard.
void ClipboardToStream(vcl::TStream* Stream, vcl::UINT Format);

}  // namespace dizo
