/*
 * Turns a summary line into a document's key condition in two steps: ParseMessageLink cuts the
 * first href into company, program and key pairs, and LinkKeyCondition joins the pairs into
 * condition text. Names enter that text unquoted, so the parser's PlainName check on each decoded
 * name is what keeps them to plain words. Entities are not decoded on the way: a summary with
 * "&amp;" between its pairs is refused unless HtmlUnescape has run first.
 */
#include "standins/razorodesk/MessageLinks.h"

#include <cctype>

namespace razorodesk {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool PlainName(const AnsiString& Name) {
  if (Name.empty() || Name.size() > 64) return false;
  for (unsigned char c : Name)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

}  // namespace

AnsiString UrlDecodeBytes(const AnsiString& Text) {
  AnsiString out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '%') {
      // Two hex digits must follow: "%41" gives 4 * 16 + 1 = 65, an "A". A digit missing at the
      // end of the text counts as -1, so the "%" is copied alone.
      const int hi = i + 1 < Text.size() ? HexDigit(Text[i + 1]) : -1;
      const int lo = i + 2 < Text.size() ? HexDigit(Text[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += Text[i];
  }
  return out;
}

AnsiString HtmlUnescape(const AnsiString& Text) {
  AnsiString out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '&') {
      out += Text[i];
      continue;
    }
    const std::size_t semi = Text.find(';', i);
    // At most 7 characters can stand between "&" and ";", so a numeric entity has at most 6 digits
    // and n below cannot overflow.
    if (semi == AnsiString::npos || semi - i > 8) {
      out += Text[i];
      continue;
    }
    const AnsiString entity = Text.substr(i + 1, semi - i - 1);
    AnsiString decoded;
    if (entity == "amp")
      decoded = "&";
    else if (entity == "lt")
      decoded = "<";
    else if (entity == "gt")
      decoded = ">";
    else if (entity == "quot")
      decoded = "\"";
    else if (entity.size() > 1 && entity[0] == '#') {
      int n = 0;
      bool ok = true;
      for (std::size_t k = 1; k < entity.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(entity[k]))) ok = false;
        n = n * 10 + (entity[k] - '0');
      }
      if (ok && n > 0 && n < 128) decoded = AnsiString(1, char(n));
    }
    if (decoded.empty()) {
      out += Text[i];
      continue;
    }
    out += decoded;
    // Decoded text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
    i = semi;
  }
  return out;
}

std::optional<TMessageLink> ParseMessageLink(const AnsiString& Summary) {
  const std::size_t href = Summary.find("href=\"");
  if (href == AnsiString::npos) return std::nullopt;
  const std::size_t start = href + 6, end = Summary.find('"', start);
  if (end == AnsiString::npos) return std::nullopt;
  const AnsiString url = Summary.substr(start, end - start);
  const AnsiString prefix = "kqnt://Vavudo/";
  if (url.rfind(prefix, 0) != 0) return std::nullopt;
  const AnsiString rest = url.substr(prefix.size());
  const std::size_t slash1 = rest.find('/');
  const std::size_t slash2 = slash1 == AnsiString::npos ? slash1 : rest.find('/', slash1 + 1);
  if (slash2 == AnsiString::npos || rest.compare(slash2, 7, "/query/") != 0) return std::nullopt;
  TMessageLink link;
  link.Company = UrlDecodeBytes(rest.substr(0, slash1));
  link.Program = UrlDecodeBytes(rest.substr(slash1 + 1, slash2 - slash1 - 1));
  const AnsiString query = rest.substr(slash2 + 7);
  for (std::size_t p = 0; p < query.size();) {
    const std::size_t amp = query.find('&', p);
    // Pairs are split before they are decoded, so a %26 or %3D inside a value stays part of that
    // value.
    const AnsiString pair = query.substr(p, amp == AnsiString::npos ? AnsiString::npos : amp - p);
    const std::size_t eq = pair.find('=');
    // An empty pair, as in "a=1&&b=2", has no "=" and refuses the whole link; a single trailing
    // "&" just ends the loop.
    if (eq == AnsiString::npos) return std::nullopt;
    const AnsiString name = UrlDecodeBytes(pair.substr(0, eq));
    if (!PlainName(name)) return std::nullopt;
    link.Keys.emplace_back(name, UrlDecodeBytes(pair.substr(eq + 1)));
    if (amp == AnsiString::npos) break;
    p = amp + 1;
  }
  if (link.Keys.empty() || !PlainName(link.Program)) return std::nullopt;
  return link;
}

AnsiString LinkKeyCondition(const TMessageLink& Link) {
  AnsiString out;
  for (const auto& [name, value] : Link.Keys) {
    AnsiString quoted;
    // O'Neil becomes 'O''Neil', so a quote in the value does not end the literal early.
    for (char c : value) quoted += c == '\'' ? AnsiString("''") : AnsiString(1, c);
    out += (out.empty() ? "" : " AND ") + name + "='" + quoted + "'";
  }
  return out;
}

}  // namespace razorodesk
