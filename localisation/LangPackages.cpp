/*
 * Turns a package document into plain attribute lists and keeps them for later readers.
 * ReadLangPackage looks a file up in a map shared under a mutex and, when the entry is stale,
 * builds a TLangPackage from the loaded document. The constructor walks the elements once and
 * takes each attribute name apart with TLangPath::Of, so that applying a package needs neither the
 * DOM nor any parsing of paths.
 */
#include "localisation/LangPackages.h"

#include <mutex>

#include "localisation/LanguageController.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

bool IsLangElementName(const AnsiString& Name) {
  if (Name.empty()) return false;
  auto start = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!start(Name[0])) return false;
  for (unsigned char c : Name)
    if (!start(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

// "Items_12.Caption" gives a part named Items with Number 12, then Caption. "Items_" has an
// underscore but no number. A trailing dot adds an empty last part, which lastFull_ passes over.
TLangPath TLangPath::Of(const AnsiString& Path) {
  TLangPath path;
  for (std::size_t start = 0;;) {
    const std::size_t dot = Path.find('.', start);
    TLangPathPart& part = path.Parts.emplace_back();
    part.Whole =
        Trim(std::string_view(Path).substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start));
    if (!part.Whole.empty()) path.lastFull_ = path.Parts.size() - 1;
    // The last underscore splits the part, so "My_Items_3" is My_Items with number 3.
    const std::size_t bar = part.Whole.rfind('_');
    if (bar == AnsiString::npos) {
      part.Name = part.Whole;
    } else {
      part.HasUnderscore = true;
      part.Name = part.Whole.substr(0, bar);
      const std::string_view digits = std::string_view(part.Whole).substr(bar + 1);
      // Nine digits at most keep Number within an int.
      part.HasNumber = !digits.empty() && digits.size() <= 9;
      for (char c : digits) part.HasNumber = part.HasNumber && c >= '0' && c <= '9';
      if (part.HasNumber)
        for (char c : digits) part.Number = part.Number * 10 + (c - '0');
    }
    if (dot == AnsiString::npos) break;
    start = dot + 1;
  }
  return path;
}

namespace {

TLangTexts TextsOf(const IXMLDOMNodePtr& Element) {
  TLangTexts texts;
  IXMLDOMNamedNodeMapPtr attributes = Element->attributes();
  if (attributes == nullptr) return texts;
  const int count = attributes->length();
  texts.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    if (IXMLDOMNodePtr a = attributes->item(i)) {
      AnsiString name = a->nodeName();
      // The path is taken before the name is moved into the list, which would leave it empty.
      TLangPath path = TLangPath::Of(name);
      texts.push_back({std::move(name), a->text(), std::move(path)});
    }
  return texts;
}

}  // namespace

TLangPackage::TLangPackage(const IXMLDOMDocumentPtr& Document) {
  if (Document->parseError()->errorCode() != 0) {
    failed_ = true;
    reason_ = Document->parseError()->reason();
    return;
  }
  IXMLDOMNodePtr root = Document->documentElement();
  if (root == nullptr) return;
  hasRoot_ = true;
  root_ = TextsOf(root);
  // Every element in document order (a walk without recursion): the first
  // of each name is the one "//name" selects.
  for (IXMLDOMNodePtr n = root; n != nullptr;) {
    if (n->nodeType() == vcl::NODE_ELEMENT) {
      const AnsiString name = n->nodeName();
      if (named_.find(name) == named_.end()) {
        named_.emplace(name, TextsOf(n));
        // A clear bit proves that a name is absent; a set bit may come from another name with the
        // same mark, so FindNamed still asks the map.
        maybeNamed_.set(NameMark(name));
      }
    }
    if (IXMLDOMNodePtr child = n->firstChild()) {
      n = child;
      continue;
    }
    while (n != nullptr && n != root && n->nextSibling() == nullptr) n = n->parentNode();
    // The climb stops at the root or at a node with a next sibling; reaching the root ends the
    // walk, so nothing beside the document element is visited.
    n = (n == nullptr || n == root) ? nullptr : n->nextSibling();
  }
}

const TLangTexts* TLangPackage::FindNamed(const AnsiString& Name) const {
  if (!IsLangElementName(Name)) return nullptr;
  auto it = named_.find(Name);
  return it == named_.end() ? nullptr : &it->second;
}

std::shared_ptr<const TLangPackage> ReadLangPackage(const AnsiString& FileName) {
  auto load = [&] { return std::make_shared<const TLangPackage>(LangLoadXMLFile(FileName)); };
  struct TRead {
    TFileVersion Version;
    bool Settled = false;
    UINT CodePage = 0;
    std::shared_ptr<const TLangPackage> Package;
  };
  static std::mutex mutex;
  static std::unordered_map<AnsiString, TRead> read;
  constexpr std::size_t kMaxPackages = 256;
  const long long seenAt = TFileVersion::Now();
  // Taken before the load: a file rewritten meanwhile is stored under its old version, and the
  // next call sees the difference and reads it again.
  const TFileVersion version = TFileVersion::Of(FileName);
  if (!version.Exists) return load();
  // The texts are in the process code page the DOM handed them out in.
  const UINT codePage = GetACP();
  std::lock_guard<std::mutex> lock(mutex);
  // A full map is emptied whole when a new file arrives; packages still held by callers live on
  // through their shared pointers.
  if (read.size() >= kMaxPackages && read.find(FileName) == read.end()) read.clear();
  TRead& entry = read[FileName];
  if (entry.Package == nullptr || !entry.Settled || !(entry.Version == version) ||
      entry.CodePage != codePage) {
    // If the load throws, the other fields stay as they were, so the next call tries again.
    entry.Package = load();
    entry.Version = version;
    entry.Settled = version.Settled(seenAt);
    entry.CodePage = codePage;
  }
  return entry.Package;
}

}  // namespace dizo
