/*
 * Builds the demo database: the schema, then master data, items, bills of materials and change
 * orders, all written in one transaction. Later parts lean on earlier ones: bills pick from the
 * item list by index, and change orders pick from the bill lines remembered while the bills were
 * written. Quantities and components come from a generator with a fixed start, so the sequence of
 * its calls is part of the data. The other seeding functions run last, on top of these rows,
 * before the commit.
 */
#include "standins/appserver/DemoData.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoBillChanges.h"
#include "standins/appserver/DemoFeatureItems.h"
#include "standins/appserver/DemoCustomisation.h"
#include "standins/appserver/DemoDocuments.h"
#include "standins/appserver/DemoWorkflow.h"
#include "standins/appserver/MessageCatalog.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/UserSettings.h"

namespace appserver {

namespace {

using Fields = std::vector<std::pair<const char*, Variant>>;

// Inserts rows with the system columns stamped; statements are cached per
// table and column list.
class Inserter {
 public:
  // Holds a reference only; the database has to outlive the inserter and its cached statements.
  explicit Inserter(Database& db) : db_(db) {}

  // Table and column names go into the SQL text as they are and must come from the code; the
  // values are bound as parameters.
  void Insert(const char* table, const Fields& fields, const char* creator = "admin",
              const char* group = "G01") {
    // The key is the table followed by its columns, such as "CMSMU,MU001,MU002". The same columns
    // in another order make another key and another statement, which keeps the binding by position
    // right.
    std::string key = table;
    for (const auto& f : fields) key += std::string(",") + f.first;
    // A key seen for the first time gets an empty pointer here, which the next test takes as the
    // sign to build the statement.
    auto& st = cache_[key];
    if (!st) {
      std::string sql = std::string("INSERT INTO ") + table +
                        " (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG";
      std::string values = "?, ?, ?, ?, ?, ?, ?";
      for (const auto& f : fields) {
        sql += std::string(", ") + f.first;
        values += ", ?";
      }
      st = std::make_unique<Statement>(db_, sql + ") VALUES (" + values + ")");
    }
    // A cached statement has already run for an earlier row and is reset before it takes new
    // values.
    st->Reset();
    int i = 1;
    // The seven system values follow the column order of the INSERT text above, and the caller's
    // fields come after them. A system column added there needs its placeholder and its Bind at
    // the same position here.
    st->Bind(i++, kDemoCompany);
    st->Bind(i++, creator);
    st->Bind(i++, group);
    st->Bind(i++, "20240102 09:00:00");
    st->Bind(i++, "");
    st->Bind(i++, "");
    st->Bind(i++, 1.0);
    for (const auto& f : fields) st->Bind(i++, f.second);
    st->Execute();
  }

 private:
  Database& db_;
  std::map<std::string, std::unique_ptr<Statement>> cache_;
};

// A small deterministic generator, so that the demo data is the same on every run.
class Random {
 public:
  // Gives a number from 0 to n - 1; n must be positive, as zero would divide by zero. Each call
  // moves the state on, so one extra or missing call changes all the numbers drawn after it.
  int Next(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The multiplication wraps around, which is well defined for unsigned numbers. The upper 31
    // bits are used because the low bits of such a generator repeat after short periods.
    return static_cast<int>((state_ >> 33) % static_cast<unsigned long long>(n));
  }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Next(N)];
  }

 private:
  // The fixed start value makes the sequence, and with it the demo data, repeatable.
  unsigned long long state_ = 20240101;
};

// Pads with zeros to at least width digits: Seq(7, 4) is "0007", while a longer number keeps all
// its digits. The buffer holds 15 characters; the widest call here asks for 11.
std::string Seq(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// One item as the later steps need it. An empty smallUnit means it has none, and attr "C" marks
// the configured items, which get other values in their bills and order lines.
struct Item {
  std::string no, name, spec, unit, smallUnit, attr;
};

}  // namespace

// Expects the tables to exist and to be empty. The commit is the last statement, so an exception
// on the way leaves this function before anything has been committed.
void SeedDemo(Database& db, HashStrength strength, bool FeatureItems) {
  Transaction tx(db);
  Inserter in(db);
  Random rnd;

  in.Insert("MZTMB", {{"MB001", kDemoCompany},
                      {"MB002", "示范精工股份有限公司"},
                      {"MB003", kDemoDatabase},
                      {"MB008", ""},
                      {"MB009", ""},
                      {"MB010", "示范站点"},
                      {"MB011", ""}});

  // Users, groups and rights. Rights texts: P0, P1, P2 (record-level rights),
  // P3 the command positions (2 edit, 3 delete, 4 confirm, 5 unconfirm,
  // 6 print, 7/8 field groups, 9 add, 10 sign-off, 12 invalidate), P4 and P5
  // positions 2-7 the commands on records of the user's groups and of other
  // groups. The control-enable list switches named controls of the window.
  struct User {
    const char *id, *name, *group, *password, *rights, *controls;
  };
  // Positions count from 1. For wangxm P3 allows edit, delete, print and add but not confirm; P4
  // then grants edit and delete on the group's records, and P5 grants nothing on those of other
  // groups. For lixh P3 allows print, while the control list switches btnPrint off, so the two
  // settings can be seen working against each other.
  const User users[] = {{"admin", "系统管理员", "G01", "admin", "X,Y,N,YYYYYYYYYYYY", ""},
                        {"wangxm", "王小明", "G02", "1234", "X,N,Y,YYYNNYRNYNNN,-YYNNNN,-NNNNNN", ""},
                        {"lixh", "李晓红", "G03", "1234", "X,N,Y,YNNNNYNNNNNN", "btnPrint=N"}};
  in.Insert("ADMMH", {{"MH001", "G01"}, {"MH002", "管理组"}});
  in.Insert("ADMMH", {{"MH001", "G02"}, {"MH002", "生产管理组"}});
  in.Insert("ADMMH", {{"MH001", "G03"}, {"MH002", "工程技术组"}});
  // Each user needs a row in all four tables. The password is stored as a hash of the strength the
  // caller chose, not as the text above.
  for (const auto& u : users) {
    in.Insert("ADMMA", {{"MA001", u.id},
                        {"MA002", u.name},
                        {"MA003", u.group},
                        {"MA004", HashPassword(u.password, strength)},
                        {"MA005", "Y"}});
    in.Insert("ADMMU", {{"MU001", u.id}, {"MU002", kDemoCompany}});
    in.Insert("MZTMA", {{"MA001", u.id}, {"MA002", u.name}});
    in.Insert("ADMMG", {{"MG001", u.id}, {"MG002", kProgramId}, {"MG003", u.rights}, {"MG004", u.controls}});
  }

  // Program master.
  in.Insert("ADMMB", {{"MB001", kProgramId},
                      {"MB002", "工程变更单录入作业"},
                      {"MB003", "DIZO27R"},
                      {"MB004", ""},
                      {"MB005", ""},
                      // The workflow's database, site and address.
                      {"MB006", "QUENDA"},
                      {"MB007", "示范签核站"},
                      {"MB008", "127.0.0.1"},
                      {"MB009", "Y"},
                      {"MB010", "W"},
                      {"MB011", "BOM"},
                      {"MB012", "DIZO27R"},
                      {"MB013", "1"},
                      {"MB014", "Engineering Change Order Entry"}});
  in.Insert("ADMMB", {{"MB001", "DIZO27R"}, {"MB002", "工程变更单打印"}, {"MB009", "N"}, {"MB010", ""}});
  in.Insert("ADMMB", {{"MB001", "BOMI02"}, {"MB002", "物料清单维护作业"}, {"MB009", "Y"}, {"MB010", "E"}});

  // Sign-off settings of the urgent change order (MQ003 confirming goes
  // through sign-off, MQ005 the workflow's form) and the fields it shows.
  in.Insert("ADMMQ", {{"MQ001", kProgramId},
                      {"MQ002", "EC03"},
                      {"MQ003", "Y"},
                      {"MQ004", "Y"},
                      {"MQ005", kDemoSignOffForm},
                      {"MQ006", "N"},
                      {"MQ007", "N"},
                      {"MQ008", "N"}});
  const char* flowFields[][3] = {
      {"TA005", "BOMTA", "变更原因"}, {"TA009", "BOMTA", "单据日期"}, {"TB104", "BOMTB", "主件品号"}};
  // Numbers the fields 1 to 3 in the order of the array.
  int order = 1;
  for (auto& f : flowFields)
    in.Insert("ADMMF", {{"MF001", kProgramId},
                        {"MF002", "EC03"},
                        {"MF003", f[0]},
                        {"MF004", f[1]},
                        {"MF005", f[2]},
                        {"MF006", order++}});

  // Data dictionary labels of some user-defined columns, numeric formats.
  in.Insert("ADMMD", {{"MD001", "BOMTA"}, {"MD002", "UDF01"}, {"MD003", "客户订单"}, {"MD004", "Order"}});
  in.Insert("ADMMD", {{"MD001", "BOMTB"}, {"MD002", "UDF01"}, {"MD003", "图纸版本"}, {"MD004", "Drawing"}});
  in.Insert("NUMFD", {{"FD001", "BOMTC"}, {"FD002", "TC008"}, {"FD003", 16}, {"FD004", 4}});
  in.Insert("NUMFD", {{"FD001", "BOMTC"}, {"FD002", "TC009"}, {"FD003", 16}, {"FD004", 4}});
  in.Insert("NUMFD", {{"FD001", "BOMTC"}, {"FD002", "TC032"}, {"FD003", 16}, {"FD004", 4}});
  in.Insert("NUMFD", {{"FD001", "BOMTB"}, {"FD002", "TB008"}, {"FD003", 16}, {"FD004", 2}});
  in.Insert("CMSMF",
            {{"MF001", "RMB"}, {"MF002", "人民币"}, {"MF003", 2}, {"MF004", 4}, {"MF005", 2}, {"MF006", 2}});
  in.Insert("CMSMF",
            {{"MF001", "USD"}, {"MF002", "美元"}, {"MF003", 2}, {"MF004", 4}, {"MF005", 2}, {"MF006", 2}});
  in.Insert("WARRANT", {{"NT001", "DIZO27R"}, {"NT002", "标准格式"}});
  in.Insert("WARRANT", {{"NT001", "DIZO27R"}, {"NT002", "简要格式"}});
  // These rules do not outlast the seeding: SeedDemoCustomisation finds this row by its program
  // and overwrites NH002 and NH003 before the commit.
  in.Insert("ADMNH", {{"NH001", kProgramId},
                      {"NH002", "body"},
                      {"NH003",
                       "<colormanager><body><component name=\"TB013\" enable=\"Y\">"
                       "<condition value=\"N\" colorx=\"255\" bkcolor=\"16777215\" msg=\"未核准\"/>"
                       "</component></body></colormanager>"}});

  // System parameters.
  const char* params[][3] = {{"SYS001", "日期格式", "1"},   {"SYS002", "日期分隔符", "/"},
                             {"SYS003", "本币", "RMB"},     {"sys011", "当前会计期间", "202401"},
                             {"sys068", "数量小数位", "3"}, {"SYS024", "成本权限", "1"},
                             {"SYS025", "审核日期", "1"},   {"SYS042", "传送次数", "Y"},
                             {"SYS045", "多语言", "N"},     {"SYS053", "条码输入", "1"},
                             {"SYS060", "签核队列", "Y"},   {"SYS078", "工单单别", "Y"},
                             {"SYS079", "工艺", "Y"},       {"SYS151", "查询笔数", "200"},
                             {"SYS174", "新签核", "N"},     {"VAD002", "示范", "示范"}};
  for (auto& p : params) in.Insert("ADMSP", {{"SP001", p[0]}, {"SP002", p[1]}, {"SP003", p[2]}});

  // Messages.
  for (const auto& m : MessageCatalog())
    in.Insert("ADMMSG",
              {{"MS001", std::string(1, m.kind)}, {"MS002", m.number}, {"MS003", m.text}, {"MS004", ""}});

  // Units, processes, document types.
  const char* units[][2] = {{"PCS", "个"}, {"SET", "套"},  {"KG", "公斤"}, {"G", "克"},
                            {"M", "米"},   {"CM", "厘米"}, {"BOX", "箱"},  {"ROLL", "卷"}};
  for (auto& u : units) in.Insert("CMSMU", {{"MU001", u[0]}, {"MU002", u[1]}});
  const char* processes[][2] = {{"0010", "下料"}, {"0020", "冲压"}, {"0030", "焊接"}, {"0040", "喷涂"},
                                {"0050", "插件"}, {"0060", "组装"}, {"0070", "测试"}, {"0080", "包装"}};
  for (auto& p : processes) in.Insert("CMSMW", {{"MW001", p[0]}, {"MW002", p[1]}, {"MW003", ""}});
  struct DocType {
    const char *id, *name, *category, *numbering;
    int digits;
    const char *confirm, *print;
  };
  // The digits agree with the numbers the demo orders get further down: three after the full date
  // for EC01, five after year and month for EC03, and none for EC02, whose numbers are made up
  // freely. EC03 is also the one type with "Y" in MQ012 and MQ013.
  const DocType types[] = {{"EC01", "一般变更单", "41", "1", 3, "N", "N"},
                           {"EC02", "手工变更单", "41", "4", 0, "N", "N"},
                           {"EC03", "紧急变更单", "41", "2", 5, "Y", "Y"},
                           {"WO01", "厂内工单", "51", "2", 5, "N", "N"},
                           {"WO02", "托外工单", "51", "2", 5, "N", "N"}};
  for (const auto& t : types)
    in.Insert("CMSMQ", {{"MQ001", t.id},
                        {"MQ002", t.name},
                        {"MQ003", t.category},
                        {"MQ004", t.numbering},
                        {"MQ005", t.digits},
                        {"MQ006", ""},
                        {"MQ007", "N"},
                        {"MQ008", "N"},
                        {"MQ009", "N"},
                        {"MQ010", "N"},
                        {"MQ011", "N"},
                        {"MQ012", t.confirm},
                        {"MQ013", t.print}});

  // Items: finished (made, some configured), semi-finished, purchased,
  // outsourced and phantom.
  const char* products[] = {"电动机", "控制器",   "散热风扇", "水泵",
                            "变频器", "电源模块", "传感器",   "显示面板"};
  // Eight products times five series give the 40 finished items, each pair once.
  const char* series[] = {"标准型", "经济型", "加强型", "静音型", "工业型"};
  const char* semis[] = {"电路板组件", "机壳组件", "转子组件", "定子组件", "线束组件"};
  const char* parts[] = {"螺丝", "垫片", "电阻",   "电容",   "外壳",   "铜线",   "轴承", "齿轮",
                         "弹簧", "标签", "包装箱", "二极管", "继电器", "保险丝", "端子"};
  const char* specs[] = {"M3x8",        "M4x10",  "10K 1/4W", "100uF 25V", "ABS 黑色",
                         "0.5mm",       "6201ZZ", "Z20 m1",   "SUS304",    "50x30mm",
                         "400x300x200", "1N4007", "12V 10A",  "5A 250V",   "2.54mm"};
  // The order of the groups is relied on below: 0 to 39 are finished, 40 to 79 semi-finished, 80
  // to 259 purchased, 260 to 284 outsourced and 285 to 299 phantom items. Inserting a group or
  // changing a count shifts the indexes used for the bills and the change orders.
  std::vector<Item> items;
  auto add = [&](const std::string& prefix, int n, const std::string& name, const std::string& spec,
                 const char* unit, const char* small, const char* attr) {
    items.push_back({prefix + Seq(n, 4), name, spec, unit, small, attr});
  };
  // Every tenth item is a configured one sold as a set: FG-1010, FG-1020, FG-1030 and FG-1040.
  for (int i = 0; i < 40; ++i)
    add("FG-", 1001 + i, std::string(products[i % 8]) + series[i / 8], "型号" + Seq(100 + i, 3),
        i % 10 == 9 ? "SET" : "PCS", "", i % 10 == 9 ? "C" : "M");
  for (int i = 0; i < 40; ++i)
    add("SF-", 2001 + i, std::string(semis[i % 5]) + Seq(i / 5 + 1, 2), "半成品" + Seq(i + 1, 3), "PCS", "",
        "M");
  // Name and specification share the index i % 15, so parts and specs must stay the same length
  // and in the same order. Index 5 is the wire, kept in KG with G as its small unit, and index 10
  // the carton, kept in BOX with PCS. Each part comes in twelve numbered variants.
  for (int i = 0; i < 180; ++i)
    add("PU-", 3001 + i, std::string(parts[i % 15]) + Seq(i / 15 + 1, 2), specs[i % 15],
        i % 15 == 5 ? "KG" : (i % 15 == 10 ? "BOX" : "PCS"), i % 15 == 5 ? "G" : (i % 15 == 10 ? "PCS" : ""),
        "P");
  for (int i = 0; i < 25; ++i)
    add("OS-", 4001 + i, std::string("托外加工件") + Seq(i + 1, 2), i % 2 ? "电镀" : "热处理", "PCS", "",
        "S");
  for (int i = 0; i < 15; ++i)
    add("PH-", 5001 + i, std::string("虚设件") + Seq(i + 1, 2), "组合", "SET", "", "Y");
  // The position n makes MB111 unique: "69" and eleven digits, so the first item gets
  // 6900010000001. MB006 takes the first two letters of the item number, such as "FG".
  for (size_t n = 0; n < items.size(); ++n) {
    const Item& it = items[n];
    Fields f = {{"MB001", it.no},
                {"MB002", it.name},
                {"MB003", it.spec},
                {"MB004", it.unit},
                {"MB025", it.attr},
                {"MB090", it.smallUnit},
                {"MB110", it.attr == "C" ? "1" : "0"},
                {"MB111", "69" + Seq(static_cast<int>(n) + 10000001, 11)},
                {"MB005", "1"},
                {"MB006", it.no.substr(0, 2)}};
    in.Insert("INVMB", f);
  }

  // Bills of materials: the 40 finished and 20 of the semi-finished items.
  struct BomLine {
    std::string seq, component;
  };
  // Remembers the lines written for each head item, so that the change orders can name sequences
  // and components that exist in the bill.
  std::map<std::string, std::vector<BomLine>> boms;
  // The components a head may have. It is never its own component, a finished item gets no other
  // finished item, and a semi-finished one gets neither finished nor semi-finished items. So no
  // bill written here can contain itself, at any depth.
  auto componentsFor = [&](const Item& head) {
    // The pointers lead into items, which must not grow any more once the pools are built.
    std::vector<const Item*> pool;
    for (const auto& it : items) {
      if (it.no == head.no) continue;
      char k = it.no[0];
      if (head.no[0] == 'F' ? (k == 'S' || k == 'P' || k == 'O' || k == 'H') : (k == 'P' || k == 'O'))
        pool.push_back(&it);
    }
    return pool;
  };
  // Takes the 40 finished items and then the first 20 semi-finished ones, SF-2001 to SF-2020; the
  // other 20 stay without a bill.
  for (int h = 0; h < 60; ++h) {
    const Item& head = h < 40 ? items[h] : items[40 + (h - 40)];
    bool configured = head.attr == "C";
    // A version from 1 to 7. SeedDemoBillChanges reads it for the before-version of an order's
    // body line.
    int version = 1 + rnd.Next(7);
    in.Insert("BOMMC", {{"MC001", head.no},
                        {"MC002", head.unit},
                        {"MC003", head.smallUnit},
                        {"MC004", h % 4 == 0 ? 100.0 : 1.0},
                        {"MC005", ""},
                        {"MC006", ""},
                        {"MC007", ""},
                        {"MC008", version},
                        {"MC009", "WO01"},
                        {"MC010", configured ? "1" : "4"},
                        {"MC011", "N"},
                        {"MC012", "Y"}});
    auto pool = componentsFor(head);
    // Between 4 and 15 lines, far fewer than the items in a pool, so the search for an unused
    // component below always ends.
    int lines = 4 + rnd.Next(12);
    std::vector<bool> used(pool.size());
    for (int l = 0; l < lines; ++l) {
      size_t pick;
      // Draws again until it meets a component this bill does not have yet. Repeated draws move
      // the generator on as well.
      do pick = rnd.Next(static_cast<int>(pool.size()));
      while (used[pick] || (configured && pool[pick]->attr == "C"));
      used[pick] = true;
      const Item& c = *pool[pick];
      // Sequences go up in tens, 0010, 0020 and so on, up to 0150 for the longest bill.
      std::string seq = Seq((l + 1) * 10, 4);
      // The number is drawn for purchased components only, since the test on attr comes first.
      // About one in five of them gets loss steps by quantity. Swapping the two tests would change
      // all the data drawn after this.
      bool lossByQty = c.attr == "P" && rnd.Next(5) == 0;
      // The draws within this list are made from top to bottom, because a braced list is evaluated
      // in order: the quantity from 1 to 8, then the rate from 0 to 0.05, then the process.
      in.Insert("BOMMD", {{"MD001", head.no},
                          {"MD002", seq},
                          {"MD003", c.no},
                          {"MD004", c.unit},
                          {"MD005", c.smallUnit},
                          {"MD006", 1.0 + rnd.Next(8)},
                          {"MD007", 1.0},
                          {"MD008", rnd.Next(6) / 100.0},
                          {"MD009", processes[rnd.Next(8)][0]},
                          {"MD010", "N"},
                          {"MD011", "20230101"},
                          {"MD012", ""},
                          {"MD013", configured && l == 0 ? "Y" : "N"},
                          {"MD014", configured ? (l == 0 ? "Y" : "N") : "Y"},
                          {"MD015", "N"},
                          {"MD016", "1"},
                          {"MD017", "1"},
                          {"MD018", 0.0},
                          {"MDC01", c.no[0] == 'P' && l % 3 == 0 ? "R" + std::to_string(l + 1) : ""},
                          {"MDC02", "0"},
                          {"MD032", "0"},
                          {"MD033", 0.0},
                          {"MD034", lossByQty ? "Y" : "N"}});
      boms[head.no].push_back({seq, c.no});
      if (lossByQty) {
        // Three rows for the same bill line, at the thresholds 0, 100 and 1000 in MQ003.
        // ReadLossLines looks for an order's threshold among them.
        const double steps[][3] = {{0, 0.03, 0}, {100, 0.02, 1}, {1000, 0.01, 5}};
        for (auto& s : steps)
          in.Insert("BOMMQ", {{"MQ001", head.no},
                              {"MQ002", seq},
                              {"MQ003", s[0]},
                              {"MQ004", s[1]},
                              {"MQ005", s[2]},
                              {"MQ006", ""}});
      }
    }
  }

  // Twenty change orders: unconfirmed, confirmed, invalid, under sign-off.
  const char* states[][2] = {{"N", "N"}, {"Y", "N"}, {"V", "N"}, {"N", "S"}};
  const char* reasons[] = {"客户要求变更", "设计改良", "降低成本", "替代料导入", "品质改善"};
  // Counts the body lines of all orders together, so that each one moves on to the next item.
  int head = 0;
  for (int d = 0; d < 20; ++d) {
    const char* type = d % 5 == 4 ? "EC03" : (d % 5 == 3 ? "EC02" : "EC01");
    // Dates run from 20240105 to 20240124, one for each order. SeedDemoBillChanges sorts by this
    // date and so handles the orders in the sequence they are made here.
    std::string date = "202401" + Seq(5 + d, 2);
    // Numbers follow the document type: the first order is EC01 20240105001, the fourth EC02 M0004
    // and the fifth EC03 20240100005.
    std::string no = std::string(type) == "EC02"
                         ? "M" + Seq(d + 1, 4)
                         : (std::string(type) == "EC03" ? "202401" + Seq(d + 1, 5) : date + Seq(1, 3));
    const char* creator = d % 3 == 0 ? "admin" : (d % 3 == 1 ? "wangxm" : "lixh");
    // One of admin's change orders belongs to group G02 (wangxm's).
    const char* group = d == 12 ? "G02" : (d % 3 == 0 ? "G01" : (d % 3 == 1 ? "G02" : "G03"));
    // The four states take turns, which gives five orders of each. The first value goes into TA007
    // and into TB012 of the body lines, the second into TA011. An order under sign-off is
    // therefore still "N" in TA007.
    const auto& state = states[d % 4];
    in.Insert("BOMTA",
              {{"TA001", type},
               {"TA002", no},
               {"TA003", date},
               {"TA004", d % 6 == 0 ? "1" : "0"},
               {"TA005", reasons[d % 5]},
               {"TA006", ""},
               {"TA007", state[0]},
               {"TA008", 0.0},
               {"TA009", date},
               {"TA010", std::string(state[0]) == "Y" ? "admin" : ""},
               {"TA011", state[1]},
               {"TA012", 0.0}},
              creator, group);
    // One to three bodies for each order, 39 in all.
    int bodies = 1 + d % 3;
    for (int b = 0; b < bodies; ++b, ++head) {
      // The 39 bodies take FG-1001 to FG-1039, each a different item. With more bodies the index
      // would go on to the semi-finished items 40 to 59 and then start over, so that it stays
      // among the items that have a bill.
      const Item& item = items[head % 60 < 40 ? head % 60 : 40 + head % 20];
      const auto& bom = boms[item.no];
      std::string line = Seq(b + 1, 4);
      // Versions and before-values are only a start here; SeedDemoBillChanges replaces them with
      // what the bill of the item holds.
      in.Insert("BOMTB",
                {{"TB001", type},
                 {"TB002", no},
                 {"TB003", line},
                 {"TB004", item.no},
                 {"TB104", item.no},
                 {"TB005", item.unit},
                 {"TB006", item.smallUnit},
                 {"TB007", "0002"},
                 {"TB008", 1.0},
                 {"TB009", "WO01"},
                 {"TB010", reasons[(d + b) % 5]},
                 {"TB011", ""},
                 {"TB012", state[0]},
                 {"TB013", "N"},
                 {"TB019", item.attr == "C" ? "1" : "4"},
                 {"TB020", "N"},
                 {"TB105", item.unit},
                 {"TB106", item.smallUnit},
                 {"TB107", "0001"},
                 {"TB108", 1.0},
                 {"TB109", "WO01"},
                 {"TB110", ""},
                 {"TB111", ""},
                 {"TB112", ""},
                 {"TB113", "Y"},
                 {"TB119", item.attr == "C" ? "1" : "4"},
                 {"TB120", "N"}},
                creator, group);
      // At most the first three lines of the bill are put on the order.
      for (size_t c = 0; c < bom.size() && c < 3; ++c) {
        // Only the first line is a change. It alone names a reason in TC018, and its 3.0 in TC008
        // and "Y" in TC033 survive SeedDemoBillChanges, which resets the other two lines to the
        // values of the bill.
        const bool changed = c == 0;
        in.Insert("BOMTC",
                  {{"TC001", type},
                   {"TC002", no},
                   {"TC003", line},
                   {"TC004", bom[c].seq},
                   {"TC005", bom[c].component},
                   {"TC006", "PCS"},
                   {"TC007", ""},
                   {"TC008", changed ? 3.0 : 1.0},
                   {"TC009", 1.0},
                   {"TC010", 0.02},
                   {"TC011", "0060"},
                   {"TC013", "20230101"},
                   {"TC014", ""},
                   {"TC015", "N"},
                   {"TC016", "Y"},
                   {"TC018", changed ? "用量调整" : ""},
                   {"TC019", "1"},
                   {"TC020", 0.0},
                   {"TC032", 0.0},
                   {"TC033", changed ? "Y" : "N"},
                   {"TC034", "0"},
                   {"TCC01", ""},
                   {"TCC02", ""},
                   {"TCC03", "0"},
                   {"TCC04", "0"},
                   {"TC104", bom[c].seq},
                   {"TC105", bom[c].component},
                   {"TC106", "PCS"},
                   {"TC107", ""},
                   {"TC108", 1.0},
                   {"TC109", 1.0},
                   {"TC110", 0.02},
                   {"TC111", "0060"},
                   {"TC113", "20230101"},
                   {"TC114", ""},
                   {"TC115", "N"},
                   {"TC116", "Y"},
                   {"TC119", "1"},
                   {"TC120", 0.0},
                   {"TC132", 0.0},
                   {"TC133", "N"},
                   {"TC134", "0"}},
                  creator, group);
        // The changed line gets two loss lines, 0.02 from threshold 0 and 0.01 from 500. The bills
        // here have steps at 0, 100 and 1000 if they have any, so the first may match a step and
        // become a change to it, while the one at 500 finds none and keeps its empty TL104.
        if (changed)
          for (int q = 0; q < 2; ++q)
            in.Insert("BOMTL",
                      {{"TL001", type},
                       {"TL002", no},
                       {"TL003", line},
                       {"TL004", bom[c].seq},
                       {"TL005", q * 500.0},
                       {"TL006", 0.02 - q * 0.01},
                       {"TL007", q * 2.0},
                       {"TL008", item.no},
                       {"TL009", bom[c].component},
                       {"TL010", ""},
                       {"TL024", "N"},
                       {"TL104", ""}},
                      creator, group);
      }
    }
  }
  if (FeatureItems) SeedDemoFeatureItems(db);
  // Runs after the orders and bills above are written, since it reads both back from the database.
  // SeedDemoCustomisation likewise has to follow the insert of the ADMNH row it replaces.
  SeedDemoBillChanges(db);
  SeedDemoCustomisation(db);
  SeedDemoWorkflow(db);
  SeedDemoUserSettings(db, kDemoCompany);
  SeedDemoDocuments(db);
  tx.Commit();
}

// Creates the demo database and fills it once; a database that already has a company row is
// refused with an exception and gets no demo rows.
void InitDemo(const Storage& storage, HashStrength strength, bool FeatureItems) {
  auto db = storage.Create(kDemoDatabase);
  // The schema comes first because the check that follows already reads MZTMB.
  CreateSchema(*db);
  // MZTMB is the first table SeedDemo fills, and it commits together with everything else, so one
  // row there is enough to tell that the data is in place.
  if (!db->Query("SELECT 1 FROM MZTMB LIMIT 1").empty())
    throw vcl::EDatabaseError("Database " + db->File().string() +
                              " already holds data; not initialised again");
  SeedDemo(*db, strength, FeatureItems);
}

}  // namespace appserver
