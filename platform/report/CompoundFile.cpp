/*
 * Lays out named byte streams as a compound document and hands it to a callback strictly front to
 * back. The whole layout is settled first, since the header and the directory hold sector numbers
 * of parts that follow them. Long streams then pass through unbuffered, while short ones are
 * gathered in one mini stream. The sector runs are numbered in the same order in which the parts
 * are later written, and the two orders must stay in step. The allocation tables, whose size
 * depends on the count of all sectors, come last.
 */
#include "platform/report/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/report/LittleEndian.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDirEntrySize = 128;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                        kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kTypeStream = 2, kTypeRoot = 5, kBlack = 1;

// Rounds up: 4097 bytes in 512-byte sectors give 9, and 0 bytes give 0, so an empty part takes no
// sector.
std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b) { return std::uint32_t((a + b - 1) / b); }

// Appends a chain of count sectors starting at first to a FAT.
void Chain(std::vector<std::uint32_t>& fat, std::uint32_t first, std::uint32_t count) {
  // The table must already reach first + count. For first 3 and count 3, entries 3, 4 and 5 become
  // 4, 5 and the end mark.
  for (std::uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
}

// Directory order: shorter names first, then by code unit in capitals.
bool NameLess(const WideString& a, const WideString& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a to z are folded; other letters compare by their code unit as they stand.
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
  }
  return false;
}

// The defaults describe an unused entry. They also suit an empty stream, which keeps the end mark
// as its start and a size of 0.
struct DirEntry {
  WideString Name;
  std::uint8_t Type = 0;
  std::uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
  std::uint32_t Start = kEndOfChain;
  std::uint64_t Size = 0;
};

// The balanced tree of the sorted entries [lo, hi) (directory ids id0 + i);
// returns the id of its root.
std::uint32_t BuildTree(std::vector<DirEntry>& dir, const std::vector<std::uint32_t>& sorted, size_t lo,
                        size_t hi) {
  if (lo >= hi) return kNoStream;
  // Taking the middle as the root keeps the halves within one entry of each other. An empty half
  // gives kNoStream, the mark for no child.
  const size_t mid = lo + (hi - lo) / 2;
  DirEntry& e = dir[sorted[mid]];
  e.Left = BuildTree(dir, sorted, lo, mid);
  e.Right = BuildTree(dir, sorted, mid + 1, hi);
  return sorted[mid];
}

// Appends exactly 128 bytes (kDirEntrySize). The name field is 64 bytes, so 31 characters and a
// closing zero just fit. The stored length is in bytes and counts that zero: 8 characters give 18.
void PutDirEntry(std::string& out, const DirEntry& e) {
  const size_t start = out.size();
  le::PutUtf16(out, e.Name.data(), e.Name.size());
  out.resize(start + 64, '\0');
  le::Put16(out, e.Type == 0 ? 0 : std::uint16_t((e.Name.size() + 1) * 2));
  le::Put8(out, e.Type);
  le::Put8(out, kBlack);
  le::Put32(out, e.Left);
  le::Put32(out, e.Right);
  le::Put32(out, e.Child);
  out.resize(out.size() + 16 + 4 + 8 + 8, '\0');  // class id, state bits, times
  le::Put32(out, e.Type == 0 ? 0 : e.Start);
  le::Put32(out, std::uint32_t(e.Size));
  le::Put32(out, std::uint32_t(e.Size >> 32));
}

void PadTo(std::string& out, size_t multiple) {
  if (out.size() % multiple != 0) out.resize(out.size() + multiple - out.size() % multiple, '\0');
}

}  // namespace

void WriteCompoundFile(const std::vector<TCompoundStream>& streams,
                       const std::function<void(std::string_view piece)>& write) {
  for (size_t i = 0; i < streams.size(); ++i) {
    const WideString& name = streams[i].Name;
    if (name.empty() || name.size() > 31)
      throw EInOutError("A stream of a compound document needs a name of 1 to 31 characters");
    // Two names are equal when neither sorts before the other, so names differing only in the case
    // of a to z are refused too.
    for (size_t j = 0; j < i; ++j)
      if (!NameLess(name, streams[j].Name) && !NameLess(streams[j].Name, name))
        throw EInOutError("A compound document cannot hold two streams of one name");
    // The mini stream is filled from Bytes alone, which a produced stream does not have.
    if (streams[i].Produce && streams[i].Size < kMiniStreamCutoff)
      throw EInOutError("A produced stream of a compound document needs at least 4096 bytes");
  }

  // Directory: the root, then the streams in the given order.
  std::vector<DirEntry> dir(1 + streams.size());
  dir[0].Name = u"Root Entry";
  dir[0].Type = kTypeRoot;
  for (size_t i = 0; i < streams.size(); ++i) {
    dir[i + 1].Name = streams[i].Name;
    dir[i + 1].Type = kTypeStream;
    dir[i + 1].Size = streams[i].Length();
  }

  // The mini stream: the short streams, each from a 64-byte boundary.
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  for (size_t i = 0; i < streams.size(); ++i) {
    const std::string_view bytes = streams[i].Bytes;
    // Empty streams get no mini sector, and long ones get regular sectors below.
    if (streams[i].Produce || bytes.empty() || bytes.size() >= kMiniStreamCutoff) continue;
    // The padding keeps this division exact. After a first stream of 100 bytes, padded to 128, the
    // next one starts at mini sector 2.
    const std::uint32_t first = std::uint32_t(mini.size() / kMiniSectorSize);
    const std::uint32_t count = CeilDiv(bytes.size(), kMiniSectorSize);
    mini += bytes;
    PadTo(mini, kMiniSectorSize);
    miniFat.resize(first + count);
    Chain(miniFat, first, count);
    dir[i + 1].Start = first;
  }

  // Regular sectors, in file order: the long streams, the mini stream, the
  // mini FAT, the directory; then the FAT and the DIFAT sectors.
  std::uint32_t next = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // (first, count) of each part
  // Reserves the next run of whole sectors and returns its first number. The order of these calls
  // is the order of the parts on output.
  auto allocate = [&](std::uint64_t bytes) {
    const std::uint32_t count = CeilDiv(bytes, kSectorSize);
    runs.emplace_back(next, count);
    next += count;
    return runs.back().first;
  };
  for (size_t i = 0; i < streams.size(); ++i)
    if (streams[i].Length() >= kMiniStreamCutoff) dir[i + 1].Start = allocate(streams[i].Length());
  if (!mini.empty()) {
    // The root entry's start and size locate the mini stream.
    dir[0].Start = allocate(mini.size());
    dir[0].Size = mini.size();
  }
  const std::uint32_t miniFatSectors = CeilDiv(miniFat.size() * 4, kSectorSize);
  const std::uint32_t miniFatStart = miniFatSectors > 0 ? allocate(miniFat.size() * 4) : kEndOfChain;
  const std::uint32_t dirSectors = CeilDiv(dir.size() * kDirEntrySize, kSectorSize);
  const std::uint32_t dirStart = allocate(std::uint64_t(dirSectors) * kSectorSize);

  std::uint32_t fatSectors = 0, difatSectors = 0;
  // The FAT has entries for its own sectors and the DIFAT's too, so its size is found by
  // repetition. With next = 128, one FAT sector makes 129 entries, which need two; two make 130,
  // which still fit. The count never shrinks, so the loop settles.
  for (;;) {
    const std::uint32_t difat = fatSectors > kHeaderDifatEntries
                                    ? CeilDiv(fatSectors - kHeaderDifatEntries, kEntriesPerSector - 1)
                                    : 0;
    const std::uint32_t needed = CeilDiv(std::uint64_t(next) + fatSectors + difat, kEntriesPerSector);
    if (needed == fatSectors && difat == difatSectors) break;
    fatSectors = std::max(needed, fatSectors);
    difatSectors = difat;
  }
  const std::uint32_t fatStart = next;
  const std::uint32_t difatStart = fatStart + fatSectors;

  // Entries past the last sector stay marked free.
  std::vector<std::uint32_t> fat(size_t(fatSectors) * kEntriesPerSector, kFreeSect);
  for (const auto& [first, count] : runs) Chain(fat, first, count);
  for (std::uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
  for (std::uint32_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifSect;

  // The directory tree: the root's child is the middle of the sorted streams.
  std::vector<std::uint32_t> sorted;
  for (std::uint32_t i = 1; i < dir.size(); ++i) sorted.push_back(i);
  std::sort(sorted.begin(), sorted.end(),
            [&](std::uint32_t a, std::uint32_t b) { return NameLess(dir[a].Name, dir[b].Name); });
  dir[0].Child = BuildTree(dir, sorted, 0, sorted.size());

  std::string out;
  out.reserve(kSectorSize * 4);
  // Header.
  out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.resize(24, '\0');
  le::Put16(out, 0x003E);
  le::Put16(out, 0x0003);
  le::Put16(out, 0xFFFE);
  // Sector sizes are stored as powers of two, 2^9 = 512 and 2^6 = 64, and must agree with the
  // constants above.
  le::Put16(out, 9);
  le::Put16(out, 6);
  out.resize(out.size() + 6, '\0');
  le::Put32(out, 0);
  le::Put32(out, fatSectors);
  le::Put32(out, dirStart);
  le::Put32(out, 0);
  le::Put32(out, kMiniStreamCutoff);
  le::Put32(out, miniFatStart);
  le::Put32(out, miniFatSectors);
  le::Put32(out, difatSectors > 0 ? difatStart : kEndOfChain);
  le::Put32(out, difatSectors);
  // The 109 entries fill the header from byte 76 to exactly 512; unused ones are marked free.
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    le::Put32(out, i < fatSectors ? fatStart + i : kFreeSect);

  // The long streams go out as they are, each padded to whole sectors.
  for (const TCompoundStream& s : streams)
    if (s.Length() >= kMiniStreamCutoff) {
      // Sends what is pending, the header or the previous stream's padding, so that it precedes
      // this stream.
      write(out);
      out.clear();
      if (s.Produce) {
        std::uint64_t produced = 0;
        s.Produce([&](std::string_view piece) {
          produced += piece.size();
          write(piece);
        });
        // The sectors were reserved from Size, so another count would shift every later part. By
        // now the pieces have already gone to write, and the caller has to discard them.
        if (produced != s.Size)
          throw EInOutError("A stream of a compound document gave " + std::to_string(produced) +
                            " bytes instead of " + std::to_string(s.Size));
      } else {
        write(s.Bytes);
      }
      // out is empty here, so it becomes just the padding: 120 zeros after 5000 bytes.
      if (s.Length() % kSectorSize != 0) out.resize(kSectorSize - s.Length() % kSectorSize, '\0');
    }
  // out may already hold padding that is no whole sector by itself, so alignment is measured from
  // here.
  const size_t base = out.size();
  out += mini;
  auto padded = [&] { return (out.size() - base) % kSectorSize == 0; };
  while (!padded()) out.push_back('\0');
  for (std::uint32_t v : miniFat) le::Put32(out, v);
  while (!padded()) le::Put32(out, kFreeSect);
  // Unused slots of the last directory sector are filled with blank entries.
  for (const DirEntry& e : dir) PutDirEntry(out, e);
  while (!padded()) PutDirEntry(out, DirEntry{});
  for (std::uint32_t v : fat) le::Put32(out, v);
  // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    for (std::uint32_t k = 0; k < kEntriesPerSector - 1; ++k) {
      // Continues after the 109 numbers in the header: the first DIFAT sector holds 109 to 235,
      // the second starts at 236.
      const std::uint32_t index = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + k;
      le::Put32(out, index < fatSectors ? fatStart + index : kFreeSect);
    }
    le::Put32(out, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
  }
  write(out);
}

std::string BuildCompoundFile(const std::vector<TCompoundStream>& streams) {
  std::string out;
  // Each piece is copied at once, so this form holds the long streams in memory as well.
  WriteCompoundFile(streams, [&](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace vcl
