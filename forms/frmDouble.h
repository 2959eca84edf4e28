// TfrmDouble: the master-detail document window. Below the head pages of
// the single-table window it shows the body lines of the current head in
// a grid, so that a head and its lines are added, edited, validated and
// saved together in one update. It carries the confirm state and its
// stamp, the sign-off and copy commands, the body's user-defined fields,
// link columns and cell colours, the title line built from body fields,
// the exact or onward requery after a save, and printing through the
// host's report program.
#pragma once

#include <functional>
#include <vector>

#include "forms/frmSingle.h"

namespace vcl {
class TBitmap;
class TImage;
class TSplitter;
class TPageControl;
class TTabSheet;
class TToolButton;
class TPopupMenu;
class TMenuItem;
class TPanel;
class TStringList;
class TCustomEdit;
}  // namespace vcl

namespace dizo {

class TdmDouble;
class TUDFField;
class TUDFFields;
class TColorComponents;

// The window messages the lookup buttons' popup sends the window itself.
inline constexpr unsigned WM_OPENF2WINDOW = vcl::WM_USER + 10;
inline constexpr unsigned WM_OPENF3WINDOW = vcl::WM_USER + 11;
inline constexpr unsigned WM_OPENF4WINDOW = vcl::WM_USER + 12;

// The prefix of the line written to the "Radical" log when a save raises.
inline constexpr const char* DoubleSaveLogPrefix = "DoubleCF-876 :";
inline constexpr const char* CloneBodyErrorText = "Copy Body Clone Error!!";
inline constexpr int TitleControlCount = 5;
// The head pages' height while the body is shown, unless the program
// window's definition sets another.
inline constexpr int DefaultHeadPageHeight = 180;

// Whether a confirm value locks a document: "Y", "U" or "V".
bool IsConfirmLockValue(const vcl::Variant& Value);
// The day number a stored document date text "YYYYMMDD" stands for; 0 when
// it is not a valid date.
double StoredDateValue(const AnsiString& Text);
// The empty-body rule of a program attribute: "W" 1, "E" 2, "Z" 3, else 0.
Byte EmptyBodyRuleOf(const AnsiString& Attribute);
// A key value as an SQL literal: numbers (small integer, integer, word,
// float, bytes fields) as their text, other values quoted with inner quotes
// doubled.
AnsiString KeyLiteral(vcl::TField* Field, const AnsiString& Text);
// May replace the text of a key field in a condition.
using TKeyValueOverride = std::function<void(vcl::TField* Field, AnsiString& Text)>;
// "T.K1=v1 and T.K2=v2" over the fields of the key list that the head has,
// each value a typed literal.
AnsiString KeyCondition(vcl::TDataSet* Head, const AnsiString& KeyList, const AnsiString& Table,
                        const TKeyValueOverride& Override = {});
// The condition of the documents from the head's current one onwards: the
// earlier keys equal, the last one at least the current value, and for text
// keys their joined, blank-padded values at least the current ones (joined
// with "+", or under SQL type 1 as RPAD expressions joined with "||"). A
// query condition is added in parentheses.
AnsiString OnwardCondition(vcl::TDataSet* Head, const AnsiString& KeyList, const AnsiString& Table,
                           int SqlType, const AnsiString& QueryCondition);
// Whether Control lies inside Container (not Container itself).
bool IsInsideControl(const vcl::TControl* Control, const vcl::TControl* Container);
// Whether a field name begins "UDF" (in any case).
bool HasUDFPrefix(const AnsiString& FieldName);
// "RPAD(Name,Size,' ')".
AnsiString RpadExpr(const AnsiString& Name, int Size);
// Whether copying a document leaves the field out: a system field, or one
// whose whole name is an entry of the ","-separated key list (without regard
// to case or blanks around the entries).
bool IsLeftOutOfCopy(const AnsiString& FieldName, const AnsiString& KeyList);

// --- Workflow sign-off (frmDoubleFlow.cpp).
// Sign-off status texts: "0", "2", "3" may be sent; "1", "4", "5", "6",
// "S" are under sign-off; any other text has nothing to send.
enum class TFlowStatusClass { Open, UnderSignOff, Nothing };
TFlowStatusClass FlowStatusClassOf(const AnsiString& Status);
// The index of the settings row of DocType in DocTypes (names compared
// exactly), -1 for none. With the workflow tables (SYS060 and SYS174 "Y")
// a "****" row wins over the type's own; otherwise the type's own row
// comes first and "****" stands in for a type without one.
int FindFlowSettingsRow(const vcl::TStringList& DocTypes, const AnsiString& DocType, bool WorkflowTables);
// Whether the settings row (nine values separated by character 3) sends a
// change of Kind for sign-off at that status and confirm value.
bool FlowKindAllowed(Byte Kind, const AnsiString& Settings, const AnsiString& Status,
                     const AnsiString& Confirm);
// The action code of the sign-off job: "0" confirm (kind 3), "1" unconfirm
// (2), "2" invalidate (1), "3" restore (0).
AnsiString FlowActionCode(Byte Kind);
// The picture files' stem of a key text ("||" as "-", "*" as a blank;
// separators, wildcards and control characters as "_").
AnsiString FlowPictureStem(const AnsiString& KeyText);
// The picture files of Stem in Folder: exactly Stem + "_" + digits +
// Extension (".JPG" or ".GIF", in any case), ordered by page.
std::vector<AnsiString> FlowPictureFiles(const AnsiString& Folder, const AnsiString& Stem,
                                         const AnsiString& Extension);
// The text of the first element Name of Text (between its first opening
// tag and the following closing tag); the element is removed from Text.
// Empty (Text unchanged) when there is none.
AnsiString TakeXmlElement(AnsiString& Text, const AnsiString& Name);
// An answer of GetXqApprove taken apart: its error number and text, and
// the rows of ten values [PassNo, BranchNo, FlowRole, RecTime,
// ApproveTime, ApproveRet, RecPersonId, RecPersonName, ApprovePersonId,
// ApprovePersonName] (only when the error number is "0"): one row per
// approval record of each branch. Edition 5.0 (Edition 50) reads of each
// pass only its first branch, one row per BranchNo it holds (with that
// branch's next values), so a pass whose first branch has no BranchNo
// gives no row.
struct TApproveInfo {
  AnsiString ErrNum, ErrDis;
  std::vector<std::vector<AnsiString>> Rows;
};
TApproveInfo SplitApproveInfo(const AnsiString& Text, int Edition = 90);
#if EDITION == 50
// Edition 5.0's fixed text of a sign-off information answer with an error.
AnsiString ApproveErrorText50(const AnsiString& ErrNum, const AnsiString& ErrDis);
#endif
// The GetApproveOpinion request, built with the DOM (values escaped).
AnsiString ApproveOpinionRequest(const AnsiString& SenderIP, const AnsiString& ReceiverIP,
                                 const AnsiString& SiteName, const AnsiString& UserID,
                                 const AnsiString& FormID, const AnsiString& SheetNo);
// The opinion page's address in the answer of CallWebService (the XML
// declaration prepended only when the answer has none); empty unless it is
// an http or https address.
AnsiString ApproveOpinionUrl(const AnsiString& Answer);

class TfrmDouble : public TfrmSingle {
  VCL_CLASS(TfrmDouble, TfrmSingle)
  explicit TfrmDouble(vcl::TComponent* AOwner);
  ~TfrmDouble() override;

  // --- Components.
  vcl::TSplitter* sprBody = nullptr;
  vcl::TToolButton *btnConfirm = nullptr, *btnUnConfirm = nullptr, *btnInvalid = nullptr;
  vcl::TToolButton* btnFlow = nullptr;
  vcl::TToolButton* btnAttach = nullptr;
  vcl::TToolButton *btnSepQuenda = nullptr, *btnQuenda = nullptr;
  vcl::TImage* ImgConfirm = nullptr;
  vcl::TPanel* pnlFoot = nullptr;
  vcl::TPageControl* pgBody = nullptr;
  vcl::TTabSheet* tbsBody1 = nullptr;
  TFDBGrid* gdBody1 = nullptr;
  // The separator before the confirm items of "功能" (the base's N2 is
  // another menu's).
  vcl::TMenuItem *N2Confirm = nullptr, *miConfirm = nullptr, *miUnConfirm = nullptr, *miInvalid = nullptr;
  vcl::TMenuItem *miBodyToExcel = nullptr, *miBodyToExcel2 = nullptr;
  vcl::TMenuItem *miBBConfirm = nullptr, *miBBCancelConfirm = nullptr;
  vcl::TPopupMenu* DropDownPopupMenu = nullptr;
  vcl::TMenuItem *MzPager = nullptr, *Attach = nullptr, *mnuCopy = nullptr;
  vcl::TPopupMenu* popQuenda = nullptr;
  vcl::TMenuItem *miOpenF2Window = nullptr, *miOpenF3Window = nullptr, *miOpenF4Window = nullptr;
  vcl::TMenuItem *miGoConfirm = nullptr, *miGoUnConfirm = nullptr, *miGoInvalid = nullptr,
                 *miSeprator = nullptr, *miViewQuenda = nullptr, *miSeprator2 = nullptr,
                 *mConfirmErp = nullptr, *mUpdateConfirm = nullptr;

  // --- State.
  Byte AutoConfirm = 0;     // 1: a new document is confirmed after saving; 2 at creation
  Byte PrintAfterSave = 0;  // 1: a new document is printed after saving
  bool ClosingCheck = false;
  vcl::TDateTime ClosingDate = 0;
  AnsiString ConfirmField;
  AnsiString ConfirmDateField;
  AnsiString ConfirmLinkField;
  AnsiString FlowField;
  AnsiString BodyTitleFields;  // ","-separated body field names
  // Per title field: the body field, or the edit control that shows it,
  // by name (fields are made anew each time a dataset without declared
  // fields opens, so they are looked up when the title is built).
  struct TTitleSource {
    AnsiString FieldName, ControlName;
  };
  TTitleSource TitleControls[TitleControlCount];
  int HeadPageHeight = 0;
  Byte EmptyBodyRule = 0;  // 0 no check, 1 warn, 2 refuse, 3 as 0
  bool ExactRequery = false;
  Byte ConfirmKind = 0;
  bool BatchRunning = false;
  AnsiString FlowAutoSend = "N";
  vcl::TComponent* ConfirmDateDialog = nullptr;
  Variant CopyHeadKeys, CopyBodyKeys;
  AnsiString UDFPrefix = "F01";
  TUDFFields* BodyUDFFields = nullptr;  // owned
  bool BodyUDFPending = false;
  AnsiString BodyUDFList;                      // ";"-joined body rule names
  TColorComponents* BodyColorRules = nullptr;  // owned
  bool BodySortEnabled = false;
  vcl::TBitmap *StampConfirmed = nullptr, *StampInvalid = nullptr, *StampNotApproved = nullptr;
  // The two working lists: document types and their flow settings rows.
  vcl::TStringList *FlowDocTypes = nullptr, *FlowSettings = nullptr;
  // The index of the first of the window's own tool pictures in ImageList1.
  int ToolImageBase = 0;
  // The auto-numbered key's value before the save (the number the server
  // assigned is SavedNumber).
  AnsiString NumberBeforeSave;

  // --- Virtual operations, in their order.
  virtual void LoadFlowSettings();
  virtual void LoadFlowSettingsXq();
  virtual void ShowApproveOpinion();
  virtual void CopyDocument();
  // Kind: 0 restore from invalid, 1 invalidate, 2 unconfirm, 3 confirm.
  virtual bool ChangeConfirm(Byte Kind, bool AskDate);
  virtual void AfterCopySourceKeys() {}
  virtual void AfterCopyHead() {}
  virtual void AfterCopyBody() {}
  virtual void ConfirmSucceeded(Byte Kind, const Variant& Extra, const Variant& Result) {}
  virtual void ConfirmFailed(Byte Kind, const Variant& Extra, const Variant& Result) {}
  virtual bool RunConfirm(const Variant& Extra, Variant& Result, bool AskDate);
  virtual bool RunConfirmTxn(const Variant& Extra, Variant& Result, bool AskDate);
  virtual bool GetTxnParams(Variant& Params) { return true; }
  virtual bool CanConfirmDoc(const AnsiString& DateText) { return true; }
  virtual bool PrepareConfirm(Byte Kind, bool AskDate, Variant& TxnParams, Variant& Request);
  virtual bool CanSaveWithoutFlow();
  // Login [user id, company id, report program, window handle] and params
  // [preview, key texts] of the report program. True.
  virtual bool BuildPrintParams(Variant& Login, Variant& Params);
  virtual bool CanChangeConfirm(Byte Kind) { return true; }
  virtual void ReservedHook() {}
  virtual void GetHeadCopyValue(vcl::TField* Field, Variant& Value);
  virtual void GetBodyCopyValue(vcl::TField* Field, Variant& Value);
  virtual void GetTxnManagerProgID(AnsiString& Text);
  virtual void GetTxnProgramID(AnsiString& Text);
  virtual void UpdateFlowActions();
  // Runs after every successful save.
  virtual void AfterSave() {}

  // --- Dynamic operations.
  virtual bool AskCopySource(TfrmDouble* Window, vcl::TDataSet* Head, bool AllowBlank, Variant& Extras,
                             Variant& BodyRows, Variant& HeadValues, const AnsiString& HeadKeys,
                             vcl::TDataSource* HeadSource);
  void BuildTitleLine() override;
  virtual void PlaceConfirmStamp();
  virtual void SetBodyRowExtra(const Variant& Extra) {}
  virtual void GetBodyRowExtra(Variant& Extra) {}

  // --- Copying a document (frmDoubleCopy.cpp).
  // The copy dialog's loading step: opens the head on the source keys (an
  // array of texts in the order of the head key list), gathers the values
  // to copy and starts a new document. False when the keys are empty, the
  // source is not found (with a message) or the window is already
  // inserting (nothing is reopened then).
  bool CopyFromSource(TfrmDouble* Window, const Variant& SourceKeys, Variant& HeadValues, Variant& Extras,
                      Variant& BodyRows);
  // The copy rules of the rule set over DataSet's new record, from the
  // source's key values; a failure leaves the copied values.
  void RecomputeCopiedUDF(const AnsiString& RuleSet, vcl::TDataSet* DataSet, const Variant& SourceKeys);

  // --- Overrides of the lower levels.
  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void ApplyLevelDictionary() override;
  void InitControls() override;
  void InitSysParams() override;
  void InitDefaults() override;
  void LoadRequiredFields() override;
  void SetupUDFFields() override;
  void UpdateActions() override;
  bool AddRecord(bool Prepare) override;
  bool EditRecord() override;
  bool DeleteRecord(bool Ask) override;
  bool QueryRecords() override;
  bool PrintRecord() override;
  bool SaveRecord() override;
  bool CancelEdit(bool Ask) override;
  void ApplyRights() override;
  void Requery() override;
  bool CheckRequired(vcl::TDataSet* DataSet) override;
  void ShowState(int Kind) override;
  void ColorDataOpened() override;
  void pgHeadChange(vcl::TObject* Sender) override;
  vcl::TField* FindFieldByTable(const AnsiString& Table, const AnsiString& Field) override;
  void AddComboFieldsToRequired() override;
  void UpdateBatchActions() override;
  void UDFFieldChanged(vcl::TField* Field) override;
  vcl::TField* FindUDFSourceField(const AnsiString& SourceName) override;
  void ApplyColorFilter() override;
  void AfterHostCondition() override;
  void ConditionMenuClick(vcl::TObject* Sender) override;
  void OpenWithCondition(vcl::TDataSet* DataSet, const AnsiString& Condition,
                         const AnsiString& Order) override;
  void CreateColorComponents(const AnsiString& Document) override;

  // --- What the data module asks of the window.
  void RecomputeBodyUDF() override;
  bool BodyPageVisible() const override;
  bool HeadBrowseTabShown() const override;
  bool AllowsBodySorting() const override { return BodySortEnabled; }
  void SetStatusText(int Index, const AnsiString& Text) override;

  // --- Operations for program windows.
  void SetConfirmField(const AnsiString& Name);
  void SetConfirmDateField(const AnsiString& Name) { ConfirmDateField = Name; }
  void SetConfirmLinkField(const AnsiString& Name) { ConfirmLinkField = Name; }
  void SetFlowField(const AnsiString& Name);
  // The head fields the confirm and sign-off names stand for (nullptr when
  // the head has none).
  vcl::TField* GetConfirmField() const;
  vcl::TField* GetFlowField() const;
  bool IsConfirmLocked();
  bool IsAfterClosingDate();

  // --- Operations.
  // Reopens the head exactly on the current document's keys.
  void RequeryByKey();
  // The stamp pictures and commands for the confirm state.
  void UpdateConfirmState();
  void CollectBodyTitles();
  void CreateBodyUDFEditors();
  void PrepareBodyCombos();
  // The body's own key fields (the body key list after the head keys).
  AnsiString BodyOwnKeyFields();
  Variant GetBodyKeyValues();
  // Hands the body to the query dialog.
  void PrepareQueryBody();
  TdmDouble* Dm() const;

  // --- Handlers.
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, TShiftState Shift);
  void FormKeyPress(vcl::TObject* Sender, char& Key);
  void btnReFreshClick(vcl::TObject* Sender);
  void btnAttachClick(vcl::TObject* Sender);
  // "消息中心": the current document's summary to the shell's message centre;
  // the window is minimised afterwards.
  void MzPagerClick(vcl::TObject* Sender);
  void mnuCopyClick(vcl::TObject* Sender);
  void miBodyToExcelClick(vcl::TObject* Sender);
  void miBodyToExcel2Click(vcl::TObject* Sender);
  void miBBSelectAllClick(vcl::TObject* Sender);
  void miOpenF2WindowClick(vcl::TObject* Sender);
  void miOpenF3WindowClick(vcl::TObject* Sender);
  void miOpenF4WindowClick(vcl::TObject* Sender);
  void gdHeadDblClick(vcl::TObject* Sender);
  void gdBody1TitleButtonClick(vcl::TObject* Sender, const AnsiString& FieldName);
  void gdBody1Exit(vcl::TObject* Sender);
  void gdBody1Enter(vcl::TObject* Sender);
  void gdBody1DblClick(vcl::TObject* Sender);
  void gdBody1KeyDown(vcl::TObject* Sender, vcl::Word& Key, TShiftState Shift);
  void gdBody1KeyUp(vcl::TObject* Sender, vcl::Word& Key, TShiftState Shift);
  void gdBody1MouseMove(vcl::TObject* Sender, TShiftState Shift, int X, int Y);
  void gdBody1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, TShiftState Shift, int X, int Y);
  void gdBody1MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, TShiftState Shift, int X, int Y);
  void gdBody1CalcCellColors(vcl::TObject* Sender, vcl::TField* Field, vcl::TGridDrawState State,
                             bool Highlight, vcl::TFont* Font, vcl::TBrush* Brush);
  void gdBody1CalcTitleAttributes(vcl::TObject* Sender, const AnsiString& FieldName, vcl::TFont* Font,
                                  vcl::TBrush* Brush, vcl::TAlignment& Alignment);
  void gdBody1CalcTitleImage(vcl::TObject* Sender, vcl::TField* Field,
                             vcl::TwwTitleImageAttributes& Attributes);
  void pnlHeadResize(vcl::TObject* Sender);
  void pgHeadResize(vcl::TObject* Sender);
  void pgBodyEnter(vcl::TObject* Sender) {}
  void AttachClick(vcl::TObject* Sender) {}
  void BodyCustomDlg(vcl::TObject* Sender);

  // --- Workflow sign-off (frmDoubleFlow.cpp).
  // Whether a change of Kind (3 confirm, 2 unconfirm, 1 invalidate, 0
  // restore) of the current document goes through sign-off; a confirm
  // also sets FlowAutoSend to the settings row's flag.
  bool CanSendToFlow(Byte Kind);
  // Sends the current document for sign-off (Send is 1 from every caller;
  // Warn shows E 200132 when the program has no sign-off field list).
  void SendToFlow(int Send, int Kind, int Warn);
  // The parts of a sign-off job that both editions send.
  struct TFlowJobParts {
    AnsiString FormID, KeyWhere, FieldValues, Action, KeyText, FieldDescription;
    Variant TxnParams, Choice;  // the transaction parameters; the send dialog's two values
  };
  // Whether a send of Kind may start: the queued job, the workflow's
  // address and the settings (frmDoubleFlow50.cpp in edition 5.0).
  bool MayStartFlow(Byte Kind);
  // The confirm hook, the field lists, the key condition, the transaction
  // check and the send dialog; false when any of them stops the send.
  bool PrepareFlowJob(int Send, int Warn, TFlowJobParts& Parts);
  // Hands the edition's job to the broker and marks the document as sent.
  void SendFlowJob(const TFlowJobParts& Parts);
  // The status field := "S", posted and saved.
  void MarkSentToFlow();
  // Whether the workflow's button is shown: a status field named and the
  // workflow on (with the program settings also its address and site).
  bool FlowButtonVisible() const;
  // The current head's sign-off status text (empty without one).
  AnsiString FlowStatus() const;
  // The head key values of the data module's last SaveKeyValues, joined
  // with "||".
  AnsiString FlowKeyText() const;
  // Whether the job queue holds a job for the current document.
  bool IsJobQueued();
  // Rows := the sign-off steps of the answer of GetXqApprove; an answer
  // with an error number shows it and leaves Rows unassigned (false).
  bool ParseApproveInfo(const AnsiString& Text, Variant& Rows);
  // The document's pictures through the host's report program: the page
  // files' bytes one after another and their sizes joined with ";".
  // Raises when the report program wrote no picture.
  void MakeFlowPicture(const AnsiString& VoucherFormat, Variant& Picture, AnsiString& Sizes);
  void btnQuendaClick(vcl::TObject* Sender);
  void miGoConfirmClick(vcl::TObject* Sender);
  void miGoUnConfirmClick(vcl::TObject* Sender);
  void miGoInvalidClick(vcl::TObject* Sender);
  void miViewQuendaClick(vcl::TObject* Sender);
  void mConfirmErpClick(vcl::TObject* Sender);
  void mUpdateConfirmClick(vcl::TObject* Sender);

  void Define();

  // --- Confirming, unconfirming and invalidating (frmDoubleConfirm.cpp).
  // Enables a group of the confirm commands: 0 confirm, 1 unconfirm, 2
  // invalidate off, 3 invalidate by the rights, 4 every invalidate command
  // off (a "V" document).
  void SetConfirmCommands(int Group, bool Flag);
  // Shows the transaction's answer [code, coded message, text]; a failure
  // with a coded message of kind "E" aborts silently after the message.
  void ApplyConfirmResult(const Variant& Result, bool Succeeded);
  // Confirms (3) or unconfirms (2) the head rows selected in the browse grid.
  void BatchConfirm(Byte Kind);
  bool BatchChangeConfirm(Byte Kind, int& Answer, bool Ask, bool AskDate);
  // The answer of the question shown for a failed row; 0 when none is asked.
  int BatchConfirmResult(const Variant& Result, bool Succeeded);
  void btnConfirmClick(vcl::TObject* Sender);
  void btnUnConfirmClick(vcl::TObject* Sender);
  void btnInvalidClick(vcl::TObject* Sender);
  void miBBConfirmClick(vcl::TObject* Sender);
  void miBBCancelConfirmClick(vcl::TObject* Sender);
  void DefineConfirmCommands();
  // Invalidates (1) or restores (0) the document: the confirm value into
  // the head and the linked body field, one save; False with the change
  // cancelled when the save fails or raises.
  bool WriteConfirmValue(Byte Kind, bool StepFlag);

 protected:
  bool CheckBodyNotEmpty();
  void ApplyBodyChanges();
  void AfterSuccessfulSave(bool Inserting, bool AutoNumber);
  void FinishSave(bool Inserting);
  // Reads the saved document back at the number the server gave it.
  void ReopenAtSavedNumber();
  void AfterSuccessfulSave50(bool Inserting, bool AutoNumber);
  void SetOKEnabled(bool Enabled);
  void ShowBodyPage();
  void CloneBodyOrRaise();
  void RefreshAfterQuery(bool ReopenBody);
  // The attachment button's picture by whether the document has files.
  void ShowAttachmentImage();
  // Computes Rule into its body field (failures: ReportUDFError).
  void WriteBodyUDFValue(TUDFField* Rule, bool& Reported, bool BuiltInText);
  vcl::TBitmap* LoadStamp(const AnsiString& Name);
  // Whether the head's rules track Field (they then chain its own handler).
  bool IsHeadRuleSource(const vcl::TField* Field) const;
  // Gives the fields that only the body's rules track their own change
  // handlers back, and frees the rules.
  void ReleaseTrackedBodyRules();
  // The stamp picture; none clears it.
  void ShowStamp(vcl::TBitmap* Stamp);
  // The body dataset's in-place control of a field ("Field;Kind;Params").
  void SetBodyControlType(const AnsiString& FieldName, const AnsiString& Control);
  bool CheckBodyKeys(vcl::TDataSet* Body);
};

#if EDITION == 50
// Edition 5.0's sign-off job: the form id, key condition, field values,
// action code, report program, status, key values, the two transaction
// parameters, the send dialog's two values and an empty text (twelve).
std::vector<Variant> SignOffJob50(const TfrmDouble::TFlowJobParts& Parts, const AnsiString& ReportProgram,
                                  const AnsiString& Status);
#endif

}  // namespace dizo
