// The document window's quick search: the search dialog MzSearchDialog1 with
// its texts MzUserIntl1, made once per window on the first search. The
// dialog's captions and messages are the system's Chinese texts in the
// interface's code page, and its own English ones in an English interface;
// a blank search text and a search without a match show E 000032.
#include "dialogs/MzSearch.h"
#include "forms/frmBase.h"
#include "kernel/Brokers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"

namespace dizo {

using namespace vcl;

namespace {

bool EnglishInterface(TfrmBase& Window) { return Window.GetUICodePage() == "437"; }

// The window's dialog texts, made with the window.
TMzUserIntl* SearchTexts(TfrmBase& Window) {
  if (auto* intl = As<TMzUserIntl>(Window.FindComponent("MzUserIntl1"))) return intl;
  auto* intl = new TMzUserIntl(&Window);
  intl->SetName("MzUserIntl1");
  if (EnglishInterface(Window)) return intl;
  auto ui = [&](const char* gb) { return Window.ConvertToUI(gb); };
  TMzUserMessages* m = intl->UserMessages();
  m->SearchedTextBlank = ui("查找的值不可为空。");
  m->SearchedTextNotFound = ui("\"%s\"没有找到");
  TMzUserDialogInfo* t = intl->UserDialogInfo();
  t->BtnClose = ui("关闭(&O)");
  t->BtnNext = ui("查找下一个(&N)");
  t->ChkCaseSentitive = ui("区分大小写(&C)");
  t->ChkWholeWords = ui("全字匹配(&W)");
  t->GrpDirection = ui("方向");
  t->GrpFields = ui("查找栏位(&S)");
  t->GrpOptions = ui("选项");
  t->GrpOrigin = ui("起点");
  t->LblSearchText = ui("查找内容(&T)");
  t->RbBackward = ui("向上(&B)");
  t->RbForward = ui("向下(&D)");
  t->RbFromBeginning = ui("从头开始(&E)");
  t->RbFromCursor = ui("从当前笔(&F)");
  return intl;
}

// The search component of the window, with its four handlers.
class TQuickSearchHandlers : public TComponent {
  VCL_CLASS(TQuickSearchHandlers, TComponent)
  TQuickSearchHandlers(TfrmBase& Window, TMzSearchDialog& Dialog) : TComponent(&Window), window_(Window) {
    Dialog.OnInitDialog = TMzOnInitSearchDlgEvent(this, &TQuickSearchHandlers::InitDialog);
    Dialog.BeforeSearch = TMzOnInitSearchDlgEvent(this, &TQuickSearchHandlers::BeforeSearch);
    Dialog.AfterSearch = TMzAfterExecuteEvent(this, &TQuickSearchHandlers::AfterSearch);
    Dialog.OnSelectField = TMzSelectFieldEvent(this, &TQuickSearchHandlers::SelectField);
  }

  void InitDialog(TObject* Sender, TfrmSearchDlg* Dialog) {
    auto* search = static_cast<TMzSearchDialog*>(Sender);
    if (window_.ToolBar1 != nullptr) Dialog->Font()->Assign(window_.ToolBar1->Font());
    Dialog->SetCaption(search->Caption);
    // The grid's selected field is offered first.
    try {
      if (TField* f = search->SearchGrid() != nullptr ? search->SearchGrid()->SelectedField() : nullptr) {
        const int i = Dialog->cbbFields->Items()->IndexOf(f->DisplayLabel());
        if (i >= 0) Dialog->cbbFields->SetItemIndex(i);
      }
    } catch (const Exception&) {
    }
  }
  void BeforeSearch(TObject* Sender, TfrmSearchDlg* Dialog) {
    if (!Trim(Dialog->cbbText->Text()).empty()) return;
    ShowCoded(Messages(Sender).SearchedTextBlank);
    Abort();
  }
  void AfterSearch(TObject* Sender, TfrmSearchDlg* Dialog, bool& Found) {
    if (!Found) ShowCoded(Format(Messages(Sender).SearchedTextNotFound, {Dialog->cbbText->Text()}));
  }
  void SelectField(TObject* Sender, TfrmSearchDlg*, const AnsiString& FieldName, const AnsiString&) {
    auto* search = static_cast<TMzSearchDialog*>(Sender);
    if (search->SearchGrid() == nullptr || search->GetDataSet() == nullptr) return;
    if (TField* f = search->GetDataSet()->FindField(FieldName)) search->SearchGrid()->SetSelectedField(f);
  }

 private:
  static const TMzUserMessages& Messages(TObject* Sender) {
    return static_cast<TMzSearchDialog*>(Sender)->Messages();
  }
  void ShowCoded(const AnsiString& Text) {
    if (window_.Broker != nullptr)
      window_.Broker->MsgBox("E", "000032", {Text});
    else
      MessageDlg(Text, mtError, {mbOK}, 0);
  }
  TfrmBase& window_;
};
VCL_IMPLEMENT_CLASS(TQuickSearchHandlers)

TMzSearchDialog* SearchDialog(TfrmBase& Window) {
  if (auto* d = As<TMzSearchDialog>(Window.FindComponent("MzSearchDialog1"))) return d;
  auto* d = new TMzSearchDialog(&Window);
  d->SetName("MzSearchDialog1");
  d->Caption = EnglishInterface(Window) ? AnsiString("Quick find") : Window.ConvertToUI("快速定位");
  d->CaseSensitive = false;
  d->Direction = sdForward;
  d->Origin = soFromCursor;
  d->SortFields = sfSortByFieldName;
  d->ShowMessages = false;
  d->SetUserIntl(SearchTexts(Window));
  new TQuickSearchHandlers(Window, *d);
  return d;
}

}  // namespace

void ShowQuickSearch(TfrmBase& Window, TwwDBGrid& Grid) {
  TMzSearchDialog* dialog = SearchDialog(Window);
  dialog->SetSearchGrid(&Grid);
  dialog->Execute();
}

}  // namespace dizo
