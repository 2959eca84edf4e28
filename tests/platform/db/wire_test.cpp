/*
 * Tests the wire protocol layer by layer: frames, messages, the session dispatcher and sockets. A
 * message is a Variant array holding a kind and a request number before its own fields; a frame
 * puts an eight-byte header with signature, version and payload length in front of the encoded
 * array. The frame tests cut, alter and oversize such frames, and the message tests feed wrong
 * shapes to the parsers. The session tests then pass messages directly to a dispatcher around a
 * fake module, and the socket tests send them over a connected pair of local sockets. Errors of
 * this layer are expected as ESocketConnectionError.
 */
#include "platform/db/Wire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

#include "platform/automation/Automation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/VariantStream.h"

using namespace vcl;
using namespace vcl::wire;

namespace {

// A call with six arguments of mixed types, including an empty one, wide text and a nested list.
// ByRef must have one flag for each argument; here the third and the sixth are by reference.
Variant SampleMessage() {
  CallMessage call;
  call.Id = 7;
  call.Name = "AS_GetRecords";
  call.Flags = DISPATCH_METHOD;
  call.Args = {Variant("pvdMain"),
               Variant(-1),
               Variant(),
               Variant(3),
               Variant(u"wide 文字"),
               VarArrayOf({Variant(1), VarArrayOf({Variant("x"), Variant(2.5)})})};
  call.ByRef = {false, false, true, false, false, true};
  return ToVariant(call);
}

// Expects f to raise ESocketConnectionError whose text contains part.
template <class F>
void ExpectWireError(F f, const char* part) {
  // Only ESocketConnectionError is caught. Any other exception type leaves the helper and fails
  // the test, so a raw stream or range error cannot pass for a protocol error.
  try {
    f();
    ADD_FAILURE() << "no exception, expected one containing \"" << part << "\"";
  } catch (const ESocketConnectionError& e) {
    EXPECT_NE(e.Message.find(part), std::string::npos) << e.Message;
  }
}

TEST(WireFrameTest, RoundTripsAMessage) {
  const Variant message = SampleMessage();
  const std::string frame = EncodeFrame(message);
  ASSERT_GT(frame.size(), kFrameHeaderSize);
  EXPECT_EQ(std::string_view(frame).substr(0, 3), "ZRW");
  EXPECT_EQ(static_cast<Byte>(frame[3]), kFrameVersion);
  // The header gives the length of the payload alone, without its own bytes.
  EXPECT_EQ(DecodeFrameHeader(frame), frame.size() - kFrameHeaderSize);

  // Two frames back to back come apart at the right place.
  const std::string two = frame + EncodeFrame(ToVariant(CloseMessage{8}));
  Variant first, second;
  // TryDecodeFrame reports how many bytes the frame took. The caller moves on by that amount, so
  // the second call starts exactly at the second header.
  std::size_t used = 0, used2 = 0;
  ASSERT_TRUE(TryDecodeFrame(two, first, used));
  EXPECT_EQ(used, frame.size());
  ASSERT_TRUE(TryDecodeFrame(std::string_view(two).substr(used), second, used2));
  EXPECT_EQ(used + used2, two.size());
  EXPECT_EQ(KindOf(second), MessageKind::Close);

  const CallMessage call = ParseCall(first);
  EXPECT_EQ(call.Id, 7);
  EXPECT_EQ(call.Name, "AS_GetRecords");
  ASSERT_EQ(call.Args.size(), 6u);
  // Wide text must come back as varOleStr and not be narrowed to a byte string on the way.
  EXPECT_EQ(call.Args[4].Type(), varOleStr);
  EXPECT_EQ(call.Args[4].AsWideString(), u"wide 文字");
  EXPECT_EQ(call.Args[5][1][1].AsDouble(), 2.5);
  EXPECT_EQ(call.ByRef, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST(WireFrameTest, TruncatedAtEveryOffsetNeedsMoreAndNeverReadsPast) {
  const std::string frame = EncodeFrame(SampleMessage());
  // Every prefix short of the whole frame must be reported as "more needed": a false result, not
  // an exception, because the rest may still arrive.
  for (std::size_t cut = 0; cut < frame.size(); ++cut) {
    // A copy of exactly cut bytes, so that a read past it is caught by tools.
    const std::string prefix = frame.substr(0, cut);
    Variant message;
    std::size_t used = 0;
    EXPECT_FALSE(TryDecodeFrame(prefix, message, used)) << "cut at " << cut;
    // DecodeFramePayload takes its input as complete, unlike TryDecodeFrame, so the same missing
    // bytes are an error there.
    if (cut > kFrameHeaderSize) {
      // The payload cut short is a malformed frame.
      EXPECT_THROW(DecodeFramePayload(std::string_view(prefix).substr(kFrameHeaderSize)),
                   ESocketConnectionError)
          << "cut at " << cut;
    }
  }
}

TEST(WireFrameTest, RejectsBadHeaders) {
  std::string frame = EncodeFrame(SampleMessage());
  {
    std::string bad = frame;
    // The fourth byte is the version, right after the three signature letters.
    bad[3] = 2;
    ExpectWireError([&] { DecodeFrameHeader(bad); }, "version 2");
  }
  {
    std::string bad = frame;
    bad[0] = 'X';
    ExpectWireError([&] { DecodeFrameHeader(bad); }, "Not a frame");
    Variant m;
    std::size_t used;
    // A wrong start shows before the header is complete.
    ExpectWireError([&] { TryDecodeFrame(std::string_view(bad).substr(0, 1), m, used); }, "Not a frame");
  }
  ExpectWireError([&] { DecodeFrameHeader(std::string_view(frame).substr(0, 7)); }, "Truncated");
  {
    // Over the limit: the header alone is refused, before any payload.
    std::string big = frame.substr(0, kFrameHeaderSize);
    // The length is written low byte first: 1000 is 0x3E8, so the four bytes are E8 03 00 00.
    const std::uint32_t length = 1000;
    for (int i = 0; i < 4; ++i) big[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    ExpectWireError([&] { DecodeFrameHeader(big, 999); }, "exceeds the limit");
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
    EXPECT_EQ(DecodeFrameHeader(big, 1000), 1000u);
    // Four FF bytes mean 4294967295. This must be taken as a huge length and refused, not wrap to
    // a negative number that slips under the limit.
    ExpectWireError([&] { DecodeFrameHeader(std::string("ZRW\x01\xff\xff\xff\xff", 8)); },
                    "exceeds the limit");
  }
  // The limit also holds when sending, so an oversized message fails on the side that built it.
  ExpectWireError([&] { EncodeFrame(Variant(AnsiString(100, 'x')), 16); }, "limit is 16");
  // An automation object cannot be sent.
  class TObj : public TAutoObject {};
  ExpectWireError([&] { EncodeFrame(VarArrayOf({NewAutoObject<TObj>()})); }, "Cannot send");
}

// A call written straight from its argument list is byte for byte the frame
// of the message built from copies of the arguments, references included,
// and fails as that frame fails.
TEST(WireFrameTest, ACallFrameIsTheFrameOfItsMessage) {
  Variant target = VarArrayOf({Variant("row"), Variant(1.25), Null()});
  Variant text = u"宽 text";
  // A reference to a Variant that is itself a reference: the frame must carry the text at the end
  // of the chain.
  Variant refToRef = Variant::ByRef(text);
  Variant deep = Variant(5);
  // Ten levels of nesting, which must still be accepted; the 70 levels further down must not be.
  for (int i = 0; i < 10; ++i) deep = VarArrayOf({deep, Variant(i)});
  // The bounds come in pairs, 1 to 2 and 0 to 1, which makes a two by two array of doubles with a
  // lower bound other than zero. Element {2, 1} is the last one in both dimensions.
  Variant typed = VarArrayCreate({1, 2, 0, 1}, varDouble);
  typed.PutElement({2, 1}, 7.5);
  // One list for each concern: no arguments, simple and 64-bit values, references, nested and
  // typed arrays with currency and dates, and long or small types.
  const std::vector<std::vector<Variant>> lists = {
      {},
      {Variant("pvdMain"), Variant(-1), Variant(), Null(), Variant(true), Variant(3000000000LL)},
      {Variant::ByRef(target), Variant("x"), Variant::ByRef(refToRef)},
      {deep, typed, Variant(Currency::FromScaled(-12345)), VarFromDateTime(45000.5), EmptyParam()},
      {Variant(AnsiString(300, 'y')), Variant(static_cast<unsigned char>(200)), Variant(1.5f)},
  };
  for (const std::vector<Variant>& args : lists) {
    CallMessage call;
    call.Id = 41;
    call.Name = "CheckValue";
    call.Flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    for (const Variant& a : args) {
      call.Args.emplace_back(a);
      // The flag is taken from the original argument, as the message keeps its by-reference marks
      // in a separate list.
      call.ByRef.push_back(a.IsByRef());
    }
    const std::string expected = EncodeFrame(ToVariant(call));
    EXPECT_EQ(EncodeCallFrame(call.Id, call.Name, call.Flags, args), expected) << args.size();
    // The limit counts the same payload.
    const std::size_t payload = expected.size() - kFrameHeaderSize;
    // The exact payload size is allowed and one byte less is refused, and the error names the full
    // payload size. So the direct writer must count just as the message encoder does.
    EXPECT_EQ(EncodeCallFrame(call.Id, call.Name, call.Flags, args, payload), expected);
    ExpectWireError([&] { EncodeCallFrame(call.Id, call.Name, call.Flags, args, payload - 1); },
                    ("Cannot send a frame of " + std::to_string(payload) + " bytes").c_str());
  }
  // An automation object, and arrays nested too deep, fail with the message's own text.
  class TObj : public TAutoObject {};
  Variant tooDeep = Variant(1);
  for (int i = 0; i < 70; ++i) tooDeep = VarArrayOf({tooDeep});
  for (const Variant& bad : {Variant(NewAutoObject<TObj>()), tooDeep}) {
    // The expected text is taken from the message path at run time, so the two paths are held to
    // the same wording, not to a copy of it kept here.
    std::string expected;
    try {
      EncodeFrame(ToVariant(CallMessage{1, "F", DISPATCH_METHOD, {Variant(2), bad}, {false, false}}));
    } catch (const ESocketConnectionError& e) {
      expected = e.Message;
    }
    // Guards the comparison below: had nothing been thrown, expected would be empty, and an empty
    // text is found in every message.
    ASSERT_NE(expected.find("Cannot send the message"), std::string::npos) << expected;
    ExpectWireError([&] { EncodeCallFrame(1, "F", DISPATCH_METHOD, {Variant(2), bad}); }, expected.c_str());
  }
}

TEST(WireFrameTest, GarbageNeverCrashes) {
  const std::string frame = EncodeFrame(SampleMessage());
  // A fixed seed gives the same 4000 inputs on each run, so a failure can be repeated.
  std::mt19937 rng(4711);
  int parsed = 0, rejected = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string data;
    if (round % 2 == 0) {
      // A valid frame with a few bytes changed (not the length).
      data = frame;
      const int flips = 1 + rng() % 4;
      for (int k = 0; k < flips; ++k) {
        // The position starts after the header, so signature, version and length stay valid and
        // the damage reaches the payload decoder.
        const std::size_t at = kFrameHeaderSize + rng() % (data.size() - kFrameHeaderSize);
        // The new byte may equal the old one or change only a value, so a damaged frame may still
        // decode; that counts as parsed.
        data[at] = static_cast<char>(rng());
      }
    } else {
      // The other half has a valid header and 0 to 63 random payload bytes, with the length stated
      // correctly.
      data = std::string("ZRW\x01", 4);
      const std::size_t len = rng() % 64;
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
      for (std::size_t i = 0; i < len; ++i) data.push_back(static_cast<char>(rng()));
    }
    Variant message;
    std::size_t used = 0;
    try {
      // The data is complete by its own length, so a false result would be wrong. Such a round
      // adds to neither counter and shows up in the sum at the end.
      if (TryDecodeFrame(data, message, used)) {
        EXPECT_LE(used, data.size());
        ++parsed;
        // A payload may decode to a Variant that is no call. ParseCall may refuse it, but only
        // with the protocol's own exception.
        try {
          ParseCall(message);
        } catch (const ESocketConnectionError&) {
        }
      }
    } catch (const ESocketConnectionError&) {
      ++rejected;
    }
  }
  EXPECT_GT(rejected, 0);
  EXPECT_EQ(parsed + rejected, 4000);
}

TEST(WireMessageTest, EveryKindRoundTrips) {
  const OpenMessage open = ParseOpen(ToVariant(OpenMessage{1, "RAVUN52T.Class1", true, {}}));
  EXPECT_EQ(open.Id, 1);
  EXPECT_EQ(open.ServerName, "RAVUN52T.Class1");
  EXPECT_TRUE(open.SupportCallbacks);
  EXPECT_EQ(open.Ticket, "");
  // Without a ticket the array has four elements: kind, number, name and callback flag. The ticket
  // is an optional fifth one, and a sixth is refused.
  EXPECT_EQ(ToVariant(OpenMessage{1, "X", false, {}}).ElementCount(), 4);  // as an older peer sends it
  EXPECT_EQ(ParseOpen(ToVariant(OpenMessage{1, "X", false, "f00d"})).Ticket, "f00d");
  EXPECT_THROW(ParseOpen(VarArrayOf({1, 1, "X", false, 7})), ESocketConnectionError);  // a ticket is text
  EXPECT_THROW(ParseOpen(VarArrayOf({1, 1, "X", false, "t", "more"})), ESocketConnectionError);

  const ReplyMessage reply = ParseReply(ToVariant(ReplyMessage{2, Variant("ok"), {Variant(), Variant(5)}}));
  EXPECT_EQ(reply.Id, 2);
  EXPECT_EQ(reply.Result.AsString(), "ok");
  ASSERT_EQ(reply.Outs.size(), 2u);
  // An empty entry in Outs marks an argument that was not written back. It holds the place so that
  // later entries keep their index.
  EXPECT_TRUE(reply.Outs[0].IsEmpty());
  EXPECT_EQ(reply.Outs[1].AsInteger(), 5);

  const ErrorMessage error = ParseError(ToVariant(ErrorMessage{3, "Table not found", -5, "Srv"}));
  EXPECT_EQ(error.Id, 3);
  EXPECT_EQ(error.Message, "Table not found");
  EXPECT_EQ(error.ErrorCode, -5);
  EXPECT_EQ(error.Source, "Srv");

  const Variant close = ToVariant(CloseMessage{4});
  EXPECT_EQ(KindOf(close), MessageKind::Close);
  EXPECT_EQ(IdOf(close), 4);

  // A call without arguments.
  const CallMessage call = ParseCall(ToVariant(CallMessage{5, "SvrData", DISPATCH_METHOD, {}, {}}));
  // Empty lists must come back as empty lists and not count as missing fields.
  EXPECT_TRUE(call.Args.empty());
  EXPECT_TRUE(call.ByRef.empty());
}

TEST(WireMessageTest, MalformedShapesAreRejected) {
  struct Case {
    const char* Name;
    Variant Message;
    const char* Part;
  };
  // Well-formed lists for the cases below, so that each message has a single thing wrong and the
  // expected text shows which check refused it.
  const Variant okArgs = VarArrayOf({Variant(1)});
  const Variant okFlags = VarArrayOf({Variant(false)});
  // The cases run from the outside in: the array itself, the kind, the field count, then the
  // single fields. The flags value 70000 does not fit in 16 bits, whose largest value is 65535.
  const Case cases[] = {
      {"not an array", Variant(1), "not a message"},
      {"one element", VarArrayOf({Variant(2)}), "not a message"},
      {"unknown kind", VarArrayOf({Variant(9), Variant(1)}), "Unknown message kind 9"},
      {"kind as text", VarArrayOf({Variant("2"), Variant(1)}), "the kind is not an integer"},
      {"missing fields", VarArrayOf({Variant(2), Variant(1), Variant("X")}), "Malformed message of kind 2"},
      {"name not text", VarArrayOf({Variant(2), Variant(1), Variant(5), Variant(1), okArgs, okFlags}),
       "method name is not a text"},
      {"args not a list", VarArrayOf({Variant(2), Variant(1), Variant("X"), Variant(1), Variant(1), okFlags}),
       "arguments is not a list"},
      {"flag count", VarArrayOf({Variant(2), Variant(1), Variant("X"), Variant(1), okArgs, VarArrayOf({})}),
       "one reference flag per argument"},
      {"flags out of range",
       VarArrayOf({Variant(2), Variant(1), Variant("X"), Variant(70000), okArgs, okFlags}), "out of range"},
      {"reply as call", ToVariant(ReplyMessage{1, Variant(), {}}), "Unexpected message of kind 3"},
  };
  for (const Case& c : cases) {
    // Adds the name of the case to a failure, since all cases fail at the same line.
    SCOPED_TRACE(c.Name);
    ExpectWireError([&] { ParseCall(c.Message); }, c.Part);
  }
}

// A reply is parsed alike whether it is copied or taken apart: the same
// fields from a good one (the taken message left empty), the same refusal
// of a malformed one.
TEST(WireMessageTest, AReplyTakenApartParsesAsACopiedOne) {
  const Variant row = VarArrayOf({Variant("FG-1040"), Variant(2.5), Null()});
  const Variant good = ToVariant(ReplyMessage{7, Variant(true), {Variant(), row}});
  // A copy, so that good is still whole for the copying parse.
  Variant taken = good;
  const ReplyMessage copied = ParseReply(good);
  const ReplyMessage moved = ParseReply(std::move(taken));
  // The moving parse takes the values out of the message. A caller must not use the message
  // afterwards.
  EXPECT_TRUE(taken.IsEmpty());
  EXPECT_EQ(moved.Id, copied.Id);
  EXPECT_TRUE(moved.Result.AsBoolean());
  ASSERT_EQ(moved.Outs.size(), 2u);
  EXPECT_TRUE(moved.Outs[0].IsEmpty());
  EXPECT_EQ(moved.Outs[1].ElementCount(), 3);
  EXPECT_EQ(moved.Outs[1][0].AsString(), "FG-1040");
  EXPECT_TRUE(moved.Outs[1][2].IsNull());

  struct Case {
    const char* Name;
    Variant Message;
    const char* Part;
  };
  const Case cases[] = {
      {"not an array", Variant(1), "not a message"},
      {"a call", ToVariant(CallMessage{1, "X", DISPATCH_METHOD, {}, {}}), "Unexpected message of kind 2"},
      {"missing fields", VarArrayOf({Variant(3), Variant(1), Variant()}), "Malformed message of kind 3"},
      {"outs not a list", VarArrayOf({Variant(3), Variant(1), Variant(), Variant(5)}),
       "written-back arguments is not a list"},
      {"id as text", VarArrayOf({Variant(3), Variant("1"), Variant(), VarArrayOf({})}), "request number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The message is const here, so the copying parse runs; the temporary on the next line selects
    // the moving one. Both must give the same refusal.
    ExpectWireError([&] { ParseReply(c.Message); }, c.Part);
    ExpectWireError([&] { ParseReply(Variant(c.Message)); }, c.Part);
  }
}

// ---------------------------------------------------------------------------
// The session dispatcher with a fake remote data module.

class TFakeModule : public TAutoObject {
 public:
  TFakeModule() {
    Publish({AutoMethod("Echo", &TFakeModule::Echo), AutoMethod("Next", &TFakeModule::Next),
             AutoMethod("Fail", &TFakeModule::Fail), AutoMethod("Self", &TFakeModule::SelfRef)});
  }
  Variant Echo(const Variant& v) { return v; }
  // Adds one to counter (by reference) and returns its old value.
  Integer Next(Variant& counter) {
    const Integer old = counter.AsInteger();
    counter = old + 1;
    return old;
  }
  void Fail(const AnsiString& text) { throw EDatabaseError(text); }
  // Gives back the module itself. An object reference cannot be encoded, so a call to it tests a
  // result that fails only when it is sent.
  OleObject SelfRef() { return Self(); }
};

// The session calls this with the requested server name; null means the name is not served.
IDispatchPtr MakeModule(const AnsiString& name) {
  if (name == "Fake.Module") return std::make_shared<TFakeModule>();
  return nullptr;
}

TEST(WireSessionTest, OpensCallsAndWritesBack) {
  WireSession session(MakeModule);
  // Calls before the session is open fail with an error, not a crash.
  auto r = session.Handle(ToVariant(CallMessage{1, "Echo", DISPATCH_METHOD, {Variant(1)}, {false}}));
  // Errors of a request come back as messages, so the session stays usable: this one goes on to a
  // failed open and then a good one.
  ASSERT_TRUE(r);
  EXPECT_EQ(KindOf(*r), MessageKind::Error);
  EXPECT_EQ(ParseError(*r).Message, "No session is open");

  r = session.Handle(ToVariant(OpenMessage{2, "No.Such", false, {}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(ParseError(*r).Message, "The application server does not serve 'No.Such'");

  r = session.Handle(ToVariant(OpenMessage{3, "Fake.Module", false, {}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(KindOf(*r), MessageKind::Reply);
  EXPECT_EQ(IdOf(*r), 3);

  // The fifth field marks the argument as by reference, so 41 comes back as the result and 42 in
  // Outs. The lower-case name shows that the lookup ignores case.
  r = session.Handle(ToVariant(CallMessage{4, "next", DISPATCH_METHOD, {Variant(41)}, {true}}));
  ASSERT_TRUE(r);
  const ReplyMessage reply = ParseReply(*r);
  EXPECT_EQ(reply.Id, 4);
  EXPECT_EQ(reply.Result.AsInteger(), 41);
  ASSERT_EQ(reply.Outs.size(), 1u);
  EXPECT_EQ(reply.Outs[0].AsInteger(), 42);

  // By value: nothing is written back.
  r = session.Handle(ToVariant(CallMessage{5, "Next", DISPATCH_METHOD, {Variant(1)}, {false}}));
  // Outs still has one entry for the argument, but an empty one, which tells the client to leave
  // its value alone.
  EXPECT_TRUE(ParseReply(*r).Outs[0].IsEmpty());

  r = session.Handle(ToVariant(CallMessage{6, "Fail", DISPATCH_METHOD, {Variant("Key violation")}, {false}}));
  const ErrorMessage error = ParseError(*r);
  // An error carries the number of the request it answers, just as a reply does.
  EXPECT_EQ(error.Id, 6);
  EXPECT_NE(error.Message.find("Key violation"), std::string::npos) << error.Message;

  r = session.Handle(ToVariant(CallMessage{7, "Missing", DISPATCH_METHOD, {}, {}}));
  EXPECT_NE(ParseError(*r).Message.find("Missing"), std::string::npos);

  // A close request gets no answer; the empty result tells the serving loop to stop.
  EXPECT_FALSE(session.Handle(ToVariant(CloseMessage{8})));
  EXPECT_TRUE(session.Closed());
  // Closing also lets go of the module, not only of the connection.
  EXPECT_EQ(session.Object(), nullptr);

  // A response is not a request: the connection is to be dropped.
  EXPECT_THROW(session.Handle(ToVariant(ReplyMessage{9, Variant(), {}})), ESocketConnectionError);
}

// ---------------------------------------------------------------------------
// Sockets (a connected pair on this machine)

struct SocketPair {
  // Two connected stream sockets, one for each side of a conversation. Each descriptor is handed
  // to a WireSocket, which closes it.
  WireSocket A, B;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    A = WireSocket(fds[0]);
    B = WireSocket(fds[1]);
  }
};

TEST(WireSocketTest, SendsAndReceives) {
  SocketPair pair;
  // Both ends are used from one thread. That works because a frame this small fits in the kernel's
  // socket buffer and Send returns before anyone reads.
  pair.A.Send(SampleMessage(), 1000);
  auto m = pair.B.Receive(1000);
  ASSERT_TRUE(m);
  EXPECT_EQ(ParseCall(*m).Name, "AS_GetRecords");
  pair.A.Close();
  // An end of stream between frames is an orderly close: Receive returns nothing and closes its
  // own side. Only a further Receive on the closed socket raises.
  EXPECT_FALSE(pair.B.Receive(1000));  // closed between frames
  EXPECT_FALSE(pair.B.IsOpen());
  ExpectWireError([&] { pair.B.Receive(1000); }, "closed");
}

TEST(WireSocketTest, PeerClosingInsideAFrameRaisesAtEveryOffset) {
  const std::string frame = EncodeFrame(SampleMessage());
  // Starts at 1, because closing after zero bytes is the orderly case and raises nothing.
  for (std::size_t cut = 1; cut < frame.size(); ++cut) {
    SocketPair pair;
    // Sends raw bytes past the framing code, as Send can only write whole frames.
    ASSERT_EQ(::send(pair.A.Handle(), frame.data(), cut, 0), static_cast<ssize_t>(cut));
    pair.A.Close();
    ExpectWireError([&] { pair.B.Receive(1000); }, "middle of a frame");
    EXPECT_FALSE(pair.B.IsOpen()) << "cut at " << cut;
  }
}

TEST(WireSocketTest, BadFrameClosesTheConnection) {
  SocketPair pair;
  const std::string junk = "HTTP/1.1 200 OK\r\n\r\n";
  ASSERT_EQ(::send(pair.A.Handle(), junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  ExpectWireError([&] { pair.B.Receive(1000); }, "Not a frame");
  // After a bad frame there is no way to find where the next one starts, so the socket has to be
  // closed.
  EXPECT_FALSE(pair.B.IsOpen());

  SocketPair small;
  // The limit belongs to the receiving socket alone. The sender keeps its own and can send the 100
  // characters that the receiver then refuses.
  small.B.SetMaxFrameSize(32);
  small.A.Send(Variant(AnsiString(100, 'y')), 1000);
  ExpectWireError([&] { small.B.Receive(1000); }, "exceeds the limit of 32");
  EXPECT_FALSE(small.B.IsOpen());
}

TEST(WireSocketTest, ReceiveTimesOut) {
  SocketPair pair;
  ExpectWireError([&] { pair.B.Receive(50); }, "time-out");
  // A time-out closes the socket as well, which is what makes the following Send find its peer
  // gone.
  EXPECT_FALSE(pair.B.IsOpen());
  // The writer whose peer is gone gets a clear error, not a signal.
  ExpectWireError([&] { pair.A.Send(SampleMessage(), 1000); }, "lost");
}

TEST(WireSocketTest, ServeConnectionAnswersUntilClose) {
  SocketPair pair;
  WireSession session(MakeModule);
  // The lambda captures by reference and moves pair.B on the server thread, so this thread must
  // leave pair.B alone from here on. The session and the pair have to live until the join.
  std::thread server([&] { ServeConnection(std::move(pair.B), session, 5000); });
  WireSocket& client = pair.A;
  client.Send(ToVariant(OpenMessage{1, "Fake.Module", false, {}}), 1000);
  EXPECT_EQ(KindOf(*client.Receive(5000)), MessageKind::Reply);
  client.Send(ToVariant(CallMessage{2, "Echo", DISPATCH_METHOD, {Variant("hi")}, {false}}), 1000);
  EXPECT_EQ(ParseReply(*client.Receive(5000)).Result.AsString(), "hi");
  // A result that cannot cross the wire comes back as an error.
  client.Send(ToVariant(CallMessage{3, "Self", DISPATCH_METHOD, {}, {}}), 1000);
  // Encoding the reply fails after the call itself has succeeded. The server answers with an error
  // under the same number, so the client is not left waiting, and the connection stays up.
  const auto error = ParseError(*client.Receive(5000));
  EXPECT_EQ(error.Id, 3);
  EXPECT_NE(error.Message.find("Cannot send"), std::string::npos) << error.Message;
  client.Send(ToVariant(CloseMessage{4}), 1000);
  // ServeConnection returns after the close request. The join comes before session is read, so the
  // two threads do not use it at the same time.
  server.join();
  EXPECT_TRUE(session.Closed());
  // The server's end went away with ServeConnection, so the client sees an orderly close and no
  // exception.
  EXPECT_FALSE(client.Receive(1000));
}

}  // namespace
