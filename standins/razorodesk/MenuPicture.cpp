#include "standins/razorodesk/MenuPicture.h"

#include <memory>
#include <vector>

#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/MenuPopup.h"

namespace razorodesk {

bool SaveMenuPicture(vcl::TCustomForm* Form, const vcl::AnsiString& ItemName, const vcl::AnsiString& File) {
  // A popup menu of the window is shown as it is, below the window's menu bar.
  if (auto* menu = Form != nullptr ? vcl::As<vcl::TPopupMenu>(Form->FindComponent(ItemName)) : nullptr) {
    if (menu->Items()->Count() == 0) return false;
    menu->Popup(Form->Left() + 8, Form->Top() + 24);
    std::unique_ptr<vcl::TBitmap> picture = vcl::qt::GrabPopupMenu();
    vcl::qt::ClosePopupMenu();
    if (picture->Width() == 0) return false;
    picture->SaveToFile(File);
    return true;
  }
  auto* item = Form != nullptr ? vcl::As<vcl::TMenuItem>(Form->FindComponent(ItemName)) : nullptr;
  if (item == nullptr || item->Count() == 0) return false;
  // The sub-items move into a popup menu for the picture and back afterwards.
  auto popup = std::make_unique<vcl::TPopupMenu>(nullptr);
  std::vector<vcl::TMenuItem*> items;
  while (item->Count() > 0) {
    vcl::TMenuItem* sub = item->Items(0);
    item->Remove(sub);
    popup->Items()->Add(sub);
    items.push_back(sub);
  }
  if (item->OnClick) item->OnClick(item);  // the opening handler (enabling)
  popup->Popup(Form->Left() + 8, Form->Top() + 24);
  std::unique_ptr<vcl::TBitmap> picture = vcl::qt::GrabPopupMenu();
  vcl::qt::ClosePopupMenu();
  for (vcl::TMenuItem* sub : items) {
    popup->Items()->Remove(sub);
    item->Add(sub);
  }
  if (picture->Width() == 0) return false;
  picture->SaveToFile(File);
  return true;
}

}  // namespace razorodesk
