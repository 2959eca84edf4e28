// TfrmRadical: the root of every document window. It owns the window's
// broker to the host, holds the login, the rights, the open mode and the
// host's parameters, and runs the fixed initialisation order through which
// the host's controller brings a window up: module defaults, identity, host
// services, system information, server connection and rights, language,
// caption, controls. Hosted it parents itself to the desktop and repaints
// the host's window when it moves or is resized; it maps F2, F3, F4 and F11
// to the lookup hooks and moves the focus with Enter. Started as a program
// of its own (not inside the host) it logs in through the host manager
// "RazoroDesk.Manager" and initialises itself.
#pragma once

#include "datamodules/DocumentOwner.h"
#include "datamodules/dmRadical.h"
#include "forms/MzForm.h"
#include "forms/Rights.h"
#include "kernel/BrokerOwner.h"
#include "kernel/Brokers.h"
#include "kernel/HostedForm.h"
#include "kernel/ModuleName.h"

namespace vcl {
class TToolBar;
class TDataSource;
class TField;
class TInteraParam;
}  // namespace vcl

namespace dizo {

using vcl::TShiftState;
using vcl::TWinControl;

// Whether a stored program file runs inside the host: its extension is not
// ".exe" (in any letter case).
bool IsHostedProgramFile(const AnsiString& FileName);
// Whether an executable's name marks the host ("RAZORO" in any case).
bool IsHostExecutable(const AnsiString& ExeName);
class TDDField;

// The ProgID of the host manager the stand-alone start creates.
inline constexpr const char* HostManagerProgID = "RazoroDesk.Manager";

class TfrmRadical : public TMzForm, public THostedForm, public IBrokerOwner, public IDocumentOwner {
  VCL_CLASS(TfrmRadical, TMzForm)
  explicit TfrmRadical(vcl::TComponent* AOwner);
  ~TfrmRadical() override;

  // --- Fields (Broker, Permissions, OpenMode, HostValues, HostCondition,
  // HostConditionExtra, ResultCode, ResultValue, VersionStamp and
  // ProgramFile come from THostedForm).
  TdmRadical* DataModule = nullptr;  // created by the program window; owned by the form
  int DateLayout = 1;                // SYS001, 1 when not a number
  AnsiString DateSeparator;          // SYS002
  TRights Rights;                    // empty until the rights text is parsed
  Integer SqlType = 0;               // WhatIs "SQLTYPE"
  Integer ProductID = 3;             // the host manager's, 3 when asking fails
  Variant HostExtra;                 // element 4 of the start-up parameters
  AnsiString ReportProgram;
  vcl::HWND HostWindow = 0;  // repainted on move and resize; 0: none
  AnsiString GroupList;
  AnsiString ControlEnableList;
  AnsiString DatabaseID;
  AnsiString ClientFolder;
  AnsiString ClientIniFile;
  AnsiString CreateGifBeforeSend = "Y";
  bool NoDatabasePrefix = false;
  Byte LookupHandshake = 0;  // 0 normal, 1 capturing, 2 handing back
  bool FastInputEnabled = false;
  bool StartFailed = false;  // the stand-alone start failed; closes at the next paint
  Variant LookupParams, LookupReturn;
#if EDITION == 50
  AnsiString LangType = "ENG";  // the client configuration's; the dictionary's key
  TDDField* DDField = nullptr;  // the data module's field dictionary; owned by the form
#endif

  // --- Virtual operations, in their order.
  // Each focuses the control when it is outside a grid and can take the focus.
  virtual void OpenF2Window(vcl::Word& Key, TWinControl* Control);
  virtual void OpenF3Window(vcl::Word& Key, TWinControl* Control);
  virtual void OpenF4Window(vcl::Word& Key, TWinControl* Control);
  virtual void OpenF11Window(vcl::Word& Key, TWinControl* Control);
  virtual void AfterFormShow() {}
  // Edition 5.0: the local dictionary's objects of the window's level
  // ("Radical" here; each level below adds its own after the inherited).
  virtual void ApplyLevelDictionary();
  // Edition 5.0: the level dictionaries, then the program's objects and its
  // field dictionary.
  virtual void InitControls();
  virtual void InitSysParams();
  virtual void InitDefaults();
  virtual int OpenProgram(const AnsiString& ProgramID, const Variant& Condition);
  virtual void GetProgramName(const AnsiString& ProgramID, AnsiString& Name);
  virtual void LoadRequiredFields() {}
  virtual void SetupUDFFields() {}
  // Params: [0] user, [1] company, [2] database, [3] host window, [4] the
  // host's extra value (hosted only). False, after E 000038 and a posted
  // close, when a hosted window gets fewer than five elements; failures raise.
  bool Initialize(const Variant& Params) override;
  void UpdateActions() override {}
  virtual vcl::TClass DataModuleClass();

  // --- Dynamic operations.
  virtual void GetProgramID(AnsiString& ID);
  // The help context of the active control for the base id: Base "0000"
  // unless the control has a help context of its own or shows a field of
  // the head (Base "1" and the field's number) or of a grid (Base "2" ...).
  virtual void GetHelpContext(const AnsiString& Base, AnsiString& Context);
  void AfterMessage() override {}

  // --- Lookups, value pickers and help.
  // The host's lookup for Field: OpenLookupEx with the field's own name and
  // both flags off.
  void OpenLookup(vcl::TField* Field, const AnsiString& LookupName, const Variant& Params,
                  const AnsiString& LookupCode);
  // The host's lookup LookupName/LookupCode searched with the active edit's
  // text (else the field's); each row's values go in turn into the fields
  // of FieldList (empty: Field's own name) of Field's dataset, read-only
  // lifted. More than one row: each row fills a record of its own and a new
  // record follows the last. Failures are logged and raised again.
  void OpenLookupEx(vcl::TField* Field, const AnsiString& FieldList, bool Flag1, bool Flag2,
                    const Variant& Params, const AnsiString& LookupCode, const AnsiString& LookupName);
  // The host's calendar, started at the field's date; the chosen date
  // (YYYYMMDD) becomes the field's text.
  void PickDate(vcl::TField* Field);
  // The host's phrase list for the field's text; a chosen phrase is written
  // into the field.
  void PickPhrase(vcl::TField* Field);
  // The value pick list of the two columns; false and Picked empty when
  // nothing was picked or a lookup hand-shake is running.
  bool ShowValueArray(const Variant& Values0, const Variant& Values1, AnsiString& Picked);
  // F1: the host's help for the program and the control's help context.
  virtual void ShowHelp();
#if EDITION != 50
  // The hand-shake with the maker's lookup controls (their OnGetBaseClassParam
  // and OnSetReturn): the window's F2 code runs once to give the lookup's
  // opening parameters and once to write the row the control returns.
  void GetBaseClassParam(TObject* Sender, vcl::TInteraParam& Param);
  void SetReturn(TObject* Sender, const Variant& Result);
#endif

  // --- Operations.
  bool RunningInHost();
  void SetProgramFile(const AnsiString& Name) override { ProgramFile = Name; }
  AnsiString ProgramIDFromFileName() const;
  void ParseRights(const AnsiString& RightsText, const AnsiString& Groups, const AnsiString& EnableList);
  void ApplyLanguage();
  void PrepareDataModuleLanguage();
  Variant ConvertValue(int Mode, const Variant& Value);
  Variant ConvertFromDB(const Variant& Value);
  Variant ConvertToUIValue(const Variant& Value);
  Variant ConvertToDBValue(const Variant& Value);
  void RebindDataSource(vcl::TDataSource* DataSource);
  static void ArrangeToolButtons(vcl::TToolBar* ToolBar);

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormClose(TObject* Sender, vcl::TCloseAction& Action);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, TShiftState Shift);
  // F2, F3, F4 and F11 open their lookups on the active control; false for
  // any other key.
  bool OpenLookupKey(vcl::Word& Key);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormResize(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);

  void Define();

  // --- IBrokerOwner.
  Integer OwnerProductID() const override { return ProductID; }
  bool OwnerHasRight(int element) const override { return Rights.Contains(element); }
  vcl::HWND OwnerHandle() override { return Handle(); }
  AnsiString OwnerCaption() const override { return Caption(); }
  AnsiString OwnerInterfaceCodePage() const override { return GetUICodePage(); }
  AnsiString OwnerSystemCodePage() const override { return GetSystemCodePage(); }
  int OwnerInterfaceMode() const override { return GetUIConvertMode(); }
  AnsiString OwnerConvert(int mode, const AnsiString& text) override;
  AnsiString OwnerConvertToUI(const AnsiString& text) override;
  Byte OwnerLookupHandshake() const override { return LookupHandshake; }
  void OwnerSetLookupParams(const Variant& params) override { LookupParams = params; }
  Variant OwnerLookupReturn() const override { return LookupReturn; }

  // --- IDataModuleOwner / IDocumentOwner.
  AnsiString ConvertToUI(const AnsiString& Text) override;
  AnsiString ConvertToDB(const AnsiString& Text) override;
  AnsiString GetLangMessage(const AnsiString& Section, const AnsiString& Key,
                            const AnsiString& Default) override;
  AnsiString InterfaceCodePage() const override { return GetUICodePage(); }
  bool HasHostCondition() const override { return !HostCondition.empty(); }
  vcl::TComponent* FindOwnedComponent(const AnsiString& Name) override { return FindComponent(Name); }
  AnsiString WorkingFolder() const override { return ClientFolder; }
  AnsiString ConvertInterfaceText(const AnsiString& Text) override;
  void ShowWarningDialog(const AnsiString& Text) override;
  bool AskYesNo(const AnsiString& Text) override;
  vcl::HWND DialogParent() override { return Handle(); }
#if EDITION == 50
  // The system columns of the head are labelled by the window's language.
  AnsiString WindowLanguageType() const override { return LangType; }
#endif

 public:
  // Hosted, the window's parent is the desktop window.
  void CreateParams(vcl::TCreateParams& Params) override;

 protected:
  // The focus move the base lookup hooks make.
  void FocusOutsideGrid(TWinControl* Control);
  // The stand-alone start: log in through the host manager, then Initialize.
  void StartStandAlone();

  VCL_MESSAGE(TfrmRadical, vcl::WM_MOVE, WMMove)
  // The lookup messages of the controls (the control in LParam).
  VCL_MESSAGE(TfrmRadical, vcl::WM_USER + 10, WMOpenF2Window)
  VCL_MESSAGE(TfrmRadical, vcl::WM_USER + 11, WMOpenF3Window)
  VCL_MESSAGE(TfrmRadical, vcl::WM_USER + 12, WMOpenF4Window)
#if EDITION != 50
  VCL_MESSAGE(TfrmRadical, vcl::WM_USER + 13, WMOpenF11Window)
#endif

 private:
  // The control of a lookup message; Live is false for a control that is
  // gone or not on this window (the message is then ignored).
  TWinControl* LookupMessageControl(const vcl::TMessage& Message, bool& Live);
#if EDITION != 50
  // The hand-shake's conversion callbacks.
  void ConvertToUIInPlace(Variant& Value);
  void ConvertFromDBInPlace(Variant& Value);
#endif
  // The value written into the field past its read-only flag (a null or
  // empty value clears it).
  static void WriteLookupValue(vcl::TField* Field, const Variant& Value);
};

// Whether the control is a grid or lies inside one.
bool InGrid(const vcl::TControl* Control);

}  // namespace dizo
