/*
 * Builds the options dialog in code, loads the user's settings into its check boxes and writes
 * back what differs on OK. Showing runs in a fixed order: LoadSettings fills the boxes, then
 * ShowCurrentValues records their states in snapshot_, the baseline ChangedSettings compares with.
 * Number and money display settings travel together as one XML item, while the other settings are
 * written singly under their own key paths. The example labels are rendered from the same boxes
 * through the format functions. ShowOptionsDialog creates the form, runs it modally, copies the
 * values out and frees it.
 */
#include "dialogs/frmOptions.h"

#include "datamodules/dmBase.h"
#include "forms/frmBase.h"
#include "kernel/knlLog.h"
#include "kernel/knlStrings.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmOptions)
VCL_FORM_DEFINITION(TfrmOptions, Define)
VCL_PUBLISHED(TfrmOptions) {
  Method("FormCreate", &TfrmOptions::FormCreate);
  Method("FormShow", &TfrmOptions::FormShow);
  Method("btnOKClick", &TfrmOptions::btnOKClick);
  Method("lstTypeClick", &TfrmOptions::lstTypeClick);
  Method("NumberBoxClick", &TfrmOptions::NumberBoxClick);
  Method("MoneyBoxClick", &TfrmOptions::MoneyBoxClick);
}

namespace {

// The scope of the settings every program shares.
constexpr const char* kAllPrograms = "********************";
// The daily log of the settings that could not be written.
constexpr const char* kWriteLogName = "OptionsCF";
constexpr const char* kNumberSetting = "NumberFieldsSetting";
// The number every example shows.
constexpr double kExampleNumber = 9999999.9;

// Owner frees the box. Name must be unique within the form, because the snapshot that detects
// changes is keyed by it.
TCheckBox* NewCheckBox(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                       int Left, int Top, int Width, bool Checked) {
  auto* box = new TCheckBox(Owner);
  box->SetName(Name);
  box->SetParent(Parent);
  box->SetCaption(Caption);
  box->SetBounds(Left, Top, Width, 17);
  box->SetChecked(Checked);
  return box;
}

TLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                 int Top, int Width, int Height) {
  auto* label = new TLabel(Owner);
  label->SetName(Name);
  label->SetParent(Parent);
  label->SetCaption(Caption);
  label->SetBounds(Left, Top, Width, Height);
  return label;
}

// A type's panel: its two check boxes and the example in a group box.
TPanel* NewTypePanel(TComponent* Owner, TWinControl* Parent, const char* Name) {
  auto* panel = new TPanel(Owner);
  panel->SetName(Name);
  panel->SetParent(Parent);
  // In the VCL, naming a panel can also make the name its caption, so the caption is cleared after
  // SetName.
  panel->SetCaption("");
  panel->BevelOuter = bvNone;
  panel->SetBounds(140, 8, 250, 124);
  return panel;
}

TGroupBox* NewExampleGroup(TComponent* Owner, TWinControl* Parent, const char* Name) {
  auto* group = new TGroupBox(Owner);
  group->SetName(Name);
  group->SetParent(Parent);
  group->SetCaption("示例");
  group->SetBounds(4, 66, 236, 54);
  return group;
}

}  // namespace

AnsiString BoolToText(bool Value) { return Value ? "True" : "False"; }

// Quantities have three fixed decimals. Both options on give "#,##0.000", which shows the example
// number as 9,999,999.900; both off give "###0.###", which shows 9999999.9.
AnsiString QuantityExampleFormat(bool Thousand, bool AutoZero) {
  return Format("#%s##0.%s", {AnsiString(Thousand ? "," : ""), AnsiString(AutoZero ? "000" : "###")});
}

// The decimals part is one character repeated Decimals times: 2 with AutoZero and Thousand gives
// "#,##0.00", and without AutoZero "#,##0.##". The lower limit of 0 matters because a negative
// count would turn into a huge length.
AnsiString MoneyExampleFormat(bool Thousand, bool AutoZero, int Decimals) {
  return Format("#%s##0.%s",
                {AnsiString(Thousand ? "," : ""), AnsiString(std::max(0, Decimals), AutoZero ? '0' : '#')});
}

AnsiString ExampleText(const AnsiString& Format) { return FormatFloat(Format, kExampleNumber); }

// The four flags share one type, so the compiler cannot notice swapped arguments; for both kinds
// auto-zero comes before thousand. The values are only "True" or "False", so nothing needs XML
// escaping.
AnsiString NumberFieldsSettingXml(bool QuantityAutoZero, bool QuantityThousand, bool MoneyAutoZero,
                                  bool MoneyThousand) {
  AnsiString xml = "<NumberFieldsSetting Enabled=\"True\">";
  const std::pair<const char*, bool> children[] = {{"QuantityFieldAutoZero", QuantityAutoZero},
                                                   {"QuantityFieldThousand", QuantityThousand},
                                                   {"MoneyFieldAutoZero", MoneyAutoZero},
                                                   {"MoneyFieldThousand", MoneyThousand}};
  for (const auto& [name, value] : children)
    xml += AnsiString("  <") + name + ">" + BoolToText(value) + "</" + name + ">";
  return xml + "</NumberFieldsSetting>";
}

TfrmOptions::TfrmOptions(TComponent* AOwner) : TfrmMzDialog(AOwner) {}

void TfrmOptions::Define() {
  SetName("frmOptions");
  SetClientWidth(420);
  SetClientHeight(262);
  OnCreate = TNotifyEvent(this, &TfrmOptions::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmOptions::FormShow);
  // This memo is never seen. It only carries the dialog's title, which FormCreate reads from its
  // first line.
  mmoMsg = new TMemo(this);
  mmoMsg->SetName("mmoMsg");
  mmoMsg->SetParent(this);
  mmoMsg->SetVisible(false);
  mmoMsg->SetBounds(8, 8, 100, 40);
  mmoMsg->Lines()->Add("选项");
  pgMain = new TPageControl(this);
  pgMain->SetName("pgMain");
  pgMain->SetParent(this);
  pgMain->SetBounds(8, 8, 404, 210);

  tsGeneral = new TTabSheet(this);
  tsGeneral->SetName("tsGeneral");
  tsGeneral->SetPageControl(pgMain);
  tsGeneral->SetCaption("常规");
  // The states given here are what the user sees when the server cannot be read, so they have to
  // match the defaults passed in LoadSettings.
  chkKeepOnAdd = NewCheckBox(this, tsGeneral, "chkKeepOnAdd", "保存后继续录入下一笔(&N)", 24, 20, 340, true);
  chkFocusPageOne =
      NewCheckBox(this, tsGeneral, "chkFocusPageOne", "修改时转至第一页(&F)", 24, 48, 340, true);
  chkColorManage = NewCheckBox(this, tsGeneral, "chkColorManage", "启用颜色管理", 24, 76, 200, false);
  lblStart = NewLabel(this, tsGeneral, "lblStart", "(下次开启生效)", 230, 78, 160, 16);
  chkFastInput = NewCheckBox(this, tsGeneral, "chkFastInput", "启用模糊输入", 24, 104, 200, true);
  lbl02 = NewLabel(this, tsGeneral, "lbl02", "(下次开启生效)", 230, 106, 160, 16);

  tsDisplay = new TTabSheet(this);
  tsDisplay->SetName("tsDisplay");
  tsDisplay->SetPageControl(pgMain);
  tsDisplay->SetCaption("显示");
  lstType = new TListBox(this);
  lstType->SetName("lstType");
  lstType->SetParent(tsDisplay);
  lstType->SetBounds(12, 28, 116, 100);
  lstType->Items()->Add("数值");
  lstType->Items()->Add("金额");
  lstType->OnClick = TNotifyEvent(this, &TfrmOptions::lstTypeClick);
  lblType = NewLabel(this, tsDisplay, "lblType", "分类(&C)", 12, 10, 100, 16);
  lblType->FocusControl = lstType;
  lblNumberHint =
      NewLabel(this, tsDisplay, "lblNumberHint",
               "数值格式用于一般数字的表示。\r\n金额格式则提供了单价、金额的专用格式", 12, 140, 380, 34);

  // Both type panels get the same bounds from NewTypePanel, so only one may be visible at a time;
  // lstTypeClick sees to that.
  pnlNumber = NewTypePanel(this, tsDisplay, "pnlNumber");
  chkNumberThousand =
      NewCheckBox(this, pnlNumber, "chkNumberThousand", "使用(,)千位分隔符(&U)", 4, 16, 236, true);
  chkNumberAutoZero =
      NewCheckBox(this, pnlNumber, "chkNumberAutoZero", "小数位自动补零(&Z)", 4, 42, 236, true);
  grpNumberExample = NewExampleGroup(this, pnlNumber, "grpNumberExample");
  lblNumberExample = NewLabel(this, grpNumberExample, "lblNumberExample", "", 16, 24, 200, 16);
  pnlMoney = NewTypePanel(this, tsDisplay, "pnlMoney");
  chkMoneyThousand =
      NewCheckBox(this, pnlMoney, "chkMoneyThousand", "使用千位分隔符(,)(&U)", 4, 16, 236, true);
  chkMoneyAutoZero = NewCheckBox(this, pnlMoney, "chkMoneyAutoZero", "小数位自动补零(&Z)", 4, 42, 236, true);
  grpMoneyExample = NewExampleGroup(this, pnlMoney, "grpMoneyExample");
  lblMoneyExample = NewLabel(this, grpMoneyExample, "lblMoneyExample", "", 16, 24, 200, 16);
  for (TCheckBox* box : {chkNumberThousand, chkNumberAutoZero})
    box->OnClick = TNotifyEvent(this, &TfrmOptions::NumberBoxClick);
  for (TCheckBox* box : {chkMoneyThousand, chkMoneyAutoZero})
    box->OnClick = TNotifyEvent(this, &TfrmOptions::MoneyBoxClick);

  // OK has no ModalResult of its own: btnOKClick sets it and writes the settings. Cancel closes
  // through its ModalResult alone and writes nothing.
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("确定");
  btnOK->Default = true;
  btnOK->SetBounds(244, 228, 80, 26);
  btnOK->OnClick = TNotifyEvent(this, &TfrmOptions::btnOKClick);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  btnCancel->SetBounds(332, 228, 80, 26);
}

void TfrmOptions::FormCreate(TObject* Sender) {
  // The base must run first: it sets Broker and puts the owner's caption on the dialog, which the
  // title set below then replaces.
  TfrmMzDialog::FormCreate(Sender);
  AnsiString caption = mmoMsg->Lines()->Count() > 0 ? mmoMsg->Lines()->Strings(0) : AnsiString();
  caption = VarToStr(MzConverter->RevertUIValue(caption));
  // Code page 950 is Traditional Chinese Big5, so the reverted GB title is converted for it here.
  if (MzConverter->UICodePage() == "950") caption = MzConverter->GBToBIG5(caption);
  SetCaption(caption);
  pgMain->SetActivePageIndex(0);
  // Both panels stay hidden until ShowCurrentValues calls lstTypeClick, since setting ItemIndex in
  // code does not raise OnClick in the VCL.
  pnlNumber->SetVisible(false);
  pnlMoney->SetVisible(false);
  lstType->SetItemIndex(0);
  InitCustom();
}

void TfrmOptions::FormShow(TObject* Sender) {
  TfrmMzDialog::FormShow(Sender);
  // Loading has to come before ShowCurrentValues. Taken the other way round, the snapshot would
  // hold the initial states, and each loaded difference would count as a change by the user.
  LoadSettings();
  ShowCurrentValues();
}

void TfrmOptions::LoadSettings() {
  // Without a broker the window's settings further down are skipped too, and all boxes keep the
  // states from Define.
  if (Broker == nullptr) return;
  try {
    Variant answer;
    Broker->CallCounter("GetUserDefine",
                        VarArrayOf({Broker->CompanyID, Broker->UserID, Broker->ProgramID, kNumberSetting}),
                        answer);
    if (!VarIsBlank(answer) && !Trim(VarToStr(answer)).empty()) {
      IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
      // Text that does not parse leaves the four number boxes as they were.
      if (doc->loadXML(VarToStr(answer)) && doc->documentElement() != nullptr) {
        auto value = [&](const char* name) {
          IXMLDOMNodePtr node = doc->documentElement()->selectSingleNode(name);
          // A missing child counts as true, so an item that lacks a setting turns it on. For a
          // present child, "true" in any letter case is true and any other text, an empty one
          // included, is false.
          return node == nullptr || node->nodeType() != NODE_ELEMENT || SameText(node->text(), "True");
        };
        // All four values are read before the first box is set, so an error while reading cannot
        // leave the boxes half updated.
        const bool quantityZero = value("QuantityFieldAutoZero"),
                   quantityThousand = value("QuantityFieldThousand"), moneyZero = value("MoneyFieldAutoZero"),
                   moneyThousand = value("MoneyFieldThousand");
        chkNumberAutoZero->SetChecked(quantityZero);
        chkNumberThousand->SetChecked(quantityThousand);
        chkMoneyAutoZero->SetChecked(moneyZero);
        chkMoneyThousand->SetChecked(moneyThousand);
      }
    }
  } catch (const std::exception&) {
    // The check boxes keep their states.
  }
  // This stands outside the try above, so a failed read of the number item does not keep these
  // four from loading. Only an owner derived from TfrmBase has them.
  if (auto* window = As<TfrmBase>(Owner())) {
    chkFocusPageOne->SetChecked(window->GetUserSetting("InputSettings001", "IsFocusPageOne", true));
    chkKeepOnAdd->SetChecked(window->GetUserSetting("InputSettings002", "IsKeepOnAdd", true));
    chkColorManage->SetChecked(window->GetUserSetting("InputSettings003", "IsColorManage", false));
    chkFastInput->SetChecked(window->GetUserSetting("InputSettings004", "FastInputEnabled", true));
  }
}

int TfrmOptions::MoneyDecimals() {
  auto* window = As<TfrmBase>(Owner());
  if (window == nullptr) return 2;
  auto* dm = As<TdmBase>(window->DataModule);
  // The -1 stands for "cannot be looked up" and leads to 2 below. A count of 0 is a valid answer
  // and is kept, so a currency without decimals is shown without them.
  const int decimals = dm != nullptr && Broker != nullptr
                           ? dm->GetCurrencyDecimals(Broker->GetSysValue("SYS003"), cdtMoney)
                           : -1;
  // An unknown home currency shows the usual two.
  return decimals >= 0 ? decimals : 2;
}

// Sender is not used, which lets ShowCurrentValues call this and MoneyBoxClick with null.
void TfrmOptions::NumberBoxClick(TObject* Sender) {
  lblNumberExample->SetCaption(
      ExampleText(QuantityExampleFormat(chkNumberThousand->Checked(), chkNumberAutoZero->Checked())));
}

void TfrmOptions::MoneyBoxClick(TObject* Sender) {
  lblMoneyExample->SetCaption(ExampleText(
      MoneyExampleFormat(chkMoneyThousand->Checked(), chkMoneyAutoZero->Checked(), MoneyDecimals())));
}

// With no line selected the index is -1, and both panels are hidden.
void TfrmOptions::lstTypeClick(TObject* Sender) {
  pnlNumber->SetVisible(lstType->ItemIndex() == 0);
  pnlMoney->SetVisible(lstType->ItemIndex() == 1);
}

void TfrmOptions::ShowCurrentValues() {
  lstTypeClick(lstType);
  NumberBoxClick(nullptr);
  MoneyBoxClick(nullptr);
  // Each showing starts a new baseline. The loop takes in every check box the form owns, including
  // any a derived dialog adds, though ChangedSettings only looks at the ones it names.
  snapshot_.clear();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* box = As<TCheckBox>(Components(i))) snapshot_[box->Name()] = BoolToText(box->Checked());
}

// A box without a snapshot entry counts as changed, so before the first ShowCurrentValues all
// settings would be reported.
bool TfrmOptions::Changed(const TCheckBox* Box) const {
  auto it = snapshot_.find(Box->Name());
  return it == snapshot_.end() || it->second != BoolToText(Box->Checked());
}

AnsiString TfrmOptions::NumberFieldsSettingText() const {
  return NumberFieldsSettingXml(chkNumberAutoZero->Checked(), chkNumberThousand->Checked(),
                                chkMoneyAutoZero->Checked(), chkMoneyThousand->Checked());
}

// The table order is the write order. The first two settings are stored for all programs, the next
// two for the current program only. If just colour management is switched on, the result is one
// entry: "InputSettings003/IsColorManage", "True" and the program's ID. A change to any of the
// four number boxes writes the whole XML item under the path ".", with the unchanged three values
// in it.
std::vector<TfrmOptions::TSettingWrite> TfrmOptions::ChangedSettings() const {
  const AnsiString program = Broker != nullptr ? Broker->ProgramID : AnsiString();
  const struct {
    const TCheckBox* box;
    const char* path;
    AnsiString scope;
  } settings[] = {{chkKeepOnAdd, "InputSettings002/IsKeepOnAdd", kAllPrograms},
                  {chkFocusPageOne, "InputSettings001/IsFocusPageOne", kAllPrograms},
                  {chkColorManage, "InputSettings003/IsColorManage", program},
                  {chkFastInput, "InputSettings004/FastInputEnabled", program}};
  std::vector<TSettingWrite> out;
  for (const auto& s : settings)
    if (Changed(s.box)) out.push_back({s.path, BoolToText(s.box->Checked()), s.scope});
  // The number display is kept for all programs, as the two input settings
  // above; a program's reading of it sees the value kept for all.
  if (Changed(chkNumberThousand) || Changed(chkNumberAutoZero) || Changed(chkMoneyThousand) ||
      Changed(chkMoneyAutoZero))
    out.push_back({".", NumberFieldsSettingText(), kAllPrograms});
  return out;
}

AnsiString TfrmOptions::SetUserDefineValue(const AnsiString& KeyPath, const AnsiString& Value,
                                           const AnsiString& Scope) {
  try {
    // Throwing inside the try sends a missing broker down the same path as a server failure: one
    // log entry, and the message as the result.
    if (Broker == nullptr) throw Exception("no connection to the server");
    Variant result;
    Broker->CallCounter("SetUserDefine",
                        VarArrayOf({Broker->CompanyID, Broker->UserID, Scope, KeyPath, Value}), result);
    return VarIsStr(result) ? VarToStr(result) : AnsiString();
  } catch (const std::exception& e) {
    WriteAlertLog(kWriteLogName, "SetUserDefine " + KeyPath + " (" + Scope + "): " + e.what());
    return e.what();
  }
}

void TfrmOptions::btnOKClick(TObject* Sender) {
  // Setting the modal result only marks the dialog for closing. The modal loop ends after this
  // handler returns, so the writes are done before ShowModal comes back. SetUserDefineValue turns
  // a std::exception into a log entry, so one failed write does not stop the next.
  SetModalResult(mrOk);
  for (const TSettingWrite& w : ChangedSettings()) SetUserDefineValue(w.KeyPath, w.Value, w.Scope);
}

bool TfrmOptions::GetIsFocusPageOne() const { return chkFocusPageOne->Checked(); }
bool TfrmOptions::GetIsKeepOnAdd() const { return chkKeepOnAdd->Checked(); }
bool TfrmOptions::GetMoneyFieldAutoZero() const { return chkMoneyAutoZero->Checked(); }
bool TfrmOptions::GetMoneyFieldThousand() const { return chkMoneyThousand->Checked(); }
bool TfrmOptions::GetQuantityFieldAutoZero() const { return chkNumberAutoZero->Checked(); }
bool TfrmOptions::GetQuantityFieldThousand() const { return chkNumberThousand->Checked(); }
bool TfrmOptions::GetIsColorManage() const { return chkColorManage->Checked(); }

// The values come straight from the check boxes, not from the snapshot or the server, so this has
// to be called while the form still exists.
TOptionValues TfrmOptions::Values() const {
  TOptionValues v;
  v.IsFocusPageOne = GetIsFocusPageOne();
  v.IsKeepOnAdd = GetIsKeepOnAdd();
  v.IsColorManage = GetIsColorManage();
  v.QuantityFieldAutoZero = GetQuantityFieldAutoZero();
  v.QuantityFieldThousand = GetQuantityFieldThousand();
  v.MoneyFieldAutoZero = GetMoneyFieldAutoZero();
  v.MoneyFieldThousand = GetMoneyFieldThousand();
  return v;
}

bool ShowOptionsDialog(TComponent* Owner, TOptionValues& Values) {
  // The cast holds because the class passed to CreateForm is TfrmOptions itself.
  auto* form = static_cast<TfrmOptions*>(CreateForm(TfrmOptions::StaticClass(), Owner));
  bool ok = false;
  try {
    if (form->ShowModal() == mrOk) {
      // Values is assigned only on OK; after a cancel the caller's values are unchanged.
      Values = form->Values();
      ok = true;
    }
  } catch (...) {
    // The form is freed on the error path as well, before the exception goes on to the caller.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

}  // namespace dizo
