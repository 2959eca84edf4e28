// Component streaming: the value encoding of a form's stored data and the
// filers that read and write a component's defined properties with it.
//
// A stored component is a sequence of properties, each its name (a short
// string: a length byte and the characters) and its value, ended by a zero
// byte. A component names the properties it stores itself in
// DefineProperties (DefineProperty for typed values, DefineBinaryProperty
// for a block of bytes).
//
// Value encoding: list begin 1, list end 0; an integer is 2 and a signed
// byte, 3 and 16 bits or 4 and 32 bits (the shortest that holds it, little-
// endian); a string is 6, a length byte and the characters, or above 255
// characters 12, a 32-bit length and the characters; a Boolean is 9 (true)
// or 8 (false); a binary value is 10, a 32-bit length and the bytes.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"

namespace vcl {

enum TValueType : Byte {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaString = 6,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaLString = 12,
};

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// What TPersistent::DefineProperties is given: the filer collects the
// properties and reads or writes the ones that apply.
class TFiler : public TObject {
  VCL_CLASS(TFiler, TObject)
  explicit TFiler(TStream* stream) : stream_(stream) {}
  TStream* Stream() const { return stream_; }
  // HasData tells a writer whether the property is written at all.
  virtual void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;

 protected:
  TStream* stream_;
};

class TWriter : public TFiler {
  VCL_CLASS(TWriter, TFiler)
  explicit TWriter(TStream* stream) : TFiler(stream) {}

  void Write(const void* buffer, Int64 count) { stream_->WriteBuffer(buffer, count); }
  void WriteValue(TValueType value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteInteger(int value);
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteString(const AnsiString& value);
  // A short string without a type marker (at most 255 characters: longer
  // raises EWriteError, since it could not be read back).
  void WriteStr(const AnsiString& value);

  // Writes the properties that the instance defines, then the end marker.
  void WriteProperties(TPersistent* Instance);

  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;
};

// Reads values; a value of another type than the one asked for, or a stream
// that ends inside a value, raises EReadError naming the offset.
class TReader : public TFiler {
  VCL_CLASS(TReader, TFiler)
  explicit TReader(TStream* stream) : TFiler(stream) {}

  Int64 Position() const { return stream_->Position(); }
  void Read(void* buffer, Int64 count);
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  int ReadInteger();
  bool ReadBoolean();
  AnsiString ReadString();
  AnsiString ReadStr();
  // Skips one value of any type.
  void SkipValue();

  // Reads the stored properties of the component (csLoading and csReading
  // set meanwhile), then calls its Loaded (unless it or its owner was loading
  // already: a form definition calls Loaded when all its components are made). A property that is unknown or
  // badly encoded raises EReadError naming the property and the offset. The
  // reading procedures place what they read through Apply, which runs only
  // once every property has been read, so a bad stream changes nothing.
  void ReadProperties(TComponent* Instance);
  // Defers a change to the component until the whole stream has been read.
  void Apply(std::function<void()> change) { changes_.push_back(std::move(change)); }

  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

 private:
  void CheckValue(TValueType expected);
  [[noreturn]] void Fail(const AnsiString& what, Int64 offset);
  AnsiString wanted_;  // the property being looked for among the defined ones
  bool found_ = false;
  std::vector<std::function<void()>> changes_;
};

// The stored properties of a component as bytes, and back (ReadProperties).
AnsiString WriteComponentProperties(TPersistent* Instance);
void ReadComponentProperties(TComponent* Instance, const AnsiString& data);

}  // namespace vcl
