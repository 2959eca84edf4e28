// Component streaming: the value encoding byte for byte, defined and binary
// properties read back, Loaded after reading, and bad streams that raise
// EReadError naming the property and the offset without changing anything.
#include "platform/rtl/Filer.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

namespace vcl {
namespace {

AnsiString Bytes(std::initializer_list<int> b) {
  AnsiString s;
  for (int x : b) s += char(Byte(x));
  return s;
}

// Returns what f wrote. The length is passed explicitly because the data contains zero bytes. The
// stream is read while the writer still exists, so TWriter must not hold bytes back.
AnsiString Written(const std::function<void(TWriter&)>& f) {
  TMemoryStream m;
  TWriter w(&m);
  f(w);
  return AnsiString(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

TEST(Filer, IntegersTakeTheShortestEncoding) {
  struct Case {
    int value;
    AnsiString bytes;
  };
  // The first byte gives the size: 2, 3 and 4 stand for one, two and four bytes, signed and low
  // byte first. 128 does not fit a signed byte, so it becomes 3, 0x80, 0.
  const Case cases[] = {
      {0, Bytes({2, 0})},
      {-1, Bytes({2, 0xFF})},
      {127, Bytes({2, 0x7F})},
      {-128, Bytes({2, 0x80})},
      {128, Bytes({3, 0x80, 0})},
      {-129, Bytes({3, 0x7F, 0xFF})},
      {32767, Bytes({3, 0xFF, 0x7F})},
      {32768, Bytes({4, 0, 0x80, 0, 0})},
      {0xC0C0C0, Bytes({4, 0xC0, 0xC0, 0xC0, 0})},
      {-2147483647 - 1, Bytes({4, 0, 0, 0, 0x80})},
  };
  for (const Case& c : cases) {
    AnsiString bytes = Written([&](TWriter& w) { w.WriteInteger(c.value); });
    EXPECT_EQ(bytes, c.bytes) << c.value;
    TStringStream s(bytes);
    TReader r(&s);
    EXPECT_EQ(r.ReadInteger(), c.value);
  }
}

TEST(Filer, StringsBooleansAndLists) {
  EXPECT_EQ(Written([](TWriter& w) { w.WriteString("ab"); }), Bytes({6, 2, 'a', 'b'}));
  AnsiString longText(300, 'x');
  AnsiString l = Written([&](TWriter& w) { w.WriteString(longText); });
  // Long strings use kind 12 with a four-byte length: 300 is 0x12C, stored as 0x2C, 1, 0, 0. One
  // kind byte, four length bytes and 300 characters make 305.
  EXPECT_EQ(l.substr(0, 5), Bytes({12, 0x2C, 1, 0, 0}));
  EXPECT_EQ(l.size(), 305u);
  EXPECT_EQ(Written([](TWriter& w) {
              w.WriteListBegin();
              w.WriteBoolean(true);
              w.WriteBoolean(false);
              w.WriteListEnd();
            }),
            Bytes({1, 9, 8, 0}));
  // WriteStr puts no kind byte in front and has a single length byte, so 256 characters are
  // refused.
  EXPECT_EQ(Written([](TWriter& w) { w.WriteStr("m"); }), Bytes({1, 'm'}));
  EXPECT_THROW(Written([](TWriter& w) { w.WriteStr(AnsiString(256, 'm')); }), EWriteError);

  // The extra 9, a stored true, shows that reading the string stops exactly at its end.
  TStringStream s(l + Bytes({9}));
  TReader r(&s);
  EXPECT_EQ(r.ReadString(), longText);
  EXPECT_TRUE(r.ReadBoolean());
}

TEST(Filer, WrongTypesAndShortStreamsNameTheOffset) {
  struct Case {
    AnsiString bytes;
    const char* what;
  };
  // In the second case the kind byte at offset 0 asks for two bytes from offset 1, but only one is
  // left.
  const Case cases[] = {
      {Bytes({6, 1, 'a'}), "a string where an integer"},
      {Bytes({3, 1}), "Unexpected end of stream at offset 1"},
      {Bytes({}), "Unexpected end of stream at offset 0"},
      {Bytes({5}), "an unknown value where an integer"},
  };
  for (const Case& c : cases) {
    TStringStream s(c.bytes);
    TReader r(&s);
    try {
      r.ReadInteger();
      ADD_FAILURE() << c.what;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find(c.what), AnsiString::npos) << e.Message;
    }
  }
  // A string length beyond the stream is refused before any allocation.
  TStringStream s(Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}));
  TReader r(&s);
  EXPECT_THROW(r.ReadString(), EReadError);
}

// A component with one typed and one binary property.
class TStored : public TComponent {
  VCL_CLASS(TStored, TComponent)
  using TComponent::TComponent;
  std::vector<int> Numbers;
  AnsiString Blob;
  int LoadedCalls = 0;
  bool LoadingSeenInRead = false;

  void DefineProperties(TFiler* filer) override {
    filer->DefineProperty(
        "Numbers",
        [this](TReader* r) {
          LoadingSeenInRead = ComponentState().Contains(csLoading);
          std::vector<int> read;
          r->ReadListBegin();
          while (!r->EndOfList()) read.push_back(r->ReadInteger());
          r->ReadListEnd();
          // The assignment is handed to Apply instead of being made here, so an error later in the
          // stream leaves Numbers untouched. The list is captured by copy because the local is
          // gone by then.
          r->Apply([this, read] { Numbers = read; });
        },
        [this](TWriter* w) {
          w->WriteListBegin();
          for (int n : Numbers) w->WriteInteger(n);
          w->WriteListEnd();
        },
        !Numbers.empty());
    // The last argument says whether there is anything to store; a property that passes false is
    // left out of the stream.
    filer->DefineBinaryProperty(
        "Blob",
        [this](TStream* s) {
          // The stream passed in covers this value alone, so its size is the length of the blob.
          AnsiString b(size_t(s->Size()), '\0');
          s->ReadBuffer(b.data(), s->Size());
          Blob = b;
        },
        [this](TStream* s) { s->WriteBuffer(Blob.data(), Int64(Blob.size())); }, !Blob.empty());
  }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }
};
VCL_IMPLEMENT_CLASS(TStored)

TEST(Filer, DefinedPropertiesRoundTripAndLoadedFollows) {
  TStored a(nullptr);
  EXPECT_EQ(WriteComponentProperties(&a), Bytes({0})) << "nothing to store: only the end";
  a.Numbers = {1, 300};
  a.Blob = "xy";
  AnsiString data = WriteComponentProperties(&a);
  // Each property is a name with a length byte, then its value. For Numbers, 1 opens the list, 2,
  // 1 is the integer 1, 3, 0x2C, 1 is 300 and 0 closes it. Kind 10 marks binary data with a
  // four-byte length. The final 0 takes the place of a name and ends the properties.
  EXPECT_EQ(data, Bytes({7, 'N', 'u', 'm', 'b', 'e', 'r', 's', 1, 2, 1, 3,   0x2C, 1,
                         0, 4,   'B', 'l', 'o', 'b', 10,  2,   0, 0, 0, 'x', 'y',  0}));
  TStored b(nullptr);
  ReadComponentProperties(&b, data);
  EXPECT_EQ(b.Numbers, (std::vector<int>{1, 300}));
  EXPECT_EQ(b.Blob, "xy");
  EXPECT_EQ(b.LoadedCalls, 1);
  EXPECT_TRUE(b.LoadingSeenInRead);
  EXPECT_FALSE(b.ComponentState().Contains(csLoading));
}

TEST(Filer, ABadStreamNamesPropertyAndOffsetAndChangesNothing) {
  TStored good(nullptr);
  good.Numbers = {5};
  AnsiString numbers = WriteComponentProperties(&good);
  // Leaves 12 bytes: eight for the name, one to open the list, two for the integer 5 and one to
  // close it. Hence the missing next name is reported at offset 12.
  numbers.pop_back();  // without the end marker
  struct Case {
    AnsiString data;
    const char* message;
  };
  // The last three cases begin with a complete Numbers value of {5}, so they fail only after one
  // property has been read successfully. That is what tests the delayed assignment.
  const Case cases[] = {
      {Bytes({5, 'O', 't', 'h', 'e', 'r', 2, 0, 0}),
       "Error reading TStored.Other: Property Other does not exist at offset 0"},
      {numbers + Bytes({7, 'N', 'u', 'm', 'b', 'e', 'r', 's', 1, 6, 0}), "TStored.Numbers"},
      {numbers, "Unexpected end of stream at offset 12"},
      {numbers + Bytes({4, 'B', 'l', 'o', 'b', 10, 9, 0, 0, 0, 'x', 0}),
       "Binary value longer than the stream"},
  };
  for (const Case& c : cases) {
    TStored t(nullptr);
    // Differs from the 5 in the streams, so a value applied too early would be noticed.
    t.Numbers = {9};
    try {
      ReadComponentProperties(&t, c.data);
      ADD_FAILURE() << c.message;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << e.Message;
    }
    EXPECT_EQ(t.Numbers, (std::vector<int>{9})) << "not half applied: " << c.message;
    EXPECT_EQ(t.LoadedCalls, 0);
    EXPECT_FALSE(t.ComponentState().Contains(csLoading));
  }
}

}  // namespace
}  // namespace vcl
