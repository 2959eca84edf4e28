// The client dataset's own paths at growing sizes, and the memory it holds
// for the change order's real rows:
// - appending and posting lines in a nested dataset, then editing and
//   posting each of them, then deleting a tenth of them from the middle, at
//   1,000 / 10,000 / 100,000 lines: the time per line may grow by at most
//   1.5x from the smallest to the largest size;
// - fetching heads with 5 lines each in packets of 40 to the end, then
//   scrolling through them, at 1,000 / 10,000 / 100,000 heads (the
//   provider hands out ready packets, so only the dataset's work is timed):
//   the same 1.5x per head;
// - the heads and body lines of the demo change orders (43 and 58 columns,
//   most of them empty), repeated to 10,000 heads and opened from a data
//   packet: the heap growth at most 2.5 times the bytes of their values.
// Sizes are measured in alternating rounds (best of three) with a warm
// allocator; a wrong row count or value fails the run.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/Seconds.h"
#include "platform/automation/Automation.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/RemoteServer.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/Storage.h"

using namespace vcl;

namespace {

bool failed = false;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "correctness check failed: %s\n", what.c_str());
  failed = true;
}

using bench::Seconds;

// ---------------------------------------------------------------------------
// Appending and editing lines under one head

struct Document {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  Document() {
    TFieldDefs& h = head->FieldDefs();
    h.Add("TA001", ftString, 4);
    h.Add("TA002", ftString, 11);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("TB003", ftString, 4);
    b.Add("TB004", ftString, 20);
    b.Add("TB008", ftFloat);
    b.Add("TB010", ftString, 255);
    b.Add("TB012", ftString, 1);
    head->CreateDataSet();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    head->Append();
    head->FieldByName("TA001")->SetAsString("EC01");
    head->FieldByName("TA002")->SetAsString("20240105001");
    head->Post();
  }
};

std::string LineNo(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", i % 10000);
  return buf;
}

struct LineTimes {
  double append = 1e9, edit = 1e9, remove = 1e9;  // seconds per line, best round
};

void RunLines(int lines, LineTimes& best) {
  Document doc;
  TField* no = doc.body->FieldByName("TB003");
  TField* item = doc.body->FieldByName("TB004");
  TField* qty = doc.body->FieldByName("TB008");
  TField* text = doc.body->FieldByName("TB010");
  TField* state = doc.body->FieldByName("TB012");
  double append = Seconds([&] {
    for (int i = 0; i < lines; ++i) {
      doc.body->Append();
      no->SetAsString(LineNo(i));
      item->SetAsString("ITEM-" + std::to_string(i % 977));
      qty->SetAsFloat(1 + i % 7);
      text->SetAsString("design change");
      state->SetAsString("N");
      doc.body->Post();
    }
  });
  Check(doc.body->RecordCount() == lines, "line count after appending " + std::to_string(lines));
  Check(doc.head->ChangeCount() == lines + 1, "change count after appending " + std::to_string(lines));
  doc.body->Last();
  Check(no->AsString() == LineNo(lines - 1), "last line after appending " + std::to_string(lines));
  doc.body->First();
  double edit = Seconds([&] {
    while (!doc.body->Eof()) {
      doc.body->Edit();
      qty->SetAsFloat(qty->AsFloat() * 2);
      doc.body->Post();
      doc.body->Next();
    }
  });
  doc.body->First();
  Check(qty->AsFloat() == 2, "first line after editing " + std::to_string(lines));
  Check(doc.head->ChangeCount() == lines + 1, "change count after editing " + std::to_string(lines));
  const int removed = lines / 10;
  doc.body->SetRecNo(lines / 2);
  double remove = Seconds([&] {
    for (int i = 0; i < removed; ++i) doc.body->Delete();
  });
  Check(doc.body->RecordCount() == lines - removed, "line count after deleting " + std::to_string(lines));
  Check(no->AsString() == LineNo(lines / 2 - 1 + removed), "line after deleting " + std::to_string(lines));
  best.append = std::min(best.append, append / lines);
  best.edit = std::min(best.edit, edit / lines);
  best.remove = std::min(best.remove, remove / removed);
}

void BenchLines() {
  const int sizes[] = {1000, 10000, 100000};
  LineTimes best[3];
  for (int round = 0; round < 3; ++round)
    for (int s = 0; s < 3; ++s) RunLines(sizes[s], best[s]);
  std::printf("lines in a nested client dataset (microseconds per line, best of 3):\n");
  std::printf("%10s %16s %16s %16s\n", "lines", "append+post", "edit+post", "delete");
  for (int s = 0; s < 3; ++s)
    std::printf("%10d %16.3f %16.3f %16.3f\n", sizes[s], best[s].append * 1e6, best[s].edit * 1e6,
                best[s].remove * 1e6);
  double appendGrowth = best[2].append / best[0].append, editGrowth = best[2].edit / best[0].edit;
  double removeGrowth = best[2].remove / best[0].remove;
  std::printf("append+post per line, 100,000 against 1,000 lines: %.2fx (target <= 1.5): %s\n", appendGrowth,
              appendGrowth <= 1.5 ? "met" : "NOT met");
  std::printf("edit+post per line, 100,000 against 1,000 lines: %.2fx (target <= 1.5): %s\n", editGrowth,
              editGrowth <= 1.5 ? "met" : "NOT met");
  std::printf("delete per line, 100,000 against 1,000 lines: %.2fx (target <= 1.5): %s\n", removeGrowth,
              removeGrowth <= 1.5 ? "met" : "NOT met");
}

// ---------------------------------------------------------------------------
// Fetching packets and scrolling

constexpr int kPacket = 40;

// A provider that answers every request with the same packet of 40 heads
// until it has sent its heads.
class PacketServer : public TAutoObject {
 public:
  PacketServer(Variant packet, int heads) : packet_(std::move(packet)), heads_(heads) {
    Publish({AutoMethod("AS_GetRecords", &PacketServer::AS_GetRecords)});
  }
  Variant AS_GetRecords(const AnsiString&, Integer count, Variant& recsOut, Integer, const Variant&, Variant&,
                        Variant&) {
    if (count != kPacket) throw EDatabaseError("packets of 40 expected");
    int n = std::min(kPacket, heads_ - sent_);
    sent_ += n;
    recsOut = n;
    return n == kPacket ? packet_ : empty_;
  }
  void SetEmpty(Variant empty) { empty_ = std::move(empty); }

 private:
  Variant packet_, empty_;
  int heads_, sent_ = 0;
};

Variant HeadPacket(int heads, int lines) {
  auto body = std::make_shared<TRecordLayout>();
  body->Add("TB003", ftString, 4);
  body->Add("TB004", ftString, 20);
  body->Add("TB008", ftFloat, 0);
  body->Finish();
  TRecordLayout head;
  head.Add("TA001", ftString, 4);
  head.Add("TA002", ftString, 11);
  head.Add("Lines", ftDataSet, 0).Nested = body;
  head.Finish();
  TPacketWriter w(pkData);
  w.WriteLayout(head);
  std::size_t top = w.BeginList();
  for (int h = 0; h < heads; ++h) {
    w.WriteBlock(TRowData::Build(head, {Variant("EC01"), Variant("2024" + LineNo(h)), Variant()}).Bytes());
    std::size_t list = w.BeginList();
    for (int l = 0; l < lines; ++l)
      w.WriteBlock(
          TRowData::Build(*body, {Variant(LineNo(l)), Variant("ITEM-" + LineNo(l)), Variant(1.5)}).Bytes());
    w.EndList(list, std::uint32_t(lines));
  }
  w.EndList(top, std::uint32_t(heads));
  return w.Finish();
}

struct FetchTimes {
  double fetch = 1e9, scroll = 1e9;  // seconds per head, best round
};

void RunFetch(int heads, FetchTimes& best) {
  auto server = std::make_shared<PacketServer>(HeadPacket(kPacket, 5), heads);
  server->SetEmpty(HeadPacket(0, 0));
  TComponent owner(nullptr);
  auto* conn = new TLocalConnection(&owner);
  conn->SetServerObject(Variant(IDispatchPtr(server)));
  auto* ds = new TClientDataSet(&owner);
  auto* lines = new TClientDataSet(&owner);
  ds->ProviderName = "pvdMain";
  ds->PacketRecords = kPacket;
  ds->FetchOnDemand = false;
  ds->SetRemoteServer(conn);
  double fetch = Seconds([&] {
    ds->Open();
    lines->SetDataSetField(static_cast<TDataSetField*>(ds->FieldByName("Lines")));
    while (ds->GetNextPacket() > 0) {
    }
  });
  Check(ds->RecordCount() == heads, "heads after fetching " + std::to_string(heads));
  int seen = 0;
  double scroll = Seconds([&] {
    for (ds->First(); !ds->Eof(); ds->Next()) seen += lines->RecordCount();
  });
  Check(seen == 5 * heads, "lines seen scrolling " + std::to_string(heads) + " heads");
  best.fetch = std::min(best.fetch, fetch / heads);
  best.scroll = std::min(best.scroll, scroll / heads);
}

void BenchFetch() {
  const int sizes[] = {1000, 10000, 100000};
  FetchTimes best[3];
  for (int round = 0; round < 3; ++round)
    for (int s = 0; s < 3; ++s) RunFetch(sizes[s], best[s]);
  std::printf("heads with 5 lines fetched in packets of 40 (microseconds per head, best of 3):\n");
  std::printf("%10s %16s %16s\n", "heads", "fetch", "scroll");
  for (int s = 0; s < 3; ++s)
    std::printf("%10d %16.3f %16.3f\n", sizes[s], best[s].fetch * 1e6, best[s].scroll * 1e6);
  double fetchGrowth = best[2].fetch / best[0].fetch, scrollGrowth = best[2].scroll / best[0].scroll;
  std::printf("fetch per head, 100,000 against 1,000 heads: %.2fx (target <= 1.5): %s\n", fetchGrowth,
              fetchGrowth <= 1.5 ? "met" : "NOT met");
  std::printf("scroll per head, 100,000 against 1,000 heads: %.2fx (target <= 1.5): %s\n", scrollGrowth,
              scrollGrowth <= 1.5 ? "met" : "NOT met");
}

// ---------------------------------------------------------------------------
// Memory of the change order's rows

std::size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TFieldType TypeOf(const appserver::ColumnDef& c) {
  switch (c.kind) {
    case 'T':
      return ftString;
    case 'F':
      return ftFloat;
    case 'I':
      return ftInteger;
    default:
      return ftMemo;
  }
}

void AddColumns(TRecordLayout& layout, const appserver::TableDef& table) {
  for (const auto& c : table.columns) layout.Add(c.name, TypeOf(c), c.kind == 'T' ? c.size : 0);
}

// The bytes of a row's values: text bytes, 8 for a number, nothing for a null.
std::size_t RawBytes(const std::vector<Variant>& row) {
  std::size_t n = 0;
  for (const Variant& v : row)
    if (!v.IsNull() && !v.IsEmpty()) n += VarIsStr(v) ? v.AsString().size() : 8;
  return n;
}

std::vector<std::vector<Variant>> ReadAll(appserver::Database& db, const appserver::TableDef& table,
                                          const char* order) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < table.columns.size(); ++i) sql += (i ? ", " : "") + table.columns[i].name;
  return db.Query(sql + " FROM " + table.name + " ORDER BY " + order);
}

void BenchMemory() {
  appserver::Database db(":memory:", true);
  appserver::CreateSchema(db);
  appserver::SeedDemo(db, appserver::HashStrength::Minimal);
  const appserver::TableDef& headTable = *appserver::FindTable("BOMTA");
  const appserver::TableDef& bodyTable = *appserver::FindTable("BOMTB");
  auto heads = ReadAll(db, headTable, "TA001, TA002");
  auto bodies = ReadAll(db, bodyTable, "TB001, TB002, TB003");

  auto bodyLayout = std::make_shared<TRecordLayout>();
  AddColumns(*bodyLayout, bodyTable);
  bodyLayout->Finish();
  TRecordLayout layout;
  AddColumns(layout, headTable);
  layout.Add("Lines", ftDataSet, 0).Nested = bodyLayout;
  layout.Finish();

  // The demo documents repeated to 10,000 heads, each with its own lines.
  const int kHeads = 10000;
  std::size_t raw = 0, lines = 0;
  TPacketWriter w(pkData);
  w.WriteLayout(layout);
  std::size_t top = w.BeginList();
  for (int h = 0; h < kHeads; ++h) {
    std::vector<Variant> head = heads[std::size_t(h) % heads.size()];
    head.push_back(Variant());
    raw += RawBytes(head);
    w.WriteBlock(TRowData::Build(layout, head).Bytes());
    std::size_t list = w.BeginList();
    std::uint32_t n = 0;
    for (const auto& body : bodies)
      if (body[7].AsString() == head[7].AsString() && body[8].AsString() == head[8].AsString()) {
        raw += RawBytes(body);
        w.WriteBlock(TRowData::Build(*bodyLayout, body).Bytes());
        ++n;
      }
    w.EndList(list, n);
    lines += n;
  }
  w.EndList(top, kHeads);
  Variant packet = w.Finish();

  malloc_trim(0);
  std::size_t before = HeapInUse();
  {
    TClientDataSet ds(nullptr);
    ds.SetData(packet);
    malloc_trim(0);
    std::size_t held = HeapInUse() - before;
    Check(ds.RecordCount() == kHeads, "head count of the change orders");
    ds.Last();
    Check(ds.FieldByName("TA001")->AsString() == heads[std::size_t(kHeads - 1) % heads.size()][7].AsString(),
          "last head's document type");
    double ratio = double(held) / double(raw);
    std::printf(
        "change orders: %d heads (43 columns) and %zu lines (58 columns), %.1f MB of values, dataset heap "
        "%.1f MB: %.2fx raw (target <= 2.5): %s\n",
        kHeads, lines, double(raw) / 1e6, double(held) / 1e6, ratio, ratio <= 2.5 ? "met" : "NOT met");
  }
}

}  // namespace

int main() {
  // A warm allocator for every size: freed memory stays in the heap rather
  // than going back to the system, so the larger runs of a later round do
  // not pay for fresh pages that the smaller ones never needed.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  BenchLines();
  BenchFetch();
  BenchMemory();
  if (failed) std::printf("a correctness check failed\n");
  return failed ? 1 : 0;
}
