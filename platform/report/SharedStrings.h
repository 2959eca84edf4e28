// The shared strings of a workbook: each distinct text stored once, in
// chunks that never move (so that lookups can refer to them), found again
// through an open-addressing hash table of indices. Interning a text that is
// already there allocates nothing. InternAll interns many texts at once with
// their table slots fetched ahead, so that the cache misses of a large table
// overlap instead of following one another.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vcl {

class TSharedStrings {
 public:
  // A table starts with the memory of the last one gone in the thread (its
  // slots cleared), so that exports one after another neither fault in nor
  // regrow it.
  TSharedStrings();
  ~TSharedStrings();
  TSharedStrings(const TSharedStrings&) = delete;
  TSharedStrings& operator=(const TSharedStrings&) = delete;

  // The index of the text, adding it when new.
  std::uint32_t Intern(std::u16string_view text);
  // Interns texts[0 .. n) in order, as n calls of Intern would; the index of
  // each text goes to indices[i].
  void InternAll(const std::u16string_view* texts, std::size_t n, std::uint32_t* indices);
  std::u16string_view At(std::uint32_t index) const {
    const Entry& e = entries_[index];
    return {e.Text, e.Length};
  }
  // True when every character of the text fits in one byte (Latin-1).
  bool IsLatin1(std::uint32_t index) const { return entries_[index].Latin1; }
  std::uint32_t Count() const { return std::uint32_t(entries_.size()); }

 private:
  struct Entry {
    const char16_t* Text;
    std::uint32_t Length;
    bool Latin1;
  };
  std::uint32_t Intern(std::u16string_view text, std::uint64_t hash);
  const char16_t* Store(std::u16string_view text);
  void Grow();

  std::vector<Entry> entries_;
  // Per slot the entry's index + 1 in the low half (0 when free) and the top
  // of its text's hash in the high half, so that a probe rarely reads an
  // entry that is not the one; a power of two long.
  std::vector<std::uint64_t> slots_;
  std::vector<std::unique_ptr<char16_t[]>> chunks_;
  std::size_t chunkUsed_ = 0, chunkSize_ = 0;
};

}  // namespace vcl
