// Edition 5.0's document form root: the local data dictionary applied level
// by level while the controls are prepared, the program's name from the
// program master, and the start errors of other programs shown by the
// window itself.
#if EDITION == 50

#include "edition5/DD.h"
#include "forms/frmRadical.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

using namespace vcl;

int TfrmRadical::OpenProgram(const AnsiString& ProgramID, const Variant& Condition) {
  Variant result;
  const int code =
      Broker->ExecWork(ProgramID, Condition, VarArrayOf({Integer(0), Integer(0), Variant()}), result);
  const AnsiString text = code < 0 ? StartErrorText(code, 50) : AnsiString();
  if (!text.empty()) {
    AnsiString name;
    GetProgramName(ProgramID, name);
    MessageDlg(VarToStr(MzConverter->ConvertUIValue(Variant(Format(text, {name})))), mtError, {mbOK});
  }
  return code;
}

void TfrmRadical::GetProgramName(const AnsiString& ProgramID, AnsiString& Name) {
  Name = ProgramID;
  if (Broker == nullptr) return;
  Variant rows;
  try {
    Broker->CallCounter("SimpleSql",
                        VarArrayOf({"SELECT MB002 FROM ADMMB WHERE MB001=" + QuotedStr(ProgramID), "MB002",
                                    Broker->DataBase, "N"}),
                        rows);
  } catch (const Exception&) {
    return;
  }
  if (!VarIsArray(rows) || rows.ElementCount() == 0) return;
  const Variant row = rows.GetElement({rows.LowBound(1)});
  const AnsiString found =
      VarIsArray(row) && row.ElementCount() > 0 ? VarToStr(row.GetElement({row.LowBound(1)})) : VarToStr(row);
  if (!Trim(found).empty()) Name = found;
}

void TfrmRadical::ApplyLevelDictionary() { ApplyDDObjects(LangType, "Radical", this); }

void TfrmRadical::InitControls() {
  ApplyLevelDictionary();
  AnsiString id;
  GetProgramID(id);
  id = UpperCase(id);
  ApplyDDObjects(LangType, id, this);
  if (DDField != nullptr) delete DDField;
  DDField = CreateDDField(LangType, id, this, DataModule);
}

}  // namespace dizo

#endif
