// The query dialog as the document windows see it: the window prepares it
// with its head (and, master-detail, its body), shows it for each query and
// reads the condition, order and top rows back. The dialog itself lives in
// dialogs/ and registers its factory at load; without a registered factory
// the windows have no query dialog and keep their query command disabled.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Types.h"

namespace vcl {
class TComponent;
class TDataSet;
}  // namespace vcl

namespace dizo {

using vcl::AnsiString;

class IQueryDialog {
 public:
  virtual ~IQueryDialog() = default;
  // Binds the head: dataset, table, key fields, select list; HideTopRows
  // hides the top-rows box.
  virtual void Prepare(vcl::TDataSet* DataSet, const AnsiString& TableName, const AnsiString& KeyFields,
                       const AnsiString& SelectList, bool HideTopRows) = 0;
  // Binds the body of a master-detail window; BodyJoins is the text of the
  // body's select statement between its table and WHERE.
  virtual void PrepareBody(vcl::TDataSet* DataSet, const AnsiString& BodyTable,
                           const AnsiString& BodyKeyFields, const AnsiString& BodySelectList,
                           const AnsiString& BodyJoins) = 0;
  // Selects the top-rows item N, inserting it first when missing.
  virtual void SetTopRows(int N) = 0;
  virtual int GetTopRows() = 0;
  // Shows the dialog modally; on OK sets Where and OrderBy and returns true,
  // otherwise leaves both unchanged.
  virtual bool Execute(AnsiString& Where, AnsiString& OrderBy) = 0;
  // The last condition without showing the dialog (after ApplyScheme).
  virtual void GetCondition(AnsiString& Where, AnsiString& OrderBy) = 0;
  // The last condition, not converted (requery).
  virtual void GetWhereText(AnsiString& Where) = 0;
  virtual AnsiString LastOrderBy() const = 0;
  // Unpacks a saved scheme's text onto its page; false on any failure.
  virtual bool ApplyScheme(int Page, const AnsiString& Text) = 0;
  // The dialog as a component of its owner window (owned by it).
  virtual vcl::TComponent* Component() = 0;
};

// What the dialog asks of the window that owns it, when the window offers
// the saved schemes in its query button's menu: the menu is loaded again
// after a scheme was saved or deleted (a renamed scheme's item in the menu
// named "mnCondition" is renamed by the dialog itself).
class IQueryDialogOwner {
 public:
  virtual ~IQueryDialogOwner() = default;
  virtual void LoadConditionMenu() = 0;
};

// Makes the query dialog owned by a window (the dialog's component is owned
// by Owner and freed with it; the returned pointer is not owning).
using TQueryDialogFactory = std::function<IQueryDialog*(vcl::TComponent* Owner)>;

// Registers the factory (the dialog's library does this at load; tests may
// register a scripted one). An empty function unregisters.
void RegisterQueryDialogFactory(TQueryDialogFactory Factory);
// A new dialog owned by Owner, or nullptr without a registered factory.
IQueryDialog* CreateQueryDialog(vcl::TComponent* Owner);

}  // namespace dizo
