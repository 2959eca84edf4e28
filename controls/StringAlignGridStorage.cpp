// The grid's stored properties: hints, cell texts and the settings entries
// of the five levels in the component-stream encoding, and the older binary
// and list properties, read only and mapped onto the current settings.
#include <utility>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using vcl::TFiler;
using vcl::TReader;
using vcl::TStream;
using vcl::TWriter;

namespace {

// Keeps the low 16 bits, so an index is never negative: a stored -1 comes back as 65535 and 65537
// as 1.
int Index16(TReader& r) { return r.ReadInteger() & 0xFFFF; }

// The older binary properties: little-endian 16-bit indices and one byte.
struct BinaryReader {
  TStream* s;
  bool AtEnd() { return s->Position() >= s->Size(); }
  int Word16() {
    vcl::Byte b[2];
    s->ReadBuffer(b, 2);
    // Low byte first: the bytes 02 01 give 2 + 256 = 258, and the result lies in 0..65535.
    return b[0] | (b[1] << 8);
  }
  int Byte8() {
    vcl::Byte b = 0;
    s->ReadBuffer(&b, 1);
    return b;
  }
};

TMyAlign AlignByte(int b) {
  // Byte8 yields 0..255, so only the upper bound needs a test. The error is raised while the
  // property is still being read, before its changes reach the reader's Apply.
  if (b > alDefault) throw vcl::EReadError(vcl::Format("Invalid alignment %d", {b}));
  return TMyAlign(b);
}

}  // namespace

void TStringAlignGrid::WriteHints(TWriter* w) {
  w->WriteListBegin();
  // Entries are triples of column, row and text without a count; the list end closes them. The
  // loops stop at the current grid size, so a hint for a cell beyond it is not written, while an
  // entry with an empty text is.
  for (int c = 0; c < ColCount(); ++c)
    for (int r = 0; r < RowCount(); ++r)
      if (const AnsiString* hint = CellHintEntry(c, r)) {
        w->WriteInteger(c);
        w->WriteInteger(r);
        w->WriteString(*hint);
      }
  w->WriteListEnd();
}

void TStringAlignGrid::ReadHints(TReader* r) {
  std::vector<std::tuple<int, int, AnsiString>> read;
  r->ReadListBegin();
  while (!r->EndOfList()) {
    int c = Index16(*r), row = Index16(*r);
    read.emplace_back(c, row, r->ReadString());
  }
  r->ReadListEnd();
  // The list is read completely first, so a read error leaves the grid's hints untouched. The
  // closure owns the entries and does not depend on this call's locals.
  r->Apply([this, read = std::move(read)] {
    for (const auto& [c, row, hint] : read) SetCellHint(c, row, hint);
    // Set even for an empty list; DefineProperties passes this flag as the condition for storing
    // HintCell.
    hasHints_ = true;
  });
}

void TStringAlignGrid::WriteCells(TWriter* w) {
  w->WriteListBegin();
  for (int c = 0; c < ColCount(); ++c)
    for (int r = 0; r < RowCount(); ++r) {
      AnsiString text = GridCellText(this, c, r);
      // A skipped cell needs no entry, since Loaded gives every cell missing from the stored texts
      // an empty string.
      if (text.empty()) continue;
      w->WriteInteger(c);
      w->WriteInteger(r);
      w->WriteString(text);
    }
  w->WriteListEnd();
}

void TStringAlignGrid::ReadCells(TReader* r) {
  std::map<std::pair<int, int>, AnsiString> read;
  r->ReadListBegin();
  while (!r->EndOfList()) {
    int c = Index16(*r), row = Index16(*r);
    // Keyed by column and row, so of two entries for one cell the later text wins.
    read[{c, row}] = r->ReadString();
  }
  r->ReadListEnd();
  r->Apply([this, read = std::move(read)] {
    // The texts are only held here. Loaded puts them into the cells once the whole component has
    // been read, and the pending flag tells it that there is something to place.
    cellData_ = read;
    cellDataPending_ = true;
  });
}

void TStringAlignGrid::DefineLevelProperties(TFiler* Filer) {
  // PropCell: column, row, record; the level lists: index, record.
  Filer->DefineProperty(
      "PropCell",
      [this](TReader* r) {
        // shared_ptr keeps the closure given to Apply copyable, which a vector of unique_ptr would
        // prevent.
        std::vector<std::tuple<int, int, std::shared_ptr<TCellProperties>>> read;
        r->ReadListBegin();
        while (!r->EndOfList()) {
          int c = Index16(*r), row = Index16(*r);
          auto p = std::make_shared<TCellProperties>(this);
          p->ReadFrom(*r);
          read.emplace_back(c, row, std::move(p));
        }
        r->ReadListEnd();
        r->Apply([this, read = std::move(read)] {
          // Column lists are made on demand, and each cell gets a clone, so the grid does not
          // share a record with the closure.
          for (const auto& [c, row, p] : read)
            cellProps_.Ensure(c, [] { return std::make_unique<TPropList>(); }).Put(row, p->Clone());
        });
      },
      [this](TWriter* w) {
        w->WriteListBegin();
        for (int c = 0; c < ColCount(); ++c)
          for (int row = 0; row < RowCount(); ++row)
            if (TCellProperties* p = CellEntry(c, row); p != nullptr && !p->IsEmpty()) {
              w->WriteInteger(c);
              w->WriteInteger(row);
              p->WriteTo(*w);
            }
        w->WriteListEnd();
      },
      true);
  struct Level {
    const char* name;
    TPropList* list;
    bool columns;
  };
  for (Level level :
       {Level{"PropCol", &colProps_, true}, Level{"PropRow", &rowProps_, false},
        Level{"PropFixedCol", &fixedColProps_, true}, Level{"PropFixedRow", &fixedRowProps_, false}}) {
    // The callbacks copy level because the loop variable ends with each pass; the list pointer
    // inside it stays valid as long as the grid does. The final true stores the property even when
    // no entry is written, as an empty list.
    Filer->DefineProperty(
        level.name,
        [this, level](TReader* r) {
          std::vector<std::pair<int, std::shared_ptr<TCellProperties>>> read;
          r->ReadListBegin();
          while (!r->EndOfList()) {
            int i = Index16(*r);
            auto p = std::make_shared<TCellProperties>(this);
            p->ReadFrom(*r);
            read.emplace_back(i, std::move(p));
          }
          r->ReadListEnd();
          r->Apply([level, read = std::move(read)] {
            for (const auto& [i, p] : read) level.list->Put(i, p->Clone());
          });
        },
        [this, level](TWriter* w) {
          w->WriteListBegin();
          int count = level.columns ? ColCount() : RowCount();
          for (int i = 0; i < count; ++i)
            if (TCellProperties* p = level.list->Get(i); p != nullptr && !p->IsEmpty()) {
              w->WriteInteger(i);
              p->WriteTo(*w);
            }
          w->WriteListEnd();
        },
        true);
  }
}

void TStringAlignGrid::DefineOlderProperties(TFiler* Filer) {
  using Change = std::function<void()>;
  // Null when Filer is a writer. Only the read callbacks use it, to reach Apply, because a binary
  // callback is handed a bare stream.
  auto* reader = dynamic_cast<TReader*>(Filer);
  // Binary: (column, row | index) and one byte per entry.
  auto binary = [&](const char* name, bool cell, std::function<Change(int, int, int)> entry) {
    // The callback copies reader, cell and entry, so it holds nothing that refers back to this
    // helper's parameters. With no write callback and false as the stored flag, the property is
    // never written.
    Filer->DefineBinaryProperty(
        name,
        [reader, cell, entry](TStream* s) {
          BinaryReader b{s};
          std::vector<Change> changes;
          while (!b.AtEnd()) {
            int first = b.Word16();
            int second = cell ? b.Word16() : -1;
            // The value byte follows the indices: for a cell property 02 00 05 00 01 means column
            // 2, row 5, value 1, and for a level 03 00 01 means index 3, value 1. An alignment is
            // checked now and the change is returned for later, so one invalid alignment byte
            // stops the whole property before any of it is applied.
            changes.push_back(entry(first, second, b.Byte8()));
          }
          reader->Apply([changes = std::move(changes)] {
            for (const auto& change : changes) change();
          });
        },
        nullptr, false);
  };
  binary("AlignCell", true, [this](int c, int r, int v) {
    TMyAlign a = AlignByte(v);
    return Change([=, this] { SetCellAlignment(c, r, a); });
  });
  struct AlignLevel {
    const char* name;
    void (TStringAlignGrid::*set)(int, TMyAlign);
  };
  for (AlignLevel l : {AlignLevel{"AlignCol", &TStringAlignGrid::SetColAlignment},
                       AlignLevel{"FixedAlignCol", &TStringAlignGrid::SetFixedColAlignment},
                       AlignLevel{"AlignRow", &TStringAlignGrid::SetRowAlignment},
                       AlignLevel{"FixedAlignRow", &TStringAlignGrid::SetFixedRowAlignment}})
    binary(l.name, false, [this, l](int i, int, int v) {
      TMyAlign a = AlignByte(v);
      return Change([=, this] { (this->*l.set)(i, a); });
    });
  binary("EditCell", true,
         [this](int c, int r, int v) { return Change([=, this] { SetCellEditable(c, r, v != 0); }); });
  binary("EditCol", false,
         [this](int i, int, int v) { return Change([=, this] { SetColEditable(i, v != 0); }); });
  binary("EditRow", false,
         [this](int i, int, int v) { return Change([=, this] { SetRowEditable(i, v != 0); }); });

  // Lists: (column, row | index) and a font record, brush record or colour.
  enum Kind { kFont, kBrush, kColor, kSelected };
  struct ListProp {
    const char* name;
    bool cell;
    Kind kind;
    int level;  // 0 cell, 1 column, 2 fixed column, 3 row, 4 fixed row
  };
  const ListProp lists[] = {
      {"FontCell", true, kFont, 0},
      {"FontCol", false, kFont, 1},
      {"FontFixedCol", false, kFont, 2},
      {"FontRow", false, kFont, 3},
      {"FontFixedRow", false, kFont, 4},
      {"BrushCell", true, kBrush, 0},
      {"BrushCol", false, kBrush, 1},
      {"BrushFixedCol", false, kBrush, 2},
      {"BrushRow", false, kBrush, 3},
      {"BrushFixedRow", false, kBrush, 4},
      {"ColorCell", true, kColor, 0},
      {"ColorCol", false, kColor, 1},
      {"ColorFixedCol", false, kColor, 2},
      {"ColorRow", false, kColor, 3},
      {"ColorFixedRow", false, kColor, 4},
      {"SelectedColorCell", true, kSelected, 0},
      {"SelectedColorCol", false, kSelected, 1},
      {"SelectedColorRow", false, kSelected, 3},
  };
  for (const ListProp& l : lists) {
    Filer->DefineProperty(
        l.name,
        [this, l](TReader* r) {
          r->ReadListBegin();
          while (!r->EndOfList()) {
            int first = Index16(*r);
            int second = l.cell ? Index16(*r) : -1;
            auto font = std::make_shared<vcl::TFont>();
            auto brush = std::make_shared<vcl::TBrush>();
            TColor color = vcl::clNone;
            if (l.kind == kFont) {
              // Starting from the grid's font gives a value for whatever ReadFontRecord leaves
              // unset.
              font->Assign(Font());
              ReadFontRecord(*r, *font);
            } else if (l.kind == kBrush) {
              ReadBrushRecord(*r, *brush);
            } else {
              color = TColor(r->ReadInteger());
            }
            // Unlike the binary properties, each entry is handed over on its own, so entries
            // before one that fails to read have already been passed to Apply.
            r->Apply([=, this] {
              auto fontAt = [&]() -> TMyFont* {
                switch (l.level) {
                  case 0:
                    return GetCellFont(first, second);
                  case 1:
                    return GetColFont(first);
                  case 2:
                    return GetFixedColFont(first);
                  case 3:
                    return GetRowFont(first);
                  default:
                    return GetFixedRowFont(first);
                }
              };
              auto brushAt = [&]() -> TMyBrush* {
                switch (l.level) {
                  case 0:
                    return GetCellBrush(first, second);
                  case 1:
                    return GetColBrush(first);
                  case 2:
                    return GetFixedColBrush(first);
                  case 3:
                    return GetRowBrush(first);
                  default:
                    return GetFixedRowBrush(first);
                }
              };
              switch (l.kind) {
                case kFont:
                  fontAt()->Assign(font.get());
                  break;
                case kBrush:
                  brushAt()->Assign(brush.get());
                  break;
                case kColor:
                  // The colour goes into the same brush that the Brush property of this level
                  // fills, so the one applied later decides the colour.
                  brushAt()->SetColor(color);
                  break;
                case kSelected:
                  // The table has selected colours for levels 0, 1 and 3 only, so the last branch
                  // is the row.
                  if (l.level == 0)
                    SetCellSelectedColor(first, second, color);
                  else if (l.level == 1)
                    SetColSelectedColor(first, color);
                  else
                    SetRowSelectedColor(first, color);
                  break;
              }
            });
          }
          r->ReadListEnd();
        },
        nullptr, false);
  }
}

void TStringAlignGrid::DefineProperties(TFiler* Filer) {
  vcl::TStringGrid::DefineProperties(Filer);
  Filer->DefineProperty(
      "HintCell", [this](TReader* r) { ReadHints(r); }, [this](TWriter* w) { WriteHints(w); }, hasHints_);
  Filer->DefineProperty(
      "Cells", [this](TReader* r) { ReadCells(r); }, [this](TWriter* w) { WriteCells(w); }, HasCellData());
  DefineLevelProperties(Filer);
  DefineOlderProperties(Filer);
}

void TStringAlignGrid::Loaded() {
  vcl::TStringGrid::Loaded();
  // The exchange clears the flag as it is tested, so a later Loaded call does not overwrite texts
  // changed since.
  if (cellData_ && std::exchange(cellDataPending_, false)) {
    for (int c = 0; c < ColCount(); ++c)
      for (int r = 0; r < RowCount(); ++r) {
        // Every cell is set, with an empty string where nothing was stored. Stored texts outside
        // the grid are never looked up: with 3 columns an entry for column 5 is ignored.
        auto it = cellData_->find({c, r});
        SetCells(c, r, it == cellData_->end() ? AnsiString() : it->second);
      }
    if (!ComponentState().Contains(vcl::csDesigning)) cellData_->clear();
  }
  openAtExit_ = Options().Contains(vcl::goAlwaysShowEditor);
  savedSelStart_ = 0;
  savedSelLength_ = SelectEditText ? -1 : 0;
  if (editor_ != nullptr && editor_->Visible()) editor_->Hide();
}

}  // namespace dizo
