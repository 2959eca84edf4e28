#include "platform/report/SharedStrings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vcl {

namespace {

constexpr std::size_t kChunkChars = 32768;

// A multiply-and-shift hash over the code units, four at a time (the
// texts of a sheet are short: one or two steps), its bits spread by a
// final Fibonacci multiply so that the top bits, which pick the slot,
// depend on every character.
std::uint64_t Hash(std::u16string_view s) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 1469598103934665603ull ^ s.size();
  const char16_t* p = s.data();
  std::size_t n = s.size();
  for (; n >= 4; n -= 4, p += 4) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    h = (h ^ chunk) * kMultiplier;
    h ^= h >> 29;
  }
  if (n > 0) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, n * sizeof(char16_t));
    h = (h ^ chunk) * kMultiplier;
    h ^= h >> 29;
  }
  return h * kMultiplier;
}

std::size_t Slot(std::uint64_t hash, std::size_t slots) {
  return std::size_t(hash >> (64 - std::countr_zero(slots)));
}

}  // namespace

namespace {

// The memory of the last table gone, kept up to this many slots.
constexpr std::size_t kSpareSlots = std::size_t(1) << 22;
struct TSpare {
  std::vector<std::uint64_t> Slots;
  std::size_t Entries = 0;  // the capacity its entries had
};
thread_local TSpare spare;

}  // namespace

TSharedStrings::TSharedStrings() {
  slots_.swap(spare.Slots);
  if (slots_.size() < 1024) {
    slots_.assign(1024, 0);
  } else {
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  entries_.reserve(spare.Entries);
}

TSharedStrings::~TSharedStrings() {
  if (slots_.size() > kSpareSlots || slots_.size() <= spare.Slots.size()) return;
  spare.Slots.swap(slots_);
  spare.Entries = entries_.capacity();
}

const char16_t* TSharedStrings::Store(std::u16string_view text) {
  if (text.empty()) return u"";
  if (text.size() > kChunkChars / 4) {  // a long text has a chunk of its own
    chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(text.size()));
    std::memcpy(chunks_.back().get(), text.data(), text.size() * sizeof(char16_t));
    const char16_t* stored = chunks_.back().get();
    // Keep filling the chunk that was current before it.
    if (chunks_.size() > 1 && chunkSize_ > 0) std::iter_swap(chunks_.end() - 1, chunks_.end() - 2);
    return stored;
  }
  if (chunkSize_ - chunkUsed_ < text.size()) {
    chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kChunkChars));
    chunkUsed_ = 0;
    chunkSize_ = kChunkChars;
  }
  char16_t* at = chunks_.back().get() + chunkUsed_;
  std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
  chunkUsed_ += text.size();
  return at;
}

void TSharedStrings::Grow() {
  std::vector<std::uint64_t> slots(slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint64_t slot : slots_) {
    if (slot == 0) continue;
    const std::uint32_t tag = std::uint32_t(slot >> 32);
    // The tag is the hash's top half: the slot of the larger table comes from it.
    std::size_t at = Slot(std::uint64_t(tag) << 32, slots.size());
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_.swap(slots);
}

std::uint32_t TSharedStrings::Intern(std::u16string_view text) { return Intern(text, Hash(text)); }

void TSharedStrings::InternAll(const std::u16string_view* texts, std::size_t n, std::uint32_t* indices) {
  // Hashed in groups, each group's slots asked for before any is read.
  constexpr std::size_t kGroup = 16;
  std::uint64_t hashes[kGroup];
  for (std::size_t first = 0; first < n; first += kGroup) {
    const std::size_t count = std::min(kGroup, n - first);
    for (std::size_t i = 0; i < count; ++i) {
      hashes[i] = Hash(texts[first + i]);
      __builtin_prefetch(&slots_[Slot(hashes[i], slots_.size())]);
    }
    for (std::size_t i = 0; i < count; ++i) indices[first + i] = Intern(texts[first + i], hashes[i]);
  }
}

std::uint32_t TSharedStrings::Intern(std::u16string_view text, std::uint64_t hash) {
  const std::uint32_t tag = std::uint32_t(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = Slot(hash, slots_.size());
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (std::uint32_t(slot >> 32) == tag && At(std::uint32_t(slot) - 1) == text)
      return std::uint32_t(slot) - 1;
  }
  const bool latin1 = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
  entries_.push_back({Store(text), std::uint32_t(text.size()), latin1});
  const std::uint32_t index = std::uint32_t(entries_.size() - 1);
  slots_[at] = std::uint64_t(tag) << 32 | (index + 1);
  if (entries_.size() * 2 > slots_.size()) Grow();
  return index;
}

}  // namespace vcl
