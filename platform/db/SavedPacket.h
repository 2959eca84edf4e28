// The client dataset's saved-packet file (TClientDataSet::SaveToFile and
// LoadFromFile): the platform's binary format of a dataset on disk, apart
// from the data packets that travel to the application server.
//
//   signature  96 19 E0 BD
//   version    u32 (3)
//   columns    u16
//   rows       u32   rows that follow, whatever their status
//   properties u16   how many table properties follow the field descriptors
//                    (each as a field property); skipped
//   header     u16   bytes from the signature to the first row
//   per column:
//     name       u8 length + bytes
//     size       u16   the value's bytes for a fixed type, else the declared size
//     type       u16   base type (below)
//     attributes u16   low byte the column flags (required 1, read-only 2,
//                      key 4, hidden 8), high byte the variant of the base type
//     properties u16 count, each: name (u8 length + bytes), size u16,
//                type u16, size bytes; skipped
//   per row:
//     status     u8    0 unchanged, 1 original, 2 deleted, 4 inserted,
//                      8 modified, 32 unused; rows with 1, 2 or 32 are skipped
//     null bits  two per column, low bits first, ceil(2 x columns / 8) bytes:
//                0 a value follows, 1 null, 2 unchanged (read as null)
//     values     of the columns whose bits are 0, in column order: fixed
//                types little-endian by their size, variable types as u32
//                length + bytes (wide texts UTF-16LE)
//
// Base types and their variants:
//   1 integer (size 2, 4, 8; variant 1 auto-increment)   2 unsigned (size 2)
//   3 Boolean (size 2)   4 float (size 8)   5 fixed point (size 8, value x
//   10000; variant 1 BCD)   6 date, 7 time, 8 date and time (size 8, days
//   since 30 Dec 1899)   9 text (variant 1 fixed, 2 memo, 3 formatted memo)
//   10 wide text   11 bytes (variant 1 varying, 2 blob, 3 graphic, 4 typed)
// Nested dataset fields are not stored in these files.
#pragma once

#include <memory>

#include "platform/db/RecordStore.h"
#include "platform/rtl/Types.h"

namespace vcl {

// The file's bytes for the current rows of a store (top level only).
AnsiString EncodeSavedPacket(TRowStore& store);
// A store of the rows of a file's bytes; raises EDatabaseError naming
// fileName and the offset of the fault.
std::shared_ptr<TRowStore> DecodeSavedPacket(std::string_view bytes, const AnsiString& fileName);

}  // namespace vcl
