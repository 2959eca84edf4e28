// Writes the seeds of fuzz/corpus/ that are made by the program itself: data
// packets and deltas of the demo data, Variant streams and wire frames of a
// session (open, login, calls, close).
//   fuzz_seed_writer <corpus folder>
#include <cstdio>

#include "fuzz/DemoServer.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/Fields.h"
#include "platform/db/Wire.h"
#include "platform/rtl/VariantStream.h"
#include "standins/appserver/Providers.h"
#include "standins/appserver/RemoteDataModule.h"

namespace {
// Set once in main before the first Write; the paths of the seeds are built under it.
std::filesystem::path corpus;

// Makes the target's folder when needed and replaces a file of the same name, so a second run
// renews the seeds. Binary mode keeps the bytes exactly as they were serialised.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(corpus / target);
  std::ofstream(corpus / target / name, std::ios::binary) << bytes;
}

// One source for both the plain login seed and the argument of the Connect call, so the two carry
// the same values.
vcl::Variant Login() {
  return vcl::VarArrayOf(
      {"DIZO27", "admin", appserver::kDemoCompany, appserver::kDemoDatabase, "True", "False"});
}
}  // namespace

// The steps build on each other: the packet read from the provider feeds the dataset, the
// dataset's changes give the deltas, and the first delta is used again in the recorded session.
int main(int argc, char** argv) {
  using namespace vcl;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
    return 2;
  }
  corpus = argv[1];
  auto db = fuzz::DemoStorage().Open(appserver::kDemoDatabase);
  db->SetClientScope(appserver::kDemoCompany, "admin");
  appserver::ProviderSession session;
  // The session holds a bare pointer, so db has to stay alive as long as the session is used.
  session.db = db.get();
  session.user = "admin";
  session.company = appserver::kDemoCompany;
  session.database = appserver::kDemoDatabase;
  auto provider = appserver::MakeMainProvider();
  (void)provider->DataRequest(session, VarArrayOf({Variant("1=1"), Variant("")}));
  int recs = 0;
  // Two heads are asked for, one for the edit below and one for the deletion.
  const Variant packet = provider->GetRecords(session, 2, recs, 0);
  Write("data_packet", "main-two-heads", SerializeVariant(packet));
  Write("variant_stream", "main-two-heads", SerializeVariant(packet));

  // A delta: the first head's description changed, a second head deleted.
  TComponent owner(nullptr);
  // The owner declared above frees the dataset when main ends, so there is no delete here.
  auto* head = new TClientDataSet(&owner);
  head->SetData(packet);
  head->Open();
  std::fprintf(stderr, "seed writer: %d heads read\n", head->RecordCount());
  head->Edit();
  head->FieldByName("TA005")->SetValue("changed by the seed writer");
  head->Post();
  // Taken before the deletion, so this delta holds the edit alone; the one taken after it holds
  // both changes.
  const Variant modify = head->Delta();
  Write("provider_apply", "modify-head", SerializeVariant(modify));
  Write("data_packet", "delta-modify-head", SerializeVariant(modify));
  head->Next();
  // With only one head read, Next reaches the end and nothing is deleted; the second pair of seeds
  // then carries just the edit.
  if (!head->Eof()) head->Delete();
  const Variant both = head->Delta();
  Write("provider_apply", "modify-and-delete", SerializeVariant(both));
  Write("data_packet", "delta-modify-and-delete", SerializeVariant(both));

  // Plain values.
  Write("variant_stream", "array", SerializeVariant(VarArrayOf({1, "text", 2.5, true, Variant()})));
  Write("variant_stream", "login", SerializeVariant(Login()));

  // A session: open, login, provider names, a packet, an apply, close.
  using namespace vcl::wire;
  // The frames are appended to one string without separators, in the order a client would send
  // them, with message numbers rising from 1 to 6. The open and the login come first because the
  // calls after them need a session that is logged in.
  std::string frames =
      EncodeFrame(ToVariant(OpenMessage{1, appserver::kRemoteDataModuleProgID, false, fuzz::kDemoTicket}));
  frames += EncodeFrame(ToVariant(CallMessage{2, "Connect", DISPATCH_METHOD, {Login()}, {false}}));
  frames += EncodeFrame(ToVariant(CallMessage{3, "AS_GetProviderNames", DISPATCH_METHOD, {}, {}}));
  // The list of flags runs parallel to the arguments, seven of each here and five of each in the
  // next call; an argument added to one list needs its flag in the other.
  frames += EncodeFrame(ToVariant(
      CallMessage{4,
                  "AS_GetRecords",
                  DISPATCH_METHOD,
                  {Variant("pvdMain"), Variant(1), Variant(0), Variant(0), Variant(""), Variant(), Variant()},
                  {false, false, true, false, false, true, true}}));
  frames += EncodeFrame(ToVariant(CallMessage{5,
                                              "AS_ApplyUpdates",
                                              DISPATCH_METHOD,
                                              {Variant("pvdMain"), modify, Variant(0), Variant(0), Variant()},
                                              {false, false, false, true, true}}));
  frames += EncodeFrame(ToVariant(CloseMessage{6}));
  Write("session_dispatch", "login-read-apply", frames);
  Write("wire_frame", "login-read-apply", frames);
  // Messages a server sends, which the client's run above does not contain. Two frames in one file
  // also make the reader step over a frame boundary.
  Write("wire_frame", "error-reply",
        EncodeFrame(ToVariant(ErrorMessage{7, "Access denied", 5, "appserver"})) +
            EncodeFrame(ToVariant(ReplyMessage{8, Variant(0), {Variant(1)}})));
  return 0;
}
