/*
 * Keeps lists of text lines, each with an optional object, and converts them to and from plain
 * text, delimited text, name and value pairs, files and streams. TStrings builds this on
 * primitives such as Get, Insert, Delete and Count, which TStringList supplies over a vector of
 * items. A sorted TStringList is searched by halving, so its order must agree with CompareStrings:
 * Put, Insert, Exchange and Move are refused there, while AddObject and ReplaceLine find the place
 * themselves. Changing and Changed bracket the edits and stay silent between BeginUpdate and
 * EndUpdate. Separator and delimiter scans step over double-byte characters whole.
 */
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TStrings)
VCL_IMPLEMENT_CLASS(TStringList)

namespace {

// The length of the character at i: 2 for a lead byte followed by a trail byte.
size_t CharLen(const AnsiString& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Only the presence of a second byte is tested, not its value. A lead byte at the very end
  // counts as one, so stepping by the result never passes the end of the string.
  return (c >= 0x80 && i + 1 < s.size() && IsDBCSLeadByte(c)) ? 2 : 1;
}

// Blanks between items; NUL counts as one so that text holding it is read
// through rather than ending the scan.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The position of the first separator outside double-byte characters; npos when none.
size_t FindSeparator(const AnsiString& s, char separator) {
  // Stepping by whole characters keeps a trail byte with the separator's value from being taken
  // for one; the length test does the same for a lead byte.
  for (size_t i = 0; i < s.size(); i += CharLen(s, i))
    if (s[i] == separator && CharLen(s, i) == 1) return i;
  return AnsiString::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStrings::Put(int index, const AnsiString& s) {
  // Fetched before Delete, which takes the object out of the list together with its line.
  TObject* object = GetObject(index);
  BeginUpdate();
  try {
    Delete(index);
    InsertObject(index, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TObject* TStrings::GetObject(int index) const {
  // The base class stores no objects, but still checks the index, so a bad one raises here as it
  // does in a list that has them.
  if (index < 0 || index >= Count()) IndexError(index);
  return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
  // Both lines and both objects are read before the first Put, which overwrites one of them.
  AnsiString s1 = Get(index1), s2 = Get(index2);
  TObject* o1 = GetObject(index1);
  TObject* o2 = GetObject(index2);
  BeginUpdate();
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
  EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  AnsiString s = Get(curIndex);
  TObject* object = GetObject(curIndex);
  // Checked before the Delete, so a bad target leaves the list as it was.
  if (newIndex < 0 || newIndex >= Count()) IndexError(newIndex);
  BeginUpdate();
  Delete(curIndex);
  // newIndex is the final position, counted after the removal: moving 0 to 2 in a, b, c leaves b,
  // c, and inserting at 2 gives b, c, a.
  InsertObject(newIndex, s, object);
  EndUpdate();
}

int TStrings::Add(const AnsiString& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings* strings) {
  if (strings == nullptr) return;
  // A copy first: adding a list to itself must not chase its own growth.
  std::vector<std::pair<AnsiString, TObject*>> lines;
  for (int i = 0; i < strings->Count(); ++i) lines.emplace_back(strings->Get(i), strings->GetObject(i));
  BeginUpdate();
  try {
    for (auto& [s, o] : lines) AddObject(s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const AnsiString& s) const {
  // Equality is what CompareStrings says, so here case is ignored unless a descendant compares
  // otherwise.
  for (int i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const AnsiString& name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    AnsiString s = Get(i);
    size_t p = FindSeparator(s, NameValueSeparator);
    // A line without a separator has no name and is passed over, even when name is empty.
    if (p != AnsiString::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

AnsiString TStrings::Names(int index) const {
  AnsiString s = Get(index);
  size_t p = FindSeparator(s, NameValueSeparator);
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::Values(const AnsiString& name) const {
  int i = IndexOfName(name);
  return i < 0 ? AnsiString() : ValueFromIndex(i);
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
  int i = IndexOfName(name);
  // An empty value removes the line, or adds none, so a name is not kept with nothing after it.
  // Only the first line of that name is affected.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  AnsiString line = name + NameValueSeparator + value;
  if (i >= 0) {
    // ReplaceLine rather than Put, because a sorted TStringList refuses Put.
    ReplaceLine(i, line);
  } else {
    Add(line);
  }
}

AnsiString TStrings::ValueFromIndex(int index) const {
  AnsiString s = Get(index);
  size_t p = FindSeparator(s, NameValueSeparator);
  // Only the first separator divides the line: "a=b=c" has the name "a" and the value "b=c".
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const AnsiString& value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  ReplaceLine(index, Names(index) + NameValueSeparator + value);
}

void TStrings::ReplaceLine(int index, const AnsiString& s) { Put(index, s); }

AnsiString TStrings::Text() const {
  AnsiString text;
  for (int i = 0, n = Count(); i < n; ++i) {
    text += Get(i);
    // The last line gets a break too. A list of one empty line thus differs from an empty list,
    // and SetText, which adds no line after a final break, can restore both.
    text += LineBreak;
  }
  return text;
}

void TStrings::SetText(const AnsiString& text) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
      size_t start = i;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      Add(text.substr(start, i - start));
      // CR, LF and CR LF each end one line. The order matters: LF followed by CR counts as two
      // breaks.
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::GetDelimited(char delimiter, char quote) const {
  int n = Count();
  // A single empty line is written as two quotes, since an empty result would read back as a list
  // with no lines.
  if (n == 1 && Get(0).empty()) return AnsiString(2, quote);
  AnsiString result;
  for (int i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    bool needsQuotes = false;
    for (size_t j = 0; j < s.size() && !needsQuotes; j += CharLen(s, j)) {
      char c = s[j];
      if (CharLen(s, j) == 2) continue;
      // Without StrictDelimiter blanks separate items as well, so an item holding one must be
      // quoted to stay whole. Quotes and delimiters force quoting in both modes.
      needsQuotes = c == quote || c == delimiter || c == '\0' || (!StrictDelimiter && IsBlank(c));
    }
    if (i > 0) result += delimiter;
    result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
  }
  return result;
}

void TStrings::SetDelimited(const AnsiString& text, char delimiter, char quote) {
  BeginUpdate();
  try {
    Clear();
    const size_t n = text.size();
    size_t p = 0;
    auto skipBlanks = [&] {
      if (!StrictDelimiter)
        while (p < n && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
      AnsiString item;
      if (text[p] == quote) {
        // A quoted item: doubled quotes stand for one; an unclosed quote runs to the end.
        ++p;
        while (p < n) {
          size_t len = CharLen(text, p);
          if (len == 1 && text[p] == quote) {
            // Inside quotes, a pair gives one quote and the scan goes on; a lone quote closes the
            // item.
            if (p + 1 < n && text[p + 1] == quote) {
              item += quote;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          item.append(text, p, len);
          p += len;
        }
      } else {
        size_t start = p;
        while (p < n && text[p] != delimiter && (StrictDelimiter || !IsBlank(text[p]))) p += CharLen(text, p);
        p = std::min(p, n);
        item = text.substr(start, p - start);
      }
      Add(item);
      skipBlanks();
      if (p < n && text[p] == delimiter) {
        ++p;
        // A delimiter at the very end announces one more, empty item: "a," gives "a" and "". The
        // loop would stop without adding it.
        if (p == n) Add(AnsiString());
        skipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::CommaText() const { return GetDelimited(',', '"'); }
void TStrings::SetCommaText(const AnsiString& text) { SetDelimited(text, ',', '"'); }
AnsiString TStrings::DelimitedText() const { return GetDelimited(Delimiter, QuoteChar); }
void TStrings::SetDelimitedText(const AnsiString& text) { SetDelimited(text, Delimiter, QuoteChar); }

void TStrings::BeginUpdate() {
  // Called before the count rises, because Changing fires only while the count is 0. Nested calls
  // just count.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  // The count drops first, so that Changed sees 0 and a whole group of edits ends in one
  // notification. A call without a matching BeginUpdate is ignored above.
  if (--updateCount_ == 0) SetUpdateState(false);
}

// The file is read before SetText clears the list, so a read that raises leaves the lines
// untouched.
void TStrings::LoadFromFile(const AnsiString& fileName) { SetText(ReadFileBytes(fileName)); }

void TStrings::LoadFromStream(TStream* stream) {
  if (stream == nullptr) throw EStreamError("No source stream");
  // Loads from the current position, without rewinding: at position 6 of 10, 4 bytes are read. A
  // position past the end gives a negative size, which is taken as 0.
  Int64 size = stream->Size() - stream->Position();
  AnsiString bytes(size_t(std::max<Int64>(size, 0)), '\0');
  stream->ReadBuffer(bytes.data(), Int64(bytes.size()));
  SetText(bytes);
}

void TStrings::SaveToFile(const AnsiString& fileName) const { WriteFileAtomic(fileName, Text()); }

void TStrings::SaveToStream(TStream* stream) const {
  if (stream == nullptr) throw EStreamError("No target stream");
  AnsiString text = Text();
  stream->WriteBuffer(text.data(), Int64(text.size()));
}

void TStrings::Assign(const TPersistent* source) {
  const TStrings* other = As<TStrings>(const_cast<TPersistent*>(source));
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Clear would otherwise empty the source as well.
  if (other == this) return;
  // Copying shares the object pointers, and two owning lists would each free them. The check comes
  // before Clear, so a refusal leaves this list unchanged.
  if (OwnsItsObjects() && other->OwnsItsObjects()) {
    for (int i = 0; i < other->Count(); ++i)
      if (other->GetObject(i) != nullptr)
        throw EStringListError("Cannot assign objects owned by another list to a list that owns its objects");
  }
  BeginUpdate();
  try {
    Clear();
    Delimiter = other->Delimiter;
    QuoteChar = other->QuoteChar;
    NameValueSeparator = other->NameValueSeparator;
    StrictDelimiter = other->StrictDelimiter;
    LineBreak = other->LineBreak;
    AddStrings(other);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings* strings) const {
  if (strings == nullptr || strings->Count() != Count()) return false;
  // Compares the exact text, case included, unlike IndexOf; objects and settings play no part.
  for (int i = 0, n = Count(); i < n; ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

int TStrings::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return AnsiCompareText(s1, s2);
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // The handlers go first, so that no event reaches them from a list being destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (OwnsObjects) {
    // The items leave the list before their objects are freed, so an object's destructor that
    // looks at the list does not find dying entries.
    std::vector<Item> items = std::move(items_);
    items_.clear();
    for (auto& item : items) FreeObject(item.Object);
  }
}

void TStringList::FreeObject(TObject* object) {
  // The list owns its objects by the platform's rule; this is where it frees them.
  if (OwnsObjects) delete object;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

void TStringList::CheckUnsorted() const {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    Changing();
  } else {
    Changed();
  }
}

int TStringList::IndexOfName(const AnsiString& name) const {
  // For the name "key", "key=1" goes on to the comparison because the separator stands at index 3,
  // while "keys=1" is dropped without a full scan.
  for (size_t i = 0; i < items_.size(); ++i) {
    const AnsiString& s = items_[i].String;
    // Both comparisons keep lengths: a name of another length differs.
    const size_t p = s.size() > name.size() && s[name.size()] == NameValueSeparator
                         ? FindSeparator(s, NameValueSeparator)
                         : AnsiString::npos;
    if (p == name.size() && CompareStrings(s.substr(0, p), name) == 0) return int(i);
  }
  return -1;
}

AnsiString TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].String;
}

void TStringList::Put(int index, const AnsiString& s) {
  CheckUnsorted();
  CheckIndex(index);
  Changing();
  items_[size_t(index)].String = s;
  Changed();
}

void TStringList::ReplaceLine(int index, const AnsiString& s) {
  if (!sorted_) {
    Put(index, s);
    return;
  }
  // A sorted list moves the line to the place of its new text; it is a
  // replacement, not an addition, so Duplicates does not apply.
  CheckIndex(index);
  Changing();
  Item item{s, items_[size_t(index)].Object};
  // The old entry must go before Find runs, since halving needs the rest in order. Replacing a by
  // d in a, c, e leaves c, e; Find answers 1, and the list becomes c, d, e.
  items_.erase(items_.begin() + index);
  int to;
  Find(s, to);
  items_.insert(items_.begin() + to, std::move(item));
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  TObject* old = items_[size_t(index)].Object;
  items_[size_t(index)].Object = object;
  // Storing the object that is already there must not free it.
  if (old != object) FreeObject(old);
  Changed();
}

void TStringList::InsertItem(int index, const AnsiString& s, TObject* object) {
  Changing();
  // The index is not checked here; InsertObject and AddObject make sure that it lies in 0..Count.
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Insert(int index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
  CheckUnsorted();
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  TObject* object = items_[size_t(index)].Object;
  items_.erase(items_.begin() + index);
  // Freed once the item is out of the list, so the list never holds a pointer to a deleted object.
  FreeObject(object);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  std::vector<Item> items = std::move(items_);
  items_.clear();
  for (auto& item : items) FreeObject(item.Object);
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckUnsorted();
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  // Swapping whole items keeps each object with its line and frees none.
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  CheckUnsorted();
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  Changing();
  Item item = std::move(items_[size_t(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  // After the erase the largest allowed newIndex equals the new size, so this insert appends.
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

int TStringList::Add(const AnsiString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const AnsiString& s, TObject* object) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      // Returns the first equal line's index; the object passed in is not stored, so it stays with
      // the caller. Duplicates has no effect on an unsorted list.
      if (Duplicates == dupIgnore) return index;
      if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

int TStringList::IndexOf(const AnsiString& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const AnsiString& s, int& index) const {
  if (!sorted_) {
    for (int i = 0, n = Count(); i < n; ++i) {
      if (CompareStrings(items_[size_t(i)].String, s) == 0) {
        index = i;
        return true;
      }
    }
    // A miss still sets index, here to the end of the list.
    index = Count();
    return false;
  }
  // The first of equal lines, or the insertion point.
  int lo = 0, hi = Count();
  bool found = false;
  // The search goes on to the left after a match. For b in a, b, b, c it probes 2, 1 and 0 and
  // ends with index 1. On a miss lo is where s belongs.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareStrings(items_[size_t(mid)].String, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      if (c == 0) found = true;
      hi = mid;
    }
  }
  index = lo;
  return found;
}

void TStringList::SortBy(const std::function<int(int, int)>& compare) {
  // A bottom-up merge sort of the indices: stable, and it stays within
  // bounds whatever the comparison answers.
  size_t n = items_.size();
  std::vector<int> order(n), buffer(n);
  std::iota(order.begin(), order.end(), 0);
  // Runs of width items are merged in pairs, with the width doubling each pass: 5 items take
  // widths 1, 2 and 4. compare is given positions in items_, which stays unchanged until the
  // merging is over.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right run wins only when strictly less, which keeps equal items in their old order. A
      // last run without a partner has mid equal to hi and is just copied.
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) buffer[out++] = compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) buffer[out++] = order[a++];
      while (b < hi) buffer[out++] = order[b++];
    }
    order.swap(buffer);
  }
  // A comparison callback may have added or removed lines, which makes the collected indices
  // stale; this raises before an item is moved.
  if (items_.size() != n) throw EStringListError("List changed during sort");
  std::vector<Item> sorted;
  sorted.reserve(n);
  // Each index occurs once in order, so moving the items out is sound.
  for (int i : order) sorted.push_back(std::move(items_[size_t(i)]));
  items_ = std::move(sorted);
}

void TStringList::Sort() {
  if (items_.size() < 2) return;
  Changing();
  SortBy([this](int a, int b) { return CompareStrings(items_[size_t(a)].String, items_[size_t(b)].String); });
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list is left alone, because another order would break the search in Find.
  if (sorted_ || items_.size() < 2 || !compare) return;
  Changing();
  SortBy([this, &compare](int a, int b) { return compare(this, a, b); });
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Sorts before the flag is set, so Find never halves an unsorted list. Switching the flag off
  // keeps the present order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  // Set before sorting, since Sort compares through this flag and Find later needs the same order.
  caseSensitive_ = value;
  if (sorted_) Sort();
}

int TStringList::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

}  // namespace vcl
