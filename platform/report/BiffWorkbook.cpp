#include "platform/report/BiffWorkbook.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/report/CompoundFile.h"
#include "platform/report/LittleEndian.h"
#include "platform/report/ReplacingFile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

static_assert(std::endian::native == std::endian::little,
              "records copy doubles and UTF-16 units as they lie in memory");

namespace vcl {

VCL_IMPLEMENT_CLASS(EBiffError)

namespace {

// Record types.
constexpr std::uint16_t kBOF = 0x0809, kEOF = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D,
                        kDateMode = 0x0022, kFont = 0x0031, kFormat = 0x041E, kXF = 0x00E0, kStyle = 0x0293,
                        kBoundSheet = 0x0085, kSST = 0x00FC, kContinue = 0x003C, kExtSST = 0x00FF,
                        kDimensions = 0x0200, kRow = 0x0208, kNumber = 0x0203, kLabelSST = 0x00FD,
                        kBoolErr = 0x0205, kBlank = 0x0201, kWindow2 = 0x023E;
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::uint16_t kFirstCellXF = 15;  // after the 15 style formats
constexpr std::uint16_t kFirstCustomFormat = 164;
// Texts deferred at most before they are interned, and the mark of a text
// cell whose text is still deferred (its ticket: the mark and its place).
constexpr std::size_t kDeferredTexts = 1024;
constexpr std::uint32_t kDeferredTicket = 0x80000000u;

AnsiString Where(int row, int col) { return "row " + IntToStr(row) + ", column " + IntToStr(col); }

void CheckCell(int row, int col) {
  if (row < 0 || row >= kBiffMaxRows || col < 0 || col >= kBiffMaxColumns)
    throw EBiffError("The cell at " + Where(row, col) + " lies outside the sheet: a sheet has at most " +
                     IntToStr(kBiffMaxRows) + " rows and " + IntToStr(kBiffMaxColumns) + " columns");
}

void Record(std::string& out, std::uint16_t type, std::uint16_t length) {
  le::Put16(out, type);
  le::Put16(out, length);
}

bool FitsLatin1(const WideString& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= 0xFF; });
}

// The characters of a text after its option flags: one byte each when they
// all fit, else two.
void PutChars(std::string& out, const char16_t* s, size_t n, bool compressed) {
  if (compressed) {
    le::PutLatin1(out, s, n);
  } else {
    le::PutUtf16(out, s, n);
  }
}

// A text with a one-byte length (sheet and font names).
void PutShortString(std::string& out, const WideString& s) {
  const bool compressed = FitsLatin1(s);
  le::Put8(out, std::uint8_t(s.size()));
  le::Put8(out, compressed ? 0 : 1);
  PutChars(out, s.data(), s.size(), compressed);
}
size_t ShortStringSize(const WideString& s) { return 2 + s.size() * (FitsLatin1(s) ? 1 : 2); }

void PutBOF(std::string& out, std::uint16_t kind) {
  Record(out, kBOF, 16);
  le::Put16(out, 0x0600);  // BIFF8
  le::Put16(out, kind);    // 0x0005 globals, 0x0010 worksheet
  le::Put16(out, 0x0DBB);  // build
  le::Put16(out, 0x07CC);  // year
  le::Put32(out, 0);       // file history
  le::Put32(out, 0x0006);  // lowest version that reads it
}

void PutFont(std::string& out, const TBiffFont& f) {
  Record(out, kFont, std::uint16_t(14 + ShortStringSize(f.Name)));
  le::Put16(out, f.Height);
  le::Put16(out, std::uint16_t((f.Bold ? 0x01 : 0) | (f.Italic ? 0x02 : 0) | (f.StrikeOut ? 0x08 : 0)));
  le::Put16(out, f.ColorIndex);
  le::Put16(out, f.Bold ? 700 : 400);
  le::Put16(out, 0);  // no super- or subscript
  le::Put8(out, f.Underline);
  le::Put8(out, 0);  // family
  le::Put8(out, 1);  // character set: the default
  le::Put8(out, 0);
  PutShortString(out, f.Name);
}

void PutXF(std::string& out, std::uint16_t font, std::uint16_t format, bool style, std::uint8_t used) {
  Record(out, kXF, 20);
  le::Put16(out, font);
  le::Put16(out, format);
  le::Put16(out, style ? 0xFFF5 : 0x0001);  // locked; a style format has no parent
  le::Put8(out, 0x20);                      // bottom aligned
  le::Put8(out, 0);
  le::Put8(out, 0);
  le::Put8(out, used);
  le::Put32(out, 0);  // no borders
  le::Put32(out, 0);
  le::Put16(out, 0x20C0);  // pattern colours: automatic
}

std::uint16_t BuiltInFormat(const WideString& f) {
  static const std::pair<const char16_t*, std::uint16_t> kBuiltIn[] = {
      {u"", 0},         {u"General", 0}, {u"0", 1},      {u"0.00", 2}, {u"#,##0", 3},
      {u"#,##0.00", 4}, {u"0%", 9},      {u"0.00%", 10}, {u"@", 49},
  };
  for (const auto& [text, id] : kBuiltIn)
    if (f == text) return id;
  return 0xFFFF;
}

// The shared strings, split into CONTINUE records where a record is full,
// and the EXTSST that indexes them. The records are written into room made
// for all of them at once.
void PutSharedStrings(std::string& out, const TSharedStrings& strings, std::uint32_t total) {
  // At most: the SST's header and counts, each text with its length and
  // flags at two bytes a character, and a header and repeated flags per
  // record the texts run into.
  std::size_t payload = 0;
  for (std::uint32_t i = 0; i < strings.Count(); ++i)
    payload += 3 + strings.At(i).size() * (strings.IsLatin1(i) ? 1 : 2);
  const std::size_t start = out.size();
  out.resize(start + 12 + payload + 5 * (payload / (kMaxRecordData - 5) + 2));
  char* const d = out.data();
  std::size_t at = start;
  auto put8 = [&](std::uint8_t v) { d[at++] = char(v); };
  auto put16 = [&](std::uint16_t v) {
    d[at] = char(v & 0xFF);
    d[at + 1] = char(v >> 8);
    at += 2;
  };
  auto put32 = [&](std::uint32_t v) {
    put16(std::uint16_t(v & 0xFFFF));
    put16(std::uint16_t(v >> 16));
  };
  std::size_t header = at;
  put16(kSST);
  put16(0);
  put32(total);
  put32(strings.Count());
  auto used = [&] { return at - header - 4; };
  auto patchLength = [&] {
    d[header + 2] = char(used() & 0xFF);
    d[header + 3] = char(used() >> 8);
  };
  auto next = [&] {
    patchLength();
    header = at;
    put16(kContinue);
    put16(0);
  };
  const std::uint16_t perBucket = std::uint16_t(std::max<size_t>(8, strings.Count() / 128 + 1));
  std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;
  buckets.reserve(strings.Count() / perBucket + 1);
  for (std::uint32_t i = 0; i < strings.Count(); ++i) {
    const std::u16string_view s = strings.At(i);
    const bool compressed = strings.IsLatin1(i);
    const size_t charSize = compressed ? 1 : 2;
    if (used() + 3 + (s.empty() ? 0 : charSize) > kMaxRecordData) next();
    if (i % perBucket == 0) buckets.emplace_back(std::uint32_t(at), std::uint16_t(at - header));
    put16(std::uint16_t(s.size()));
    put8(compressed ? 0 : 1);
    size_t done = 0;
    while (done < s.size()) {
      size_t room = (kMaxRecordData - used()) / charSize;
      if (room == 0) {
        next();
        put8(compressed ? 0 : 1);  // a continued text repeats its flags
        room = (kMaxRecordData - used()) / charSize;
      }
      const size_t n = std::min(room, s.size() - done);
      const char16_t* chars = s.data() + done;
      if (compressed) {
        for (size_t k = 0; k < n; ++k) d[at + k] = char(chars[k]);
      } else {
        // UTF-16 units low byte first, as they lie in memory here.
        std::memcpy(d + at, chars, 2 * n);
      }
      at += n * charSize;
      done += n;
    }
  }
  patchLength();
  out.resize(at);

  Record(out, kExtSST, std::uint16_t(2 + 8 * buckets.size()));
  le::Put16(out, perBucket);
  for (const auto& [position, offset] : buckets) {
    le::Put32(out, position);
    le::Put16(out, offset);
    le::Put16(out, 0);
  }
}

// One cell's record written at d, which has room for it; the bytes
// written (CellSize's). The sheets' bulk: no append per cell.
std::size_t PutCell(char* d, std::uint16_t row, const TBiffCell& c) {
  auto put16 = [&](int at, std::uint16_t v) {
    d[at] = char(v & 0xFF);
    d[at + 1] = char(v >> 8);
  };
  std::uint16_t type = 0, length = 0;
  switch (c.Kind) {
    case TBiffCellKind::Number:
      type = kNumber, length = 14;
      std::memcpy(d + 10, &c.Number, 8);  // little-endian IEEE double, as the record holds it
      break;
    case TBiffCellKind::Text:
      type = kLabelSST, length = 10;
      put16(10, std::uint16_t(c.Text & 0xFFFF));
      put16(12, std::uint16_t(c.Text >> 16));
      break;
    case TBiffCellKind::Boolean:
      type = kBoolErr, length = 8;
      d[10] = c.Boolean ? 1 : 0;
      d[11] = 0;
      break;
    case TBiffCellKind::Blank:
      if (c.Style == 0) return 0;  // nothing to keep
      type = kBlank, length = 6;
      break;
  }
  put16(0, type);
  put16(2, length);
  put16(4, row);
  put16(6, c.Column);
  put16(8, std::uint16_t(kFirstCellXF + c.Style));
  return 4u + length;
}

// A ROW record: the row's first column and one past its last.
void PutRow(std::string& out, std::size_t row, std::uint16_t first, std::uint16_t end) {
  Record(out, kRow, 16);
  le::Put16(out, std::uint16_t(row));
  le::Put16(out, first);
  le::Put16(out, end);
  le::Put16(out, 0x00FF);  // default height
  le::Put32(out, 0);
  le::Put16(out, 0x0100);
  le::Put16(out, kFirstCellXF);
}

// The bytes PutCell writes for the cell.
size_t CellSize(const TBiffCell& c) {
  switch (c.Kind) {
    case TBiffCellKind::Number:
      return 18;
    case TBiffCellKind::Text:
      return 14;
    case TBiffCellKind::Boolean:
      return 12;
    case TBiffCellKind::Blank:
      return c.Style == 0 ? 0 : 10;
  }
  return 0;
}

// A sheet's substream is handed on once this much of it is put together.
constexpr std::size_t kFlushSize = 256 * 1024;
// A stream shorter than this lies in the compound document's mini stream.
constexpr std::uint64_t kMiniStreamBytes = 4096;

}  // namespace

// The bytes of a sheet's substream: BOF, DIMENSIONS, a ROW record per row
// with cells, the cells, WINDOW2 and EOF.
std::size_t SheetSize(const TBiffSheet& sheet) {
  std::size_t n = 20 + 18 + 22 + 4;
  if (sheet.streamed_) {
    for (const auto& span : sheet.spans_) n += span.End != 0 ? 20 : 0;
    return n + sheet.cells_.size();
  }
  for (const auto& row : sheet.rows_) {
    if (!row.empty()) n += 20;
    for (const TBiffCell& c : row) n += CellSize(c);
  }
  return n;
}

// ---------------------------------------------------------------------------
// TBiffSheet

namespace {

// The record buffer of the last sheet gone, for the next: a sheet's records
// run to megabytes, whose fresh pages would otherwise be faulted in and
// copied while growing in each export. Kept up to this size.
constexpr std::size_t kSpareRecordBytes = 32u << 20;
thread_local TByteBuffer spareRecords;

void KeepSpare(TByteBuffer& records) {
  if (records.capacity() > kSpareRecordBytes || records.capacity() <= spareRecords.capacity()) return;
  records.clear();
  spareRecords.swap(records);
}

}  // namespace

TBiffSheet::TBiffSheet(TBiffWorkbook& book, WideString name) : book_(&book), name_(std::move(name)) {
  cells_.swap(spareRecords);
  cells_.clear();
}

TBiffSheet::~TBiffSheet() { KeepSpare(cells_); }

char* TBiffSheet::Stream(int row, int col, std::size_t bytes) {
  if (!streamed_) return nullptr;
  const int last = int(spans_.size()) - 1;
  if (row < last || (row == last && col < spans_.back().End)) {
    ToRows();
    return nullptr;
  }
  while (int(spans_.size()) <= row) spans_.push_back({std::uint32_t(cells_.size()), 0, 0});
  TRowSpan& span = spans_.back();
  if (span.End == 0) span.First = std::uint16_t(col);
  span.End = std::uint16_t(col + 1);
  columns_ = std::max(columns_, col + 1);
  return cells_.Extend(bytes);
}

void TBiffSheet::ToRows() {
  if (!streamed_) return;
  book_->ResolveTexts();  // every streamed text has its index
  std::vector<std::vector<TBiffCell>> rows(spans_.size());
  for (std::size_t r = 0; r < spans_.size(); ++r) {
    if (spans_[r].End == 0) continue;
    const std::size_t end = r + 1 < spans_.size() ? spans_[r + 1].Start : cells_.size();
    for (std::size_t at = spans_[r].Start; at < end;) {
      const auto* p = reinterpret_cast<const unsigned char*>(cells_.data() + at);
      const std::uint16_t type = std::uint16_t(p[0] | p[1] << 8), length = std::uint16_t(p[2] | p[3] << 8);
      TBiffCell& c = rows[r].emplace_back();
      c.Column = std::uint16_t(p[6] | p[7] << 8);
      if (type == kNumber) {
        c.Kind = TBiffCellKind::Number;
        std::memcpy(&c.Number, p + 10, 8);
      } else if (type == kLabelSST) {
        c.Kind = TBiffCellKind::Text;
        std::memcpy(&c.Text, p + 10, 4);
      } else {
        c.Kind = TBiffCellKind::Boolean;
        c.Boolean = p[10] != 0;
      }
      at += 4u + length;
    }
  }
  rows_ = std::move(rows);
  streamed_ = false;
  KeepSpare(cells_);
  cells_.Release();
  std::vector<TRowSpan>().swap(spans_);
  streamedTexts_ = 0;
}

TBiffCell& TBiffSheet::At(int row, int col) {
  CheckCell(row, col);
  ToRows();
  if (size_t(row) >= rows_.size()) rows_.resize(size_t(row) + 1);
  columns_ = std::max(columns_, col + 1);
  std::vector<TBiffCell>& cells = rows_[size_t(row)];
  if (cells.capacity() == 0) cells.reserve(size_t(std::max(columns_, 1)));  // rows tend to be alike
  if (cells.empty() || cells.back().Column < col) {
    cells.emplace_back().Column = std::uint16_t(col);
    return cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const TBiffCell& c, int column) { return c.Column < column; });
  if (it != cells.end() && it->Column == col) return *it;
  it = cells.insert(it, TBiffCell());
  it->Column = std::uint16_t(col);
  return *it;
}

char* TBiffSheet::StreamNext(int row, int col, std::uint16_t kind, std::uint16_t length) {
  TRowSpan& span = spans_.back();
  if (span.End == 0) span.First = std::uint16_t(col);
  span.End = std::uint16_t(col + 1);
  columns_ = std::max(columns_, col + 1);
  char* d = cells_.Extend(4 + std::size_t(length));
  const std::uint16_t fields[] = {kind, length, std::uint16_t(row), std::uint16_t(col), kFirstCellXF};
  std::memcpy(d, fields, sizeof fields);  // little-endian, as the record holds them
  return d + sizeof fields;
}

void TBiffSheet::SetNumber(int row, int col, double value) {
  if (!std::isfinite(value))
    throw EBiffError("The number of the cell at " + Where(row, col) + " is " +
                     (std::isnan(value) ? "not a number" : "infinite") +
                     ": a sheet holds finite numbers only");
  CheckCell(row, col);
  // The usual cell: the next one of the row being streamed, its record
  // written at once.
  if (streamed_ && !spans_.empty() && row == int(spans_.size()) - 1 && col >= spans_.back().End) {
    std::memcpy(StreamNext(row, col, kNumber, 14), &value, 8);
    return;
  }
  TBiffCell streamed;
  streamed.Column = std::uint16_t(col);
  streamed.Kind = TBiffCellKind::Number;
  streamed.Number = value;
  if (char* d = Stream(row, col, CellSize(streamed))) {
    PutCell(d, std::uint16_t(row), streamed);
    return;
  }
  TBiffCell& cell = At(row, col);
  cell.Kind = TBiffCellKind::Number;
  cell.Number = value;
}

void TBiffSheet::SetText(int row, int col, std::u16string_view text) {
  if (text.size() > kBiffMaxText)
    throw EBiffError("The text of the cell at " + Where(row, col) + " has " + IntToStr(int(text.size())) +
                     " characters: a cell holds at most " + IntToStr(int(kBiffMaxText)));
  CheckCell(row, col);
  const int last = int(spans_.size()) - 1;
  if (streamed_ && row == last && col >= spans_.back().End) {
    // The usual cell: the next one of the row being streamed. Its text is
    // deferred before its record is made: a record whose index never came
    // is never patched (see ResolveTexts).
    const std::uint32_t ticket = book_->DeferText(*this, row, col, cells_.size() + 10, text);
    std::memcpy(StreamNext(row, col, kLabelSST, 10), &ticket, 4);
    ++streamedTexts_;
    return;
  }
  if (streamed_ && (row > last || (row == last && col >= spans_.back().End))) {
    // The text is deferred before its record is made: a record whose
    // index never came is never patched (see ResolveTexts).
    const std::uint32_t ticket = book_->DeferText(*this, row, col, cells_.size() + 10, text);
    TBiffCell streamed;
    streamed.Column = std::uint16_t(col);
    streamed.Kind = TBiffCellKind::Text;
    streamed.Text = ticket;
    PutCell(Stream(row, col, CellSize(streamed)), std::uint16_t(row), streamed);
    ++streamedTexts_;
    return;
  }
  TBiffCell& cell = At(row, col);  // the cell first: a deferred text always has one
  const std::uint32_t ticket = book_->DeferText(*this, row, col, TBiffWorkbook::kInRows, text);
  cell.Kind = TBiffCellKind::Text;
  cell.Text = ticket;
}

void TBiffSheet::SetBoolean(int row, int col, bool value) {
  CheckCell(row, col);
  TBiffCell streamed;
  streamed.Column = std::uint16_t(col);
  streamed.Kind = TBiffCellKind::Boolean;
  streamed.Boolean = value;
  if (char* d = Stream(row, col, CellSize(streamed))) {
    PutCell(d, std::uint16_t(row), streamed);
    return;
  }
  TBiffCell& cell = At(row, col);
  cell.Kind = TBiffCellKind::Boolean;
  cell.Boolean = value;
}

void TBiffSheet::ClearValue(int row, int col) {
  CheckCell(row, col);
  if (Find(row, col) == nullptr) return;
  TBiffCell& cell = At(row, col);
  cell.Kind = TBiffCellKind::Blank;
  cell.Number = 0;
}

void TBiffSheet::SetStyle(int row, int col, std::uint16_t style) {
  if (style >= book_->StyleCount()) throw EBiffError("Unknown cell style " + IntToStr(style));
  At(row, col).Style = style;
}

const TBiffCell* TBiffSheet::Find(int row, int col) const {
  // A read of the cells turns the records into rows: the sheet's form
  // changes, not what it holds.
  const_cast<TBiffSheet*>(this)->ToRows();
  book_->ResolveTexts();
  if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
  const std::vector<TBiffCell>& cells = rows_[size_t(row)];
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const TBiffCell& c, int column) { return c.Column < column; });
  return it != cells.end() && it->Column == col ? &*it : nullptr;
}

std::u16string_view TBiffSheet::Text(const TBiffCell& cell) const {
  book_->ResolveTexts();  // before the cell's index is read
  return book_->SharedString(cell.Text);
}

const std::vector<TBiffCell>& TBiffSheet::Row(int row) const {
  const_cast<TBiffSheet*>(this)->ToRows();
  book_->ResolveTexts();
  return rows_[size_t(row)];
}

// ---------------------------------------------------------------------------
// TBiffWorkbook

TBiffWorkbook::TBiffWorkbook() { styles_.emplace_back(); }

void TBiffWorkbook::CheckSheetName(const WideString& name, const TBiffSheet* sheet) const {
  const AnsiString shown = "\"" + WideToAnsi(name) + "\"";
  if (name.empty()) throw EBiffError("A sheet name cannot be empty");
  if (name.size() > kBiffMaxSheetName)
    throw EBiffError("The sheet name " + shown + " has " + IntToStr(int(name.size())) +
                     " characters: a sheet name has at most " + IntToStr(int(kBiffMaxSheetName)));
  if (name.find_first_of(u":\\/?*[]") != WideString::npos || name.front() == u'\'' || name.back() == u'\'')
    throw EBiffError("The sheet name " + shown + " holds a character a sheet name cannot: : \\ / ? * [ ] '");
  auto fold = [](const WideString& s) {
    WideString f = s;
    for (char16_t& c : f)
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return f;
  };
  for (const auto& other : sheets_)
    if (other.get() != sheet && fold(other->name_) == fold(name))
      throw EBiffError("The sheet name " + shown + " is taken by another sheet of the workbook");
}

TBiffSheet& TBiffWorkbook::AddSheet(const WideString& name) {
  CheckSheetName(name, nullptr);
  sheets_.push_back(std::unique_ptr<TBiffSheet>(new TBiffSheet(*this, name)));
  return *sheets_.back();
}

void TBiffWorkbook::RenameSheet(TBiffSheet& sheet, const WideString& name) {
  CheckSheetName(name, &sheet);
  sheet.name_ = name;
}

std::uint16_t TBiffWorkbook::StyleId(const TBiffStyle& style) {
  auto it = std::find(styles_.begin(), styles_.end(), style);
  if (it != styles_.end()) return std::uint16_t(it - styles_.begin());
  if (styles_.size() >= 4000) throw EBiffError("A workbook holds at most 4000 cell styles");
  styles_.push_back(style);
  return std::uint16_t(styles_.size() - 1);
}

std::uint32_t TBiffWorkbook::DeferText(TBiffSheet& sheet, int row, int col, std::size_t record,
                                       std::u16string_view text) {
  if (deferred_.size() == kDeferredTexts) ResolveTexts();
  deferred_.push_back({&sheet, row, col, record, deferredChars_.size(), text.size()});
  deferredChars_.append(text);
  return kDeferredTicket | std::uint32_t(deferred_.size() - 1);
}

void TBiffWorkbook::ResolveTexts() const {
  if (deferred_.empty()) return;
  std::u16string_view texts[kDeferredTexts];
  std::uint32_t indices[kDeferredTexts];
  const std::size_t n = deferred_.size();
  for (std::size_t i = 0; i < n; ++i)
    texts[i] = {deferredChars_.data() + deferred_[i].Start, deferred_[i].Length};
  strings_.InternAll(texts, n, indices);
  for (std::size_t i = 0; i < n; ++i) {
    const TDeferredText& d = deferred_[i];
    const std::uint32_t ticket = kDeferredTicket | std::uint32_t(i);
    if (d.Record != kInRows) {
      // A streamed record holds the ticket unless it was never made.
      TByteBuffer& records = d.Sheet->cells_;
      std::uint32_t held = 0;
      if (d.Sheet->streamed_ && d.Record + 4 <= records.size())
        std::memcpy(&held, records.data() + d.Record, 4);
      if (held == ticket) std::memcpy(records.data() + d.Record, &indices[i], 4);
      continue;
    }
    // A cell set again since holds another ticket, or no text at all.
    std::vector<TBiffCell>& cells = d.Sheet->rows_[size_t(d.Row)];
    auto it = std::lower_bound(cells.begin(), cells.end(), d.Col,
                               [](const TBiffCell& c, int column) { return c.Column < column; });
    if (it != cells.end() && it->Column == d.Col && it->Kind == TBiffCellKind::Text && it->Text == ticket)
      it->Text = indices[i];
  }
  deferred_.clear();
  deferredChars_.clear();
}

std::vector<std::size_t> TBiffWorkbook::SheetSizes(std::uint32_t& textCells) const {
  std::vector<std::size_t> sizes;
  textCells = 0;
  for (const auto& sheet : sheets_) {
    if (sheet->streamed_) {
      sizes.push_back(SheetSize(*sheet));
      textCells += sheet->streamedTexts_;
      continue;
    }
    std::size_t n = 20 + 18 + 22 + 4;
    for (const auto& row : sheet->rows_) {
      if (!row.empty()) n += 20;
      for (const TBiffCell& c : row) {
        n += CellSize(c);
        textCells += c.Kind == TBiffCellKind::Text;
      }
    }
    sizes.push_back(n);
  }
  return sizes;
}

std::string TBiffWorkbook::Globals(const std::vector<std::size_t>& sheetSizes,
                                   std::uint32_t textCells) const {
  std::string out;
  // Room for every record: the texts at two bytes a character.
  size_t texts = 0;
  for (std::uint32_t i = 0; i < strings_.Count(); ++i) texts += 3 + strings_.At(i).size() * 2;
  out.reserve(4096 + texts + texts / 8224 * 5);

  // Fonts (0 .. 3 are the default font; the index 4 is never used) and
  // number formats of the styles.
  std::vector<TBiffFont> fonts{TBiffFont{}};
  std::vector<WideString> formats;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> xfs;  // (font, format) of each style
  for (const TBiffStyle& s : styles_) {
    auto f = std::find(fonts.begin(), fonts.end(), s.Font);
    if (f == fonts.end()) f = fonts.insert(fonts.end(), s.Font);
    const std::uint16_t fontIndex = f == fonts.begin() ? 0 : std::uint16_t(4 + (f - fonts.begin()));
    std::uint16_t formatIndex = BuiltInFormat(s.NumberFormat);
    if (formatIndex == 0xFFFF) {
      auto g = std::find(formats.begin(), formats.end(), s.NumberFormat);
      if (g == formats.end()) g = formats.insert(formats.end(), s.NumberFormat);
      formatIndex = std::uint16_t(kFirstCustomFormat + (g - formats.begin()));
    }
    xfs.emplace_back(fontIndex, formatIndex);
  }

  PutBOF(out, 0x0005);
  Record(out, kCodePage, 2);
  le::Put16(out, 1200);  // UTF-16
  Record(out, kWindow1, 18);
  for (std::uint16_t v : {0, 0, 0x3A98, 0x2328, 0x0038, 0, 0, 1, 0x0258}) le::Put16(out, v);
  Record(out, kDateMode, 2);
  le::Put16(out, 0);  // dates from 1900
  for (int i = 0; i < 4; ++i) PutFont(out, fonts[0]);
  for (size_t i = 1; i < fonts.size(); ++i) PutFont(out, fonts[i]);
  for (size_t i = 0; i < formats.size(); ++i) {
    const WideString& f = formats[i];
    const bool compressed = FitsLatin1(f);
    Record(out, kFormat, std::uint16_t(5 + f.size() * (compressed ? 1 : 2)));
    le::Put16(out, std::uint16_t(kFirstCustomFormat + i));
    le::Put16(out, std::uint16_t(f.size()));
    le::Put8(out, compressed ? 0 : 1);
    PutChars(out, f.data(), f.size(), compressed);
  }
  PutXF(out, 0, 0, true, 0);
  for (int i = 1; i < kFirstCellXF; ++i) PutXF(out, 0, 0, true, 0xF4);
  for (size_t i = 0; i < xfs.size(); ++i) PutXF(out, xfs[i].first, xfs[i].second, false, i == 0 ? 0 : 0xFC);
  Record(out, kStyle, 4);
  le::Put16(out, 0x8000);  // built-in style "Normal" on format 0
  le::Put8(out, 0);
  le::Put8(out, 0xFF);

  std::vector<size_t> sheetPositions;
  for (const auto& sheet : sheets_) {
    Record(out, kBoundSheet, std::uint16_t(6 + ShortStringSize(sheet->name_)));
    sheetPositions.push_back(out.size());
    le::Put32(out, 0);  // the position of the sheet's BOF, patched below
    le::Put16(out, 0);  // a visible worksheet
    PutShortString(out, sheet->name_);
  }
  PutSharedStrings(out, strings_, textCells);
  Record(out, kEOF, 0);

  // Each sheet's substream follows the globals and the sheets before it.
  std::size_t position = out.size();
  for (size_t s = 0; s < sheets_.size(); ++s) {
    le::Patch32(out, sheetPositions[s], std::uint32_t(position));
    position += sheetSizes[s];
  }
  return out;
}

void TBiffWorkbook::PutSheet(std::string& out, size_t s,
                             const std::function<void(std::string&)>& flush) const {
  const TBiffSheet& sheet = *sheets_[s];
  PutBOF(out, 0x0010);
  Record(out, kDimensions, 14);
  le::Put32(out, 0);
  le::Put32(out, std::uint32_t(sheet.RowCount()));
  le::Put16(out, 0);
  le::Put16(out, std::uint16_t(sheet.columns_));
  le::Put16(out, 0);
  // Blocks of 32 rows: their ROW records, then their cells.
  if (sheet.streamed_) {
    const auto& spans = sheet.spans_;
    for (size_t first = 0; first < spans.size(); first += 32) {
      const size_t last = std::min(first + 32, spans.size());
      for (size_t r = first; r < last; ++r)
        if (spans[r].End != 0) PutRow(out, r, spans[r].First, spans[r].End);
      const size_t end = last < spans.size() ? spans[last].Start : sheet.cells_.size();
      out.append(sheet.cells_.View(spans[first].Start, end - spans[first].Start));
      if (flush && out.size() >= kFlushSize) flush(out);
    }
  }
  for (size_t first = 0; !sheet.streamed_ && first < sheet.rows_.size(); first += 32) {
    const size_t last = std::min(first + 32, sheet.rows_.size());
    for (size_t r = first; r < last; ++r) {
      const auto& cells = sheet.rows_[r];
      if (!cells.empty()) PutRow(out, r, cells.front().Column, std::uint16_t(cells.back().Column + 1));
    }
    // The block's cells go into room made for all of them at once.
    std::size_t bytes = 0;
    for (size_t r = first; r < last; ++r)
      for (const TBiffCell& c : sheet.rows_[r]) bytes += CellSize(c);
    std::size_t at = out.size();
    out.resize(at + bytes);
    char* d = out.data();
    for (size_t r = first; r < last; ++r)
      for (const TBiffCell& c : sheet.rows_[r]) at += PutCell(d + at, std::uint16_t(r), c);
    if (flush && out.size() >= kFlushSize) flush(out);
  }
  Record(out, kWindow2, 18);
  le::Put16(out, s == 0 ? 0x06B6 : 0x00B6);  // grid, headers, zeros; the first sheet selected
  le::Put16(out, 0);
  le::Put16(out, 0);
  le::Put16(out, 0x40);  // header colour: automatic
  le::Put16(out, 0);
  le::Put16(out, 0);
  le::Put16(out, 0);
  le::Put32(out, 0);
  Record(out, kEOF, 0);
}

std::string TBiffWorkbook::WorkbookStream() const {
  ResolveTexts();
  std::uint32_t textCells = 0;
  const std::vector<std::size_t> sizes = SheetSizes(textCells);
  std::string out = Globals(sizes, textCells);
  std::size_t total = out.size();
  for (std::size_t size : sizes) total += size;
  out.reserve(total);
  for (size_t s = 0; s < sheets_.size(); ++s) PutSheet(out, s, nullptr);
  return out;
}

std::string TBiffWorkbook::SaveToBytes() const {
  if (sheets_.empty()) throw EBiffError("A workbook needs at least one sheet");
  const std::string stream = WorkbookStream();
  return BuildCompoundFile({{u"Workbook", stream}});
}

void TBiffWorkbook::SaveTo(TReplacingFile& file) const {
  ResolveTexts();
  if (sheets_.empty()) throw EBiffError("A workbook needs at least one sheet");
  auto toFile = [&](std::string_view piece) { file.Write(piece); };
  std::uint32_t textCells = 0;
  const std::vector<std::size_t> sizes = SheetSizes(textCells);
  const std::string globals = Globals(sizes, textCells);
  std::uint64_t size = globals.size();
  for (std::size_t sheetSize : sizes) size += sheetSize;
  if (size < kMiniStreamBytes) {
    const std::string stream = WorkbookStream();
    WriteCompoundFile({{u"Workbook", stream}}, toFile);
    return;
  }
  // The sheets go to the file in pieces through one buffer: the stream,
  // the same bytes as WorkbookStream's, is never held whole.
  TCompoundStream stream{u"Workbook", size, [&](const std::function<void(std::string_view)>& write) {
                           write(globals);
                           std::string buffer;
                           buffer.reserve(kFlushSize + 64 * 1024);
                           auto flush = [&](std::string& b) {
                             write(b);
                             b.clear();
                           };
                           for (size_t s = 0; s < sheets_.size(); ++s) PutSheet(buffer, s, flush);
                           write(buffer);
                         }};
  WriteCompoundFile({stream}, toFile);
}

void TBiffWorkbook::SaveToFile(const AnsiString& fileName) const {
  if (sheets_.empty()) throw EBiffError("A workbook needs at least one sheet");
  TReplacingFile file(fileName);
  SaveTo(file);
  file.Commit();
}

}  // namespace vcl
