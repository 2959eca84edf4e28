// The links of the message centre's lines: "kqnt://Vavudo/company/program/
// query/name=value&..." names a document by its key values; the host opens
// the program on it with a key condition of its own making.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/Types.h"

namespace razorodesk {

using vcl::AnsiString;

struct TMessageLink {
  AnsiString Company, Program;
  std::vector<std::pair<AnsiString, AnsiString>> Keys;  // name, value (decoded)
};

// The link of a summary line (its first href); nothing when the line has
// none, when it is no "kqnt://Vavudo/" link or a key name is no plain field
// name (letters, digits, "_").
std::optional<TMessageLink> ParseMessageLink(const AnsiString& Summary);
// The key condition of the link: name='value' joined by " AND ", values
// quoted with their quotes doubled.
AnsiString LinkKeyCondition(const TMessageLink& Link);
// %XX decoding ("+" stays); a broken escape stays as it is.
AnsiString UrlDecodeBytes(const AnsiString& Text);
// &amp; &lt; &gt; &quot; and &#NN; decoded, other text as it is.
AnsiString HtmlUnescape(const AnsiString& Text);

}  // namespace razorodesk
