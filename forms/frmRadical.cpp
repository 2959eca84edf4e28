/*
 * Brings a document window up and takes it down again. FormCreate makes the broker; outside the
 * host StartStandAlone then logs in and calls Initialize with five elements of its own, while a
 * hosted window waits for Initialize to be called on it. Initialize gives the broker its identity
 * before it connects services, because system values, server rights, language and caption are then
 * read through that broker. A failed stand-alone start raises nothing: it is noted in StartFailed
 * and FormPaint closes the window. The remaining code passes conversions to MzConverter, sends
 * lookup keys to virtual hooks and closes the connections.
 */
#include "forms/frmRadical.h"

#if EDITION == 50
#include "edition5/DD.h"
#endif

#include "kernel/ZaradaIniC.h"
#include "platform/automation/ComServer.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ShellAPI.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmRadical)
VCL_FORM_DEFINITION(TfrmRadical, Define)
VCL_PUBLISHED(TfrmRadical) {
  // Define binds these form handlers a second time as method pointers, so a renamed handler has to
  // be changed in both places.
  Method("FormCreate", &TfrmRadical::FormCreate);
  Method("FormDestroy", &TfrmRadical::FormDestroy);
  Method("FormClose", &TfrmRadical::FormClose);
  Method("FormKeyDown", &TfrmRadical::FormKeyDown);
  Method("FormKeyPress", &TfrmRadical::FormKeyPress);
  Method("FormResize", &TfrmRadical::FormResize);
  Method("FormShow", &TfrmRadical::FormShow);
  Method("FormPaint", &TfrmRadical::FormPaint);
#if EDITION != 50
  Method("GetBaseClassParam", &TfrmRadical::GetBaseClassParam);
  Method("SetReturn", &TfrmRadical::SetReturn);
#endif
}

namespace {

// The stand-alone login's section of the client INI file.
constexpr const char* kLoginSection = "Login";

// The file whose properties Ctrl+Alt+V shows: edition 5.0 keeps no program
// file and shows the module's own.
AnsiString PropertiesFile([[maybe_unused]] const AnsiString& ProgramFile) {
#if EDITION == 50
  // HInstance belongs to the module holding this code, so inside a library this names the library
  // and not the executable that loaded it.
  return GetModuleFileName(HInstance);
#else
  return ProgramFile;
#endif
}

}  // namespace

// "ORDER.EXE" gives false and "order.dll" true. A name without an extension, even an empty one,
// also counts as hosted, which is why RunningInHost tests for empty first.
bool IsHostedProgramFile(const AnsiString& FileName) { return !SameText(ExtractFileExt(FileName), ".exe"); }

// The whole string is searched, so the word counts in a folder name as well as in the file name.
bool IsHostExecutable(const AnsiString& ExeName) {
  return UpperCase(ExeName).find("RAZORO") != AnsiString::npos;
}

// The walk starts at the control itself and climbs the parents, because inside a grid the focus is
// often on an editor that is a child of the grid. Null gives false.
bool InGrid(const TControl* Control) {
  for (const TControl* c = Control; c != nullptr; c = c->Parent())
    if (Is<TCustomGrid>(c)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Creation

TfrmRadical::TfrmRadical(TComponent* AOwner) : TMzForm(AOwner) {}
TfrmRadical::~TfrmRadical() = default;

void TfrmRadical::Define() {
  // The form sees keys before the focused control does; without this the lookup keys and the Enter
  // handling would not work from inside an edit.
  KeyPreview = true;
  Position = poScreenCenter;
  OnCreate = TNotifyEvent(this, &TfrmRadical::FormCreate);
  OnDestroy = TNotifyEvent(this, &TfrmRadical::FormDestroy);
  OnClose = TCloseEvent(this, &TfrmRadical::FormClose);
  OnKeyDown = TKeyEvent(this, &TfrmRadical::FormKeyDown);
  OnKeyPress = TKeyPressEvent(this, &TfrmRadical::FormKeyPress);
  OnResize = TNotifyEvent(this, &TfrmRadical::FormResize);
  OnShow = TNotifyEvent(this, &TfrmRadical::FormShow);
  OnPaint = TNotifyEvent(this, &TfrmRadical::FormPaint);
}

void TfrmRadical::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  Broker = new TBrokers(this);
  Broker->SetName("Broker");
  TranslateOnShow = false;
  // No rights until the server's rights text is parsed.
  Rights = TRights();
  Permissions = pmAllPermissions;
  HostCondition.clear();
  OpenMode = 0;
  // StartStandAlone runs the whole of Initialize from here, so the broker, the empty rights and
  // the open mode must be set before this line.
  if (!RunningInHost()) StartStandAlone();
  if (Application != nullptr) {
    // Both pauses are in milliseconds: a hint comes after 0.1 second and stays up to 500. They
    // belong to the Application object and so hold for each window sharing it.
    Application->HintPause = 100;
    Application->HintHidePause = 500000;
  }
  // Runs after the stand-alone start, so components that InitControls added to the form are
  // covered too.
  for (int i = 0; i < ComponentCount(); ++i)
    if (IsPublishedProp(Components(i), "ImeName")) SetStrProp(Components(i), "ImeName", "");
  LookupHandshake = 0;
}

// Connect answering false, Initialize answering false and an exception all end in StartFailed, so
// creation of the form still completes.
void TfrmRadical::StartStandAlone() {
  try {
    OleObject manager = CreateOleObject(HostManagerProgID);
    // The broker needs the manager before Initialize, which asks the broker for the product and
    // the services.
    Broker->WorkManager = manager;
    if (!manager.Invoke("Connect").AsBoolean()) {
      StartFailed = true;
      return;
    }
    AnsiString user, company, database;
    {
      // The inner block ends the configuration objects before Initialize, whose InitDefaults opens
      // the configuration again. Without an INI file the three login values stay empty and
      // Initialize is still called.
      TZaradaIniC config;
      if (!config.IniFileName.empty() && FileExists(config.IniFileName)) {
        TMemIniFile ini(config.IniFileName);
        user = Trim(ini.ReadString(kLoginSection, "User", ""));
        company = Trim(ini.ReadString(kLoginSection, "Company", ""));
        database = Trim(ini.ReadString(kLoginSection, "Database", ""));
      }
    }
    // Element 3 is host window 0, so nothing is repainted on a move; element 4 just fills the
    // fifth place, as Initialize reads it for hosted windows alone.
    StartFailed = !Initialize(VarArrayOf({user, company, database, Integer(0), AnsiString()}));
  } catch (const std::exception& e) {
    HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
    vcl::MessageBox(parent, e.what(), "Error!!", MB_OK | MB_ICONERROR);
    StartFailed = true;
  }
}

void TfrmRadical::CreateParams(TCreateParams& Params) {
  // The inherited call fills Params, so the parent is replaced after it.
  TMzForm::CreateParams(Params);
  if (RunningInHost()) Params.WndParent = GetDesktopWindow();
}

bool TfrmRadical::RunningInHost() {
#if EDITION == 50
  // Hosted exactly when this code runs in the plug-in library.
  return IsDllModule();
#else
  // A stored program file decides first. Otherwise the executable's name is tested, and a name
  // that is not the host's is stored: after "C:\App\ORD.exe" the next call ends at this line with
  // false. In the host ProgramFile stays empty, so that SetProgramFile can still supply it.
  if (!ProgramFile.empty()) return IsHostedProgramFile(ProgramFile);
  const AnsiString exe = Application != nullptr ? Application->ExeName() : AnsiString();
  if (IsHostExecutable(exe)) return true;
  ProgramFile = exe;
  return false;
#endif
}

AnsiString TfrmRadical::ProgramIDFromFileName() const {
  // The dizo:: prefix is needed, since the member of the same name hides the free function here.
  return ProgramFile.empty() ? AnsiString() : dizo::ProgramIDFromFileName(ProgramFile);
}

void TfrmRadical::GetProgramID(AnsiString& ID) {
#if EDITION == 50
  // The id of the module's own file at this moment.
  GetModuleProgramID(ID);
#else
  // Relies on ProgramFile, set by SetProgramFile or, stand-alone, by the first RunningInHost call.
  ID = ProgramIDFromFileName();
#endif
}

TClass TfrmRadical::DataModuleClass() { return TDataModule::StaticClass(); }

// ---------------------------------------------------------------------------
// Initialisation

bool TfrmRadical::Initialize(const Variant& Params) {
  // The window stays out of sight while its texts and controls are still changing.
  Hide();
  const int elements = Params.IsArray() ? Params.ElementCount() : 0;
  if (RunningInHost()) {
    if (elements < 5) {
      // The host gave no extra value: the window cannot be set up.
      Broker->MsgBox("E", "000038", {}, false);
      // The close is posted, not made at once, so the caller gets its false before the window
      // handles the message.
      PostMessage(Handle(), WM_CLOSE, 0, 0);
      return false;
    }
    // Positions count from the array's own lower bound: the fifth element is index 4 when the
    // bound is 0 and 5 when it is 1.
    HostExtra = Params.GetElement({Params.LowBound(1) + 4});
  } else {
    // Stand-alone, a two-dimensional array with one empty element stands in, so code that indexes
    // HostExtra still finds an array.
    HostExtra = VarArrayCreate({0, 0, 0, 0}, varVariant);
  }
  try {
    ProductID = Broker->ProductID();
  } catch (const std::exception&) {
    ProductID = 3;
  }
  // Overrides run here before user, company and database have been taken from Params.
  InitDefaults();
  const int low = Params.LowBound(1);
  Broker->UserID = VarToStr(Params.GetElement({low}));
  Broker->CompanyID = VarToStr(Params.GetElement({low + 1}));
  Broker->DataBase = VarToStr(Params.GetElement({low + 2}));
  AnsiString id;
  GetProgramID(id);
  Broker->ProgramID = UpperCase(id);
  // The identity above must be complete first; InitSysParams in turn reads the system values that
  // follow from these two calls.
  Broker->ConnectServices();
  Broker->LoadSysInfo();
  InitSysParams();
#if EDITION == 50
  // The window converts between GB and Big5 through the host manager its
  // broker holds; the dialogs it opens take that object from it.
  if (Broker->WorkManager.HasObject()) SetConverterObject(Broker->WorkManager);
#endif
  ApplyLanguage();
  PrepareDataModuleLanguage();
  SetCaption(Broker->ProgramName() + "[" + Broker->GetSysValue("VAD002") + "]");
  MzConverter->ConvertFormCaption(this, GetUIConvertMode());
  // Comes after rights, system values and language, so overrides can rely on them.
  InitControls();
  HostWindow = elements > 3 ? HWND(Params.GetElement({low + 3}).AsInteger()) : 0;
  // A blank attribute leaves ReportProgram as it was.
  if (const AnsiString attr = Trim(Broker->GetProgramAttr()); !attr.empty()) ReportProgram = attr;
  DatabaseID = Broker->DataBase;
  return true;
}

void TfrmRadical::InitDefaults() {
  {
    TZaradaIniC config;
    // The profile folder is the client folder unless profiles are on and
    // the user's folder holds a configuration of its own.
    ClientFolder = config.ProfilePath.empty() ? config.ClientPath : config.ProfilePath;
    ClientIniFile = config.IniFileName;
    // An empty setting counts as "Y".
    CreateGifBeforeSend =
        config.CreateGifBeforeSendXq.empty() ? AnsiString("Y") : config.CreateGifBeforeSendXq;
#if EDITION == 50
    LangType = config.LangType.empty() ? AnsiString("ENG") : config.LangType;
#endif
  }
  NoDatabasePrefix = false;
}

void TfrmRadical::InitSysParams() {
  // " 2 " gives 2; blank or other text gives 1.
  DateLayout = StrToIntDef(Trim(Broker->GetSysValue("SYS001")), 1);
  DateSeparator = Broker->GetSysValue("SYS002");
  // A window without a data module gets the date settings and stops here, with the empty rights
  // from FormCreate.
  if (DataModule == nullptr) return;
  DataModule->Broker = Broker;
  // Cleared before connecting, so a failed connection leaves no rights from an earlier call.
  Rights = TRights();
  if (!DataModule->ConnectServer()) return;
  // Server values can be read once ConnectServer has succeeded, so group, rights and SQL type come
  // after it.
  Broker->UserGroup = Broker->GetServerValue("USER_GROUP");
#if EDITION == 50
  // Edition 5.0 has no control-enable list.
  ParseRights(Broker->GetServerValue("POWER_DATA"), Broker->GetServerValue("GROUP_LIST"), "");
#else
  ParseRights(Broker->GetServerValue("POWER_DATA"), Broker->GetServerValue("GROUP_LIST"),
              Broker->GetServerValue("EX_POWER"));
#endif
  DataModule->DateType = DateLayout;
  DataModule->DateSeparator = DateSeparator;
  OleObject server = DataModule->AppServer;
  SqlType = StrToIntDef(VarToStr(server.Invoke("WhatIs", {"SQLTYPE"})), 0);
}

void TfrmRadical::ParseRights(const AnsiString& RightsText, const AnsiString& Groups,
                              const AnsiString& EnableList) {
  GroupList = Groups;
  ControlEnableList = EnableList;
  Rights = RightsFromText(RightsText);
  // Empty rights text is reported but does not stop the start.
  if (RightsText.empty()) Broker->MsgBox("E", "000004", {}, false);
}

void TfrmRadical::ApplyLanguage() {
  // Conversion goes before translation: texts from the language packages are already in the
  // interface's code page and would otherwise be converted twice.
  ConvertForm();
  Translate(true);
  if (Screen != nullptr) {
    TCodeConverter::SetFontCharset(GetUIConvertMode(), Screen->IconFont());
    TCodeConverter::SetFontCharset(GetUIConvertMode(), Screen->HintFont());
    TCodeConverter::SetFontCharset(GetUIConvertMode(), Screen->MenuFont());
  }
  if (Application != nullptr) {
    // The VCL frees its hint window when ShowHint goes false and makes one when it goes true, so
    // the switch brings the new hint font into use.
    Application->ShowHint = false;
    Application->ShowHint = true;
  }
}

void TfrmRadical::PrepareDataModuleLanguage() {
  if (DataModule == nullptr) return;
  InstallDataModuleConversion(DataModule);
  TranslateDataModule(DataModule, true);
}

// ---------------------------------------------------------------------------
// Host services

#if EDITION != 50
int TfrmRadical::OpenProgram(const AnsiString& ProgramID, const Variant& Condition) {
  Variant result;
  // The opened program's result is dropped and the caller gets the code alone; edition 5.0 also
  // shows a message for some negative codes.
  return Broker->ExecWork(ProgramID, Condition, VarArrayOf({Integer(0), Integer(0), Variant()}), result);
}

void TfrmRadical::GetProgramName(const AnsiString& ProgramID, AnsiString& Name) {
  Name = Broker->GetProgramName(ProgramID);
}

void TfrmRadical::ApplyLevelDictionary() {}
void TfrmRadical::InitControls() {}
#endif

// ---------------------------------------------------------------------------
// Conversions

Variant TfrmRadical::ConvertValue(int Mode, const Variant& Value) {
  return MzConverter->ConvertValue(Mode, Value);
}
Variant TfrmRadical::ConvertFromDB(const Variant& Value) { return MzConverter->ConvertDataValue(Value); }
Variant TfrmRadical::ConvertToUIValue(const Variant& Value) { return MzConverter->ConvertUIValue(Value); }
Variant TfrmRadical::ConvertToDBValue(const Variant& Value) { return MzConverter->RevertUIValue(Value); }

namespace {

// Whether the interface's mode converts texts at all: any other leaves a
// value as it is, so that a text need not go through a Variant and back
// (a grid's text cells are shown through here).
bool ConvertsUITexts(const TCodeConverter& Converter) {
  // This test has to follow the converter: a further converting mode must be added here, or
  // ConvertToUI and ConvertToDB return its texts unchanged.
  return (Converter.UIMode() == 1 || Converter.UIMode() == 2) && Converter.CanConvert();
}

}  // namespace

AnsiString TfrmRadical::ConvertToUI(const AnsiString& Text) {
  if (!ConvertsUITexts(*MzConverter)) return Text;
  return VarToStr(ConvertToUIValue(Variant(Text)));
}
AnsiString TfrmRadical::ConvertToDB(const AnsiString& Text) {
  if (!ConvertsUITexts(*MzConverter)) return Text;
  return VarToStr(ConvertToDBValue(Variant(Text)));
}

AnsiString TfrmRadical::OwnerConvert(int mode, const AnsiString& text) {
  return VarToStr(ConvertValue(mode, Variant(text)));
}
AnsiString TfrmRadical::OwnerConvertToUI(const AnsiString& text) { return ConvertToUI(text); }

AnsiString TfrmRadical::GetLangMessage(const AnsiString& Section, const AnsiString& Key,
                                       const AnsiString& Default) {
  AnsiString value;
  GetLangString(Section, Key, value, true, Default);
  return value;
}

AnsiString TfrmRadical::ConvertInterfaceText(const AnsiString& Text) {
  return VarToStr(MzConverter->ConvertUIValue(Variant(Text)));
}

void TfrmRadical::ShowWarningDialog(const AnsiString& Text) {
  MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK});
}

bool TfrmRadical::AskYesNo(const AnsiString& Text) {
  // Closing the box without choosing Yes counts as no.
  return MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
}

void TfrmRadical::RebindDataSource(TDataSource* DataSource) {
  if (DataSource == nullptr) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (!IsPublishedProp(c, "DataSource")) continue;
    auto* current = As<TDataSource>(GetObjectProp(c, "DataSource"));
    // Moves controls from another data source of the same name, in any letter case, to this one.
    // Controls without a source, or with one of another name, are left alone.
    if (current != nullptr && current != DataSource && SameText(current->Name(), DataSource->Name()))
      SetObjectProp(c, "DataSource", DataSource);
  }
}

void TfrmRadical::ArrangeToolButtons(TToolBar* ToolBar) {
  if (ToolBar == nullptr) return;
  int left = 0;
  for (int i = 0; i < ToolBar->ControlCount(); ++i) {
    TControl* c = ToolBar->Controls(i);
    if (!c->Visible()) continue;
    c->SetLeft(left);
    // The position is read back, as the tool bar may have placed the button elsewhere. Buttons of
    // width 25, hidden, 25 end up at 0 and 25 without a gap.
    left = c->Left() + c->Width();
  }
}

// ---------------------------------------------------------------------------
// Showing, keys, host window, closing

void TfrmRadical::FormShow(TObject* Sender) {
  TMzForm::FormShow(Sender);
  if (WindowState() == wsMinimized) SetWindowState(wsNormal);
  AfterFormShow();
  SetForegroundWindow(Handle());
}

void TfrmRadical::FocusOutsideGrid(TWinControl* Control) {
  // SetFocus raises in the VCL on a hidden or disabled control, hence the CanFocus test.
  if (Control != nullptr && !InGrid(Control) && Control->CanFocus()) Control->SetFocus();
}

void TfrmRadical::OpenF2Window(Word& Key, TWinControl* Control) { FocusOutsideGrid(Control); }
void TfrmRadical::OpenF3Window(Word& Key, TWinControl* Control) { FocusOutsideGrid(Control); }
void TfrmRadical::OpenF4Window(Word& Key, TWinControl* Control) { FocusOutsideGrid(Control); }
void TfrmRadical::OpenF11Window(Word& Key, TWinControl* Control) { FocusOutsideGrid(Control); }

bool TfrmRadical::OpenLookupKey(Word& Key) {
  switch (Key) {
    case VK_F2:
      // A key press starts an ordinary lookup, so any hand-shake state left over is cleared first.
      LookupHandshake = 0;
      OpenF2Window(Key, ActiveControl());
      return true;
    case VK_F3:
      OpenF3Window(Key, ActiveControl());
      return true;
    case VK_F4:
      OpenF4Window(Key, ActiveControl());
      return true;
#if EDITION != 50
    case VK_F11:
      OpenF11Window(Key, ActiveControl());
      return true;
#endif
    default:
      return false;
  }
}

void TfrmRadical::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_F1:
      ShowHelp();
      return;
    default:
      if (OpenLookupKey(Key)) return;
      break;
  }
  // The shift state must match exactly: Ctrl+Alt+Shift+V does nothing. 'V' is the key's code,
  // whatever the letter case.
  if (Key == 'V' && Shift == TShiftState{ssCtrl, ssAlt})
    ShellExecute(Handle(), "properties", PropertiesFile(ProgramFile), "", "", SW_SHOW);
}

void TfrmRadical::FormKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r' || InGrid(ActiveControl())) return;
  // Clearing the key keeps the edit from handling Enter and beeping; the message then moves to the
  // next control. Inside a grid Enter is left to the grid.
  Key = 0;
  SendMessage(Handle(), WM_NEXTDLGCTL, 0, 0);
}

void TfrmRadical::FormResize(TObject* Sender) {
  // UpdateWindow makes the host paint its uncovered area now instead of when its message queue
  // runs empty.
  if (HostWindow != 0) UpdateWindow(HostWindow);
}

void TfrmRadical::WMMove(TMessage& Message) {
  InheritedMessage(TfrmRadical::StaticClass(), Message);
  if (HostWindow != 0) UpdateWindow(HostWindow);
}

void TfrmRadical::FormClose(TObject* Sender, TCloseAction& Action) {
  if (DataModule == nullptr) return;
  // Only the connections are closed; the data module itself stays.
  if (DataModule->MIDAS != nullptr && DataModule->MIDAS->Connected()) DataModule->MIDAS->Close();
#if EDITION != 50
  if (DataModule->scLookUpData != nullptr && DataModule->scLookUpData->Connected())
    DataModule->scLookUpData->Close();
#endif
}

void TfrmRadical::FormPaint(TObject* Sender) {
  // The start runs inside FormCreate, too early to close the window, so the first paint does it.
  if (StartFailed) Close();
}

void TfrmRadical::FormDestroy(TObject* Sender) {
#if EDITION == 50
  if (DDField != nullptr) {
    delete DDField;
    // InitControls may also have replaced this object; null marks it as gone.
    DDField = nullptr;
  }
#endif
}

}  // namespace dizo
