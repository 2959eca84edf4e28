#include "tools/dictionary/DictionaryWriter.h"

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

namespace demodict {

using namespace vcl;

namespace {

constexpr Integer kColumnSize = 255;

std::vector<AnsiString> Numbered(const char* prefix, int from, int to) {
  std::vector<AnsiString> names;
  for (int i = from; i <= to; ++i)
    names.push_back(prefix + AnsiString(i < 10 ? "00" : "0") + std::to_string(i));
  return names;
}

// One text in the three languages, as UTF-8: simplified, traditional, English.
struct TText {
  const char8_t* Chs;
  const char8_t* Cht;
  const char* Eng;
};

AnsiString In(const TText& t, const AnsiString& langType) {
  if (langType == "ENG") return t.Eng;
  const bool big5 = langType == "CHT";
  return Utf8ToAnsi(reinterpret_cast<const char*>(big5 ? t.Cht : t.Chs), big5 ? 950 : 936);
}

// The program whose windows the demo dictionary reaches.
constexpr const char* kProgram = "DIZO27";

}  // namespace

const std::vector<AnsiString>& FieldColumns() {
  static const std::vector<AnsiString> columns = Numbered("MN", 1, 9);
  return columns;
}
const std::vector<AnsiString>& PickListColumns() {
  static const std::vector<AnsiString> columns = Numbered("MP", 1, 6);
  return columns;
}
const std::vector<AnsiString>& ObjectColumns() {
  static const std::vector<AnsiString> columns = Numbered("MO", 1, 6);
  return columns;
}

void WriteDictionaryFile(const AnsiString& fileName, const std::vector<AnsiString>& columns,
                         const std::vector<TRow>& rows) {
  TClientDataSet ds(nullptr);
  for (const AnsiString& name : columns) ds.FieldDefs().Add(name, ftString, kColumnSize);
  ds.CreateDataSet();
  for (const TRow& row : rows) {
    if (row.size() > columns.size()) throw EDatabaseError("Dictionary row with more values than columns");
    ds.Append();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i]) ds.Fields()[int(i)]->SetAsString(*row[i]);
    ds.Post();
  }
  ds.SaveToFile(fileName);
}

void WriteDictionary(const AnsiString& folder, const AnsiString& langType, const TDictionary& d) {
  const AnsiString base = IncludeTrailingPathDelimiter(folder);
  WriteDictionaryFile(base + "DDFD" + langType + ".cds", FieldColumns(), d.Fields);
  WriteDictionaryFile(base + "DDFM" + langType + ".cds", PickListColumns(), d.PickLists);
  WriteDictionaryFile(base + "DDOBJ" + langType + ".cds", ObjectColumns(), d.Objects);
}

TDictionary DemoDictionary(const AnsiString& langType) {
  auto text = [&](const TText& t) -> std::optional<AnsiString> { return In(t, langType); };
  const std::nullopt_t null = std::nullopt;
  TDictionary d;
  // Field settings: MN001 link key, MN002 program, MN003 dataset, MN004
  // field, MN005 type word, MN006 label, MN007 width, MN008 position, MN009 hint.
  d.Fields = {
      {"TA005", kProgram, "cdsMain", "TA005", "", text(TText{u8"变更理由", u8"變更理由", "Change Reason"}),
       "30", null, text(TText{u8"输入变更的原因", u8"輸入變更的原因", "Why the bill of materials changes"})},
      // Hidden in the grids (width "0"); its label stays for the head page.
      {"TA012", kProgram, "cdsMain", "TA012", "", text(TText{u8"传送次数", u8"傳送次數", "Transfers"}), "0", null,
       null},
      {"TA006", kProgram, "cdsMain", "TA006", "", text(TText{u8"备注", u8"備註", "Remark"}), null, "4", null},
      {"TB004C3", kProgram, "cdsBody1", "TB004C3", "", text(TText{u8"品号属性", u8"品號屬性", "Item Type"}),
       "12", null, null},
  };
  // Pick-list entries of the item type: MP001-MP003 the field row's keys,
  // MP004 order, MP005 stored value, MP006 display text.
  const struct {
    const char* Value;
    TText Text;
  } itemTypes[] = {
      {"P", {u8"采购件", u8"採購件", "Purchased"}},
      {"M", {u8"自制件", u8"自製件", "Manufactured"}},
      {"S", {u8"托外加工件", u8"託外加工件", "Subcontracted"}},
      {"Y", {u8"虚设件", u8"虛設件", "Phantom"}},
      {"F", {u8"特征件", u8"特徵件", "Feature"}},
      {"O", {u8"选配件", u8"選配件", "Option"}},
  };
  int order = 1;
  for (const auto& entry : itemTypes)
    d.PickLists.push_back(
        {"TB004C3", kProgram, "TB004C3", std::to_string(order++), entry.Value, text(entry.Text)});
  // Component properties: MO002 level or program, MO003 component, MO004
  // remark, MO005 property path, MO006 value.
  d.Objects = {
      {"1", "Radical", "btnQuery", "", "Hint", text(TText{u8"查询单据", u8"查詢單據", "Find documents"})},
      {"2", "Double", "pgHead", "", "Font.Charset",
       langType == "CHT" ? "CHINESEBIG5_CHARSET" : (langType == "ENG" ? "ANSI_CHARSET" : "GB2312_CHARSET")},
      {"3", kProgram, "edTA005", "", "Hint",
       text(TText{u8"变更的原因", u8"變更的原因", "Reason for the change"})},
      {"4", kProgram, "btnQuenda", "", "Caption", text(TText{u8"签核", u8"簽核", "Sign-off"})},
  };
  return d;
}

void WriteDemoDictionaries(const AnsiString& folder) {
  for (const char* langType : {"CHS", "CHT", "ENG"})
    WriteDictionary(folder, langType, DemoDictionary(langType));
}

}  // namespace demodict
