// TfrmSimpleBody: a small window with one data grid over the rows of a
// detail dataset nested under a record of its owner document window. It is
// created by the owner with the owner as owner, uses the owner's broker,
// converter, rights and data module, and works on the owner's datasets: while
// it exists it has taken over the events of its detail dataset, of that
// dataset's master and of the grid's data source, each chained to the handler
// that was there before (and handed back when the window goes). Rows are
// edited only after the user switches the grid into edit mode ("维护" or F7);
// nothing is saved by this window: the rows travel with the owner's document.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "controls/FDBGrid.h"
#include "forms/frmBase.h"
#include "kernel/FieldCache.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

namespace vcl {
class TImageList;
class TPanel;
class TToolButton;
class TMenuItem;
}  // namespace vcl

namespace dizo {

using vcl::TDataSetNotifyEvent;

// The caption's colour of the key columns' titles: RGB(0, 200, 200).
inline constexpr vcl::TColor DetailKeyTitleColor = 0x00C8C800;
// What a new row's leading text keys hold while the master has no keys yet.
inline constexpr const char* PendingKeyText = "~~~~~~~~~~~~~~~~~~~~";

// A dataset event taken over from its holder: the handler found there, the
// window's own one, and the hand-back that restores the first while the
// second is still installed.
template <class Event>
class TTakenEvent {
 public:
  void Take(Event& Slot, const Event& Own) {
    slot_ = &Slot;
    saved_ = Slot;
    own_ = Own;
    Slot = Own;
  }
  // Restores the saved handler when the slot still holds the window's own.
  void GiveBack() {
    if (slot_ != nullptr && *slot_ == own_) *slot_ = saved_;
    slot_ = nullptr;
  }
  // Forgets the slot (its holder is gone).
  void Drop() { slot_ = nullptr; }
  const Event& Saved() const { return saved_; }
  template <class... A>
  void CallSaved(A&&... Args) const {
    if (saved_) saved_(std::forward<A>(Args)...);
  }

 private:
  Event* slot_ = nullptr;
  Event saved_;
  Event own_;
};

class TfrmSimpleBody : public TfrmBase {
  VCL_CLASS(TfrmSimpleBody, TfrmBase)
  explicit TfrmSimpleBody(vcl::TComponent* AOwner);
  ~TfrmSimpleBody() override;

  // --- Components (beyond TfrmBase's).
  vcl::TToolButton* btnRedact = nullptr;
  vcl::TPanel* Panel1 = nullptr;
  TFDBGrid* DBGrid = nullptr;
  // The sort marks of the grid's titles: 0 ascending, 1 descending (edition
  // 5.0's titles do not sort: it has none).
  vcl::TImageList* SortMapList = nullptr;
  vcl::TMenuItem* miRedact = nullptr;

  // --- State.
  vcl::TDataSource* DetailSource = nullptr;
  vcl::TDataSet* DetailDataSet = nullptr;
  vcl::TDataSet* MasterDataSet = nullptr;
  vcl::TDataSet* TopMaster = nullptr;
  AnsiString MasterKeys, DetailKeys;  // ","-separated, pairwise
  AnsiString MasterDetailMap;         // "master->detail" pairs copied into new rows
  AnsiString SerialField;             // numbered automatically in new rows
  bool SkipLastKeyCheck = false;      // the last detail key is not required
  bool EditMode = false;
  bool CloseOnDblClick = false;
  vcl::TClientDataSet* DetailClone = nullptr;  // duplicate and serial checks

  // --- Virtual operations introduced, in their order.
  // Enters edit mode: False unless the detail is browsing; the clone is
  // re-cloned; an empty detail starts a row (and gives False).
  virtual bool StartEdit();
  // The keys of a new detail row (master keys, pending keys, serial, map).
  virtual void FillKeyFields();
#if EDITION == 50
  // After a detail post or delete while the master is edited: DetailClone
  // copies the detail's rows again ("simple body clone error!!" when not).
  virtual void DetailChanged();
#else
  virtual void DetailChanged() {}
#endif
  // Dynamic operations.
  virtual void PrepareDetailPost() {}
  virtual bool RejectDetailRecord() { return false; }
  virtual bool CheckDetailValue() { return false; }
  // Raises (after its message) when the current line may not be deleted;
  // every delete path (the command and Ctrl+Delete) asks it before its
  // question.
  virtual void RefuseDeletion() {}

  // --- Overrides.
  void InitControls() override;
  void InitSysParams() override;
  void InitDefaults() override;
  void UpdateActions() override;
  bool AddRecord(bool Prepare) override;
  bool EditRecord() override;
  bool DeleteRecord(bool Ask) override;
  bool SaveRecord() override;
  bool CancelEdit(bool Ask) override;
  bool CheckRequired(vcl::TDataSet* DataSet) override;
  void LoadGridLayouts() override;
  void GetHelpContext(const AnsiString& Base, AnsiString& Context) override;

  // --- Operations the owner and the detail windows call.
  // Whether another row of DetailClone has the same values of the
  // "+"-joined fields (default: the field itself) as the current row.
  bool DetailKeyExists(vcl::TField* Field, const AnsiString& Fields = "");
  // Rewrites the master keys into every detail row (the owner's save of a
  // new document). A row that cannot be posted stops it: the row's edit is
  // cancelled and EAbort follows the message naming the row.
  void SyncDetailKeys();
  void SetEditMode(bool On);
  // Re-clones DetailClone from the detail's cursor (edition 5.0: copies the
  // detail's rows into it); false when that failed.
  bool RefreshClone();
  // DetailClone as a clone of the detail under the master's current record:
  // re-cloned only when it is not one yet or the master moved since.
  bool EnsureClone();
  // Whether the detail dataset is editing or inserting.
  bool DetailEditing() const;
  // Whether the detail dataset is open and holds rows.
  bool DetailHasRows() const;

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Closing frees nothing: the window lives as long as its owner.
  void FormClose(TObject* Sender, vcl::TCloseAction& Action) {}
  void FormDestroy(TObject* Sender);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormResize(TObject* Sender);
  void btnRedactClick(TObject* Sender);
  void miRedactClick(TObject* Sender);
  void miOKClick(TObject* Sender);
  void miCancelClick(TObject* Sender);
  void miFirstClick(TObject* Sender);
  void miPriorClick(TObject* Sender);
  void miNextClick(TObject* Sender);
  void miLastClick(TObject* Sender);
  void SimpleBodyCustomDlg(TObject* Sender);
#if EDITION == 50
  // The rows alternate their backgrounds (fixed cells excepted).
  void DBGridCalcCellColors(TObject* Sender, vcl::TField* Field, vcl::TGridDrawState State, bool Highlight,
                            vcl::TFont* AFont, vcl::TBrush* ABrush);
#else
  void DBGridCalcCellColors(TObject* Sender, vcl::TField* Field, vcl::TGridDrawState State, bool Highlight,
                            vcl::TFont* AFont, vcl::TBrush* ABrush) {}
#endif
  void DBGridCalcTitleAttributes(TObject* Sender, const AnsiString& AFieldName, vcl::TFont* AFont,
                                 vcl::TBrush* ABrush, vcl::TAlignment& ATitleAlignment);
  void DBGridTitleButtonClick(TObject* Sender, const AnsiString& AFieldName);
  void DBGridDblClick(TObject* Sender);
  void DBGridKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void DBGridCalcTitleImage(TObject* Sender, vcl::TField* Field, vcl::TwwTitleImageAttributes& Attributes);

  // --- The taken-over events.
  void MasterAfterOpen(vcl::TDataSet* DataSet);
  void MasterNewRecord(vcl::TDataSet* DataSet);
  void DetailBeforePost(vcl::TDataSet* DataSet);
  void DetailAfterPost(vcl::TDataSet* DataSet);
  void DetailAfterOpen(vcl::TDataSet* DataSet);
  void DetailAfterScroll(vcl::TDataSet* DataSet);
  void DetailAfterDelete(vcl::TDataSet* DataSet);
  void DetailNewRecord(vcl::TDataSet* DataSet);
  void DetailStateChange(TObject* Sender);

  void Define();

 protected:
  // The owner document window (nullptr when the owner is none).
  TfrmBase* OwnerWindow() const;
  // The detail as a client dataset (nullptr when it is none).
  vcl::TCustomClientDataSet* DetailClient() const;
  // The owner's edit state: 1 edit, 2 insert, 0 browse.
  int OwnerEditState() const;
  // Copies the master's key values into the detail's key fields.
  void CopyMasterKeys();
  // The record counter of status panel 3.
  void ShowRecordCount();
  // The names of MasterKeys and DetailKeys, upper-cased, without sort
  // directions; a list is parsed again only when its text changed.
  const std::vector<AnsiString>& MasterKeyNames() const;
  const std::vector<AnsiString>& DetailKeyNames() const;
  // The fields of the detail and of the master, each name looked up once.
  TFieldCache& DetailFields();
  TFieldCache& MasterFields();
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  void TakeOverEvents();
  void GiveBackEvents();
  // Stamps the system columns of a new row.
  void StampNewRow();
  TTakenEvent<TDataSetNotifyEvent> masterAfterOpen_, masterNewRecord_;
  TTakenEvent<TDataSetNotifyEvent> beforePost_, afterPost_, afterOpen_, afterDelete_, newRecord_,
      afterScroll_;
  TTakenEvent<vcl::TNotifyEvent> stateChange_;
  bool redactBusy_ = false;
  // The key lists last parsed and their names.
  mutable std::optional<std::pair<AnsiString, std::vector<AnsiString>>> masterKeyNames_, detailKeyNames_;
  // The required-field list built of the detail keys, and what it was built
  // of: the key list, whether the last key was left out, the dataset's name.
  struct TKeyRequired {
    AnsiString Keys;
    bool SkipLast = false;
    AnsiString DataSetName;
    AnsiString List;  // empty: no key to check
  };
  std::optional<TKeyRequired> keyRequired_;
  // The master's record the clone was made under (empty: no clone yet).
  AnsiString cloneMaster_;
  std::unique_ptr<TFieldCache> detailFields_, masterFields_;
};

// Whether the dataset is editing or inserting.
bool IsEditing(const vcl::TDataSet* DataSet);
// Widens the visible fields whose display width is narrower than their
// label, so that a grid's titles are not cut.
void WidenFieldsToTitles(vcl::TDataSet* DataSet);

}  // namespace dizo
