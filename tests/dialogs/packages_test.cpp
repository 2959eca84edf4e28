// The dialogs' shipped language packages: each parses, belongs to a dialog
// class, and names only messages or components of that dialog with text
// properties.
#include <gtest/gtest.h>

#include "dialogs/ColorQBEForm.h"
#include "dialogs/DocuConditionCF.h"
#include "dialogs/MzConfirmDateForm.h"
#include "dialogs/MzCopy.h"
#include "dialogs/MzQBE.h"
#include "dialogs/ShowStatusCF.h"
#include "dialogs/frmFArray.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "localisation/LanguageController.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tests/localisation/ShippedPackages.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Creates eleven dialogs over one window and keeps them in a map by class name, then lets
// ForEachShippedPackage hand over the root element of one package after another. The root's name
// picks the dialog, a child element's name picks a component on it, and the attributes are checked
// against that component's properties. No text is applied here; the dialogs serve as the reference
// for names and properties, so they must live until the walk is done.
TEST(DialogPackages, ParseAndNameOnlyExistingComponentsAndTexts) {
  TDialogsWorld w;
  std::map<std::string, TCustomForm*> dialogs = {
      {"TfrmMzDialog", w.NewDialog<TfrmMzDialog>()},
      {"TMzConfirmDateForm", w.NewDialog<TMzConfirmDateForm>()},
      {"TfrmFArray", static_cast<TCustomForm*>(CreateForm(TfrmFArray::StaticClass(), w.window.get()))},
      {"TColorQBEForm", CreateColorQBEForm(w.window.get(), nullptr)},
      {"TfrmOptions", w.NewDialog<TfrmOptions>()},
      {"TQBEForm", w.NewDialog<TQBEForm>()},
      {"TfrmShowStatus", w.NewDialog<TfrmShowStatus>()},
      {"TfrmSetXQINFO", w.NewDialog<TfrmSetXQINFO>()},
      {"TfrmXqInfo", static_cast<TCustomForm*>(CreateForm(TfrmXqInfo::StaticClass(), w.window.get()))},
      {"TfrmCopy", static_cast<TCustomForm*>(CreateForm(TfrmCopy::StaticClass(), w.window.get()))}};
  // Its owner is the query dialog, so it can be created only after the map holds TQBEForm.
  dialogs["TfrmDocuCondition"] =
      static_cast<TCustomForm*>(CreateForm(TfrmDocuCondition::StaticClass(), dialogs["TQBEForm"]));
  const int packages = ForEachShippedPackage(
      DIALOGS_PACKAGES_DIR, [&](const std::filesystem::path&, const IXMLDOMNodePtr& root) {
        // A failed ASSERT leaves just this callback, not the test; it also keeps operator[] from
        // adding a null dialog for an unknown name.
        ASSERT_EQ(dialogs.count(root->nodeName()), 1u) << root->nodeName();
        TCustomForm* dialog = dialogs[root->nodeName()];
        IXMLDOMNodeListPtr children = root->childNodes();
        for (int i = 0; i < children->length(); ++i) {
          IXMLDOMNodePtr child = children->item(i);
          if (child->nodeType() != NODE_ELEMENT) continue;
          SCOPED_TRACE(child->nodeName());
          TComponent* component = dialog->FindComponent(child->nodeName());
          IXMLDOMNamedNodeMapPtr attributes = child->attributes();
          for (int a = 0; a < attributes->length(); ++a) {
            const AnsiString name = attributes->item(a)->nodeName();
            if (name == "Msg") continue;  // a message text
            ASSERT_NE(component, nullptr);
            if (name.rfind("Items_", 0) == 0) {  // a line of a list's items
              EXPECT_NE(GetPropInfo(component, "Items"), nullptr) << name;
              continue;
            }
            EXPECT_TRUE(name == "Caption" || name == "Hint") << name;
            EXPECT_NE(GetPropInfo(component, name), nullptr) << name;
          }
          EXPECT_TRUE(component != nullptr || attributes->getNamedItem("Msg") != nullptr);
        }
      });
  // Without an exact count, an empty directory would pass with nothing checked.
  EXPECT_EQ(packages, 33);
  // TQBEForm owns this form and frees it with itself, so it goes first and leaves the map;
  // otherwise the loop would free it twice.
  dialogs["TfrmDocuCondition"]->Free();
  dialogs.erase("TfrmDocuCondition");
  for (auto& [name, dialog] : dialogs) dialog->Free();
}

}  // namespace
}  // namespace dizo::test
