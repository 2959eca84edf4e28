/*
 * Stores an object's properties as a compact binary stream and reads them back. The stream is a
 * run of names, each followed by its value, closed by a list end mark; multi-byte numbers go low
 * byte first. Both directions go through the object's own DefineProperties: with a TWriter it
 * emits the properties that have data, with a TReader it is called once per name found in the
 * stream and the matching definition takes the value. Stream order therefore need not follow
 * definition order, but the read and write procedures of a property must consume and produce the
 * same bytes.
 */
#include "platform/rtl/Filer.h"

#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TFiler)
VCL_IMPLEMENT_CLASS(TWriter)
VCL_IMPLEMENT_CLASS(TReader)

namespace {

// Wording for error messages. A tag read from a damaged stream can be a byte that matches no case,
// which the final return covers.
const char* ValueName(TValueType v) {
  switch (v) {
    case vaNull:
      return "the list end";
    case vaList:
      return "a list";
    case vaInt8:
    case vaInt16:
    case vaInt32:
      return "an integer";
    case vaString:
    case vaLString:
      return "a string";
    case vaFalse:
    case vaTrue:
      return "a Boolean";
    case vaBinary:
      return "binary data";
  }
  return "an unknown value";
}

}  // namespace

// ---------------------------------------------------------------------------
// TWriter

void TWriter::WriteValue(TValueType value) {
  Byte b = value;
  Write(&b, 1);
}

// Picks the narrowest form that holds the value: 127 takes one byte after the tag, 200 takes two
// (C8 00) and -129 also two (7F FF).
void TWriter::WriteInteger(int value) {
  if (value >= -128 && value <= 127) {
    WriteValue(vaInt8);
    int8_t v = int8_t(value);
    Write(&v, 1);
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(vaInt16);
    int16_t v = int16_t(value);
    Byte b[2] = {Byte(v & 0xFF), Byte((v >> 8) & 0xFF)};
    Write(b, 2);
  } else {
    WriteValue(vaInt32);
    uint32_t v = uint32_t(value);
    Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    Write(b, 4);
  }
}

// Up to 255 characters the length fits in one byte; a string of 256 switches to the four-byte
// length 00 01 00 00.
void TWriter::WriteString(const AnsiString& value) {
  if (value.size() <= 255) {
    WriteValue(vaString);
    Byte len = Byte(value.size());
    Write(&len, 1);
  } else {
    WriteValue(vaLString);
    uint32_t n = uint32_t(value.size());
    Byte b[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
    Write(b, 4);
  }
  Write(value.data(), Int64(value.size()));
}

// Carries no type tag, so there is no longer form to fall back on; an oversized name raises before
// a byte is written.
void TWriter::WriteStr(const AnsiString& value) {
  if (value.size() > 255) throw EWriteError(Format("Short string of %d characters", {int(value.size())}));
  Byte len = Byte(value.size());
  Write(&len, 1);
  Write(value.data(), Int64(value.size()));
}

void TWriter::DefineProperty(const AnsiString& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  // A property without data leaves out its name as well, so on reading its read procedure is not
  // called.
  if (!HasData || !WriteData) return;
  WriteStr(Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const AnsiString& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WriteStr(Name);
  // Collected in memory first because the length has to precede the data.
  TMemoryStream data;
  WriteData(&data);
  WriteValue(vaBinary);
  uint32_t n = uint32_t(data.Size());
  Byte b[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
  Write(b, 4);
  Write(data.Memory(), data.Size());
}

void TWriter::WriteProperties(TPersistent* Instance) {
  Instance->DefineProperties(this);
  WriteListEnd();
}

// ---------------------------------------------------------------------------
// TReader

void TReader::Fail(const AnsiString& what, Int64 offset) {
  // ReadProperties searches messages for " at offset " to see whether a position is already
  // present, so this wording must stay in step with it.
  throw EReadError(Format("%s at offset %d", {what, int(offset)}));
}

void TReader::Read(void* buffer, Int64 count) {
  Int64 at = Position();
  if (stream_->Read(buffer, count) != count) Fail("Unexpected end of stream", at);
}

TValueType TReader::ReadValue() {
  Byte b = 0;
  Read(&b, 1);
  return TValueType(b);
}

TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  // Steps back over the tag, so the stream must be seekable.
  stream_->Seek(-1, soCurrent);
  return v;
}

void TReader::CheckValue(TValueType expected) {
  Int64 at = Position();
  TValueType v = ReadValue();
  if (v != expected)
    Fail(Format("Invalid stream format: %s where %s was expected", {ValueName(v), ValueName(expected)}), at);
}

int TReader::ReadInteger() {
  Int64 at = Position();
  switch (TValueType v = ReadValue()) {
    case vaInt8: {
      int8_t x = 0;
      Read(&x, 1);
      return x;
    }
    case vaInt16: {
      Byte b[2];
      Read(b, 2);
      // Goes through int16_t to restore the sign: 7F FF gives 0xFF7F, which becomes -129.
      return int16_t(uint16_t(b[0] | (b[1] << 8)));
    }
    case vaInt32: {
      Byte b[4];
      Read(b, 4);
      // Each byte is widened to unsigned before shifting; a top byte of 80 or more would otherwise
      // overflow a signed int.
      return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                     (uint32_t(b[3]) << 24));
    }
    default:
      Fail(Format("Invalid stream format: %s where an integer was expected", {ValueName(v)}), at);
  }
}

bool TReader::ReadBoolean() {
  Int64 at = Position();
  TValueType v = ReadValue();
  if (v != vaTrue && v != vaFalse)
    Fail(Format("Invalid stream format: %s where a Boolean was expected", {ValueName(v)}), at);
  return v == vaTrue;
}

AnsiString TReader::ReadString() {
  Int64 at = Position();
  TValueType v = ReadValue();
  uint32_t n = 0;
  if (v == vaString) {
    Byte len = 0;
    Read(&len, 1);
    n = len;
  } else if (v == vaLString) {
    Byte b[4];
    Read(b, 4);
    n = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  } else {
    Fail(Format("Invalid stream format: %s where a string was expected", {ValueName(v)}), at);
  }
  // A length beyond the stream is a broken stream, not a reason to allocate.
  if (Int64(n) > stream_->Size() - Position()) Fail("String longer than the stream", at);
  AnsiString s(n, '\0');
  Read(s.data(), n);
  return s;
}

AnsiString TReader::ReadStr() {
  Byte len = 0;
  Read(&len, 1);
  // At most 255 characters, so no check against the stream size comes first; Read raises if they
  // are not all there.
  AnsiString s(len, '\0');
  Read(s.data(), len);
  return s;
}

void TReader::SkipValue() {
  Int64 at = Position();
  switch (NextValue()) {
    case vaList:
      // Consumes the list tag, then skips elements one by one; nested lists recurse.
      ReadValue();
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
      ReadInteger();
      return;
    case vaString:
    case vaLString:
      ReadString();
      return;
    case vaTrue:
    case vaFalse:
      ReadValue();
      return;
    case vaBinary: {
      ReadValue();
      Byte b[4];
      Read(b, 4);
      uint32_t n = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
      if (Int64(n) > stream_->Size() - Position()) Fail("Binary value longer than the stream", at);
      stream_->Seek(n, soCurrent);
      return;
    }
    default:
      Fail("Invalid stream format: unknown value type", at);
  }
}

void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
  // Runs for every definition of the instance, but only the first whose name matches, ignoring
  // case, may read; a second match would consume bytes of the next property. A match without a
  // read procedure counts as not found.
  if (found_ || !SameText(Name, wanted_) || !ReadData) return;
  found_ = true;
  ReadData(this);
}

void TReader::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (found_ || !SameText(Name, wanted_) || !ReadData) return;
  found_ = true;
  Int64 at = Position();
  CheckValue(vaBinary);
  Byte b[4];
  Read(b, 4);
  uint32_t n = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  if (Int64(n) > stream_->Size() - Position()) Fail("Binary value longer than the stream", at);
  // ReadData gets its own copy of the block, so it cannot run into the next property, and bytes it
  // leaves unread do not upset the position here.
  TMemoryStream data;
  data.SetSize(n);
  Read(data.Memory(), n);
  data.SetPosition(0);
  ReadData(&data);
}

void TReader::ReadProperties(TComponent* Instance) {
  changes_.clear();
  // Inside a running definition the definitions' end calls Loaded.
  const bool outerLoading =
      Instance->ComponentState().Contains(csLoading) ||
      (Instance->Owner() != nullptr && Instance->Owner()->ComponentState().Contains(csLoading));
  // Must follow the computation of outerLoading, which would otherwise always be true.
  Instance->SetComponentState(csLoading, true);
  Instance->SetComponentState(csReading, true);
  auto done = [&] {
    Instance->SetComponentState(csReading, false);
    if (!outerLoading) Instance->SetComponentState(csLoading, false);
  };
  // Declared outside the try so that the handler below can name the property that failed.
  AnsiString name;
  try {
    while (!EndOfList()) {
      Int64 at = Position();
      name = ReadStr();
      wanted_ = name;
      found_ = false;
      try {
        Instance->DefineProperties(this);
      } catch (const Exception& e) {
        // Every error names where in the stream it was found.
        if (e.Message.find(" at offset ") != AnsiString::npos) throw EReadError(e.Message);
        // An error raised by the property itself carries no position, so the current one is added;
        // the result is an EReadError, which the outer handler expects.
        Fail(e.Message, Position());
      }
      if (!found_) Fail(Format("Property %s does not exist", {name}), at);
    }
    ReadListEnd();
  } catch (const EReadError& e) {
    // Drops the pending changes and restores the state flags, but properties read before the
    // failure keep their new values.
    done();
    changes_.clear();
    throw EReadError(Format("Error reading %s.%s: %s", {Instance->ClassName(), name, e.Message}));
  }
  // Runs only once the whole list has been read, with csReading and csLoading still set. Loaded
  // then sees csReading cleared but csLoading set, and done clears the latter last.
  for (auto& change : changes_) change();
  changes_.clear();
  Instance->SetComponentState(csReading, false);
  if (!outerLoading) Instance->Loaded();
  done();
}

AnsiString WriteComponentProperties(TPersistent* Instance) {
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.WriteProperties(Instance);
  // The explicit size keeps zero bytes, which binary values and integers may contain.
  return AnsiString(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Takes what WriteComponentProperties returns; reading stops at the list end, and bytes after it
// are ignored.
void ReadComponentProperties(TComponent* Instance, const AnsiString& data) {
  TStringStream stream(data);
  TReader reader(&stream);
  reader.ReadProperties(Instance);
}

}  // namespace vcl
