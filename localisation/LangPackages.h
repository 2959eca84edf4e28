// Language packages read once: the texts of a package file as the form and
// data-module reader applies them, kept for the process while the file and
// the process code page stay as they were. A window applies the packages of
// its whole class chain each time it is shown; reading and walking the same
// XML files again each time would cost more than applying their texts.
#pragma once

#include <bitset>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Strings.h"

namespace dizo {

using vcl::AnsiString;
using vcl::IXMLDOMDocumentPtr;

// A message or component name usable as an element name in a path ("//Name").
bool IsLangElementName(const AnsiString& Name);

// One part of a property path, trimmed: its name before the last "_" (the
// whole part without one) and the whole number of up to nine digits after it.
struct TLangPathPart {
  AnsiString Whole;
  AnsiString Name;
  bool HasUnderscore = false;
  bool HasNumber = false;
  int Number = 0;
};

// A property path taken apart at its dots, each part trimmed and split.
struct TLangPath {
  std::vector<TLangPathPart> Parts;  // never empty
  // Whether a part after part I is not empty.
  bool RemainsAfter(std::size_t I) const { return lastFull_ != kNone && lastFull_ > I; }
  static TLangPath Of(const AnsiString& Path);

 private:
  static constexpr std::size_t kNone = std::size_t(-1);
  std::size_t lastFull_ = kNone;  // the last part that is not empty
};

// One attribute: its name (a property path) and its text, as the DOM hands
// them out (in the process code page), and the path taken apart.
struct TLangText {
  AnsiString Name;
  AnsiString Text;
  TLangPath Path;
};
using TLangTexts = std::vector<TLangText>;

// What a package document holds for the reader: the parser's outcome, the
// attributes of the document element and those of the first element of each
// name (in document order, the document element among them), each in the
// order of the document.
class TLangPackage {
 public:
  // Of a loaded document (or of one that did not load: Failed).
  explicit TLangPackage(const IXMLDOMDocumentPtr& Document);

  // The document did not load; Reason is the parser's.
  bool Failed() const { return failed_; }
  const AnsiString& Reason() const { return reason_; }
  // The document element's texts; nullptr without one.
  const TLangTexts* Root() const { return hasRoot_ ? &root_ : nullptr; }
  // The texts of the first element named Name, as "//Name" finds it;
  // nullptr when there is none or Name is not a plain element name.
  const TLangTexts* FirstNamed(const AnsiString& Name) const {
    return maybeNamed_.test(NameMark(Name)) ? FindNamed(Name) : nullptr;
  }

 private:
  bool failed_ = false;
  AnsiString reason_;
  bool hasRoot_ = false;
  TLangTexts root_;
  std::unordered_map<AnsiString, TLangTexts> named_;
  // A name's length and its first and last characters, as bits set for
  // every name in named_: a window's components are looked up by name in
  // each package of its classes, and most have no element in it.
  std::bitset<512> maybeNamed_;
  static std::size_t NameMark(const AnsiString& Name) {
    if (Name.empty()) return 0;
    const auto first = static_cast<unsigned char>(Name.front()),
               last = static_cast<unsigned char>(Name.back());
    return (Name.size() * 61 + first * 7 + last) % 512;
  }
  const TLangTexts* FindNamed(const AnsiString& Name) const;
};

// The package of a file, read again when the file's version (TFileVersion,
// settled) or the process code page has changed since it was read. A file
// that does not exist is read each time (its load's failure is the outcome).
// Thread-safe; the package is shared and never changes.
std::shared_ptr<const TLangPackage> ReadLangPackage(const AnsiString& FileName);

}  // namespace dizo
