// The component-line and loss-line windows as a person sees them, in
// simplified Chinese, traditional Chinese and English: their captions and
// texts from the shipped packages, and pictures of both windows (written as
// component-lines-<language>.png and loss-lines-<language>.png beside the
// test) over a configured item's bill.
#include "platform/rtl/CodePage.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBEdit.h"
#include "tests/localisation/ShippedPackages.h"
#include "tests/module/DetailWindowsFixture.h"

namespace dizo::test {
namespace {

// One language's expectations. The code page sets up the fixture and later decodes the windows'
// texts; the folder names the pictures and the test instance. The char8_t texts are UTF-8, so a
// window's text is converted from its code page before it is compared.
struct TLanguage {
  const char* codePage;
  const char* folder;
  const char8_t* footCaption;
  const char8_t* handCaption;
  const char8_t* redact;
};

// The loss-line caption is checked twice, as that window's title and as the hint of the button
// that opens it, so both must keep the same wording.
const TLanguage kLanguages[] = {
    {"936", "CHS", u8"工程变更子单身档", u8"分量损耗信息", u8"维护(&E)"},
    {"950", "CHT", u8"工程變更子單身檔", u8"分量損耗資訊", u8"維護(&E)"},
    {"437", "ENG", u8"Change order components", u8"Loss by quantity", u8"&Edit lines"},
};

UINT CodePageOf(const TLanguage& l) { return UINT(std::stoi(l.codePage)); }
// In C++20 char8_t does not convert to char implicitly; the cast keeps the UTF-8 bytes as they
// are.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Pending messages are handled first, so the picture shows the form after its queued updates. The
// caller owns the returned image and can still measure it once the form has closed.
std::unique_ptr<TBitmap> Shot(TCustomForm& form, const std::string& name) {
  Application->ProcessMessages();
  auto shot = form.GetFormImage();
  shot->SaveToFile((std::filesystem::path(TEST_BINARY_DIR) / (name + ".png")).string());
  return shot;
}

class DetailWindowsLook : public DetailWindowsFixture, public ::testing::WithParamInterface<TLanguage> {
 protected:
  // Set in the constructor because GoogleTest runs it before SetUp, so the code page is known
  // before any set-up work.
  DetailWindowsLook() { UICodePage = GetParam().codePage; }
};

TEST_P(DetailWindowsLook, BothWindowsShowTheirTextsInTheLanguage) {
  const TLanguage& l = GetParam();
  const AnsiString item = FreeConfiguredItem();
  ASSERT_FALSE(item.empty());
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  // A configured item on a body line without component lines makes the window load the item's bill
  // when it is first shown.
  B("TB104")->SetText(item);
  dm->cdsBody1->Post();
  // Filled by the callbacks while the windows are up and checked after ShowModal returns. A
  // picture that is still null means its callback never got that far.
  std::unique_ptr<TBitmap> footShot, handShot;
  AnsiString footCaption, handCaption, redact;
  int lines = 0, losses = 0;
  driver.Answer([&](TCustomForm& form) {
    lines = dm->cdsFoot->RecordCount();
    footCaption = form.Caption();
    redact = Foot()->miRedact->Caption();
    footShot = Shot(form, std::string("component-lines-") + l.folder);
    // The first line with loss lines: its loss-line window.
    ASSERT_TRUE(dm->cdsFoot->Locate("TC033", "Y", {}));
    // Registered before the click, because the click shows the loss-line window modally and
    // returns only after this answer has closed it.
    driver.Answer([&](TCustomForm& hand) {
      losses = dm->cdsHand->RecordCount();
      handCaption = hand.Caption();
      handShot = Shot(hand, std::string("loss-lines-") + l.folder);
      hand.SetModalResult(mrOk);
    });
    Foot()->btnHand->Click();
    // The close query checks the default selections only while the owner is editing, so the state
    // is cleared before the modal result closes the window.
    owner->SetEditState(0);  // closing is checked elsewhere
    form.SetModalResult(mrOk);
  });
  Foot()->ShowModal();
  ASSERT_NE(footShot, nullptr);
  ASSERT_NE(handShot, nullptr);
  EXPECT_GT(lines, 0);
  EXPECT_GT(losses, 0);
  EXPECT_EQ(AnsiToUtf8(footCaption, CodePageOf(l)), U8(l.footCaption));
  EXPECT_EQ(AnsiToUtf8(handCaption, CodePageOf(l)), U8(l.handCaption));
  EXPECT_EQ(AnsiToUtf8(redact, CodePageOf(l)), U8(l.redact));
  EXPECT_GE(footShot->Width(), 389);
  // The tool bar shows its pictures, the visible buttons side by side.
  EXPECT_GT(Foot()->ImageList1->Count(), 11);
  EXPECT_FALSE(Foot()->btnAdd->Visible());
  EXPECT_TRUE(Foot()->btnRedact->Visible());
  EXPECT_GT(Foot()->btnRedact->Left(), 0);
  EXPECT_EQ(AnsiToUtf8(Foot()->btnHand->Hint(), CodePageOf(l)), U8(l.handCaption));
  // Equal left edges would mean that the two buttons lie on top of each other.
  EXPECT_NE(Foot()->btnRedact->Left(), Foot()->btnTC004->Left());
}

// The windows' packages name only their own components and set only texts
// and lines of their lists (a list line keeps its stored value after the tab).
TEST_F(DetailWindowsFixture, ThePackagesNameOnlyTheWindowsTexts) {
  const int packages = ForEachShippedPackage(
      MODULE_PACKAGES_DIR, [&](const std::filesystem::path& shipped, const IXMLDOMNodePtr& root) {
        // The root element's name picks the window whose components the package must match.
        TCustomForm* window = root->nodeName() == "TfrmDizo27FF"   ? static_cast<TCustomForm*>(Foot())
                              : root->nodeName() == "TfrmDIZO27HF" ? static_cast<TCustomForm*>(Hand())
                                                                   : nullptr;
        if (window == nullptr) return;  // another window's package
        IXMLDOMNodeListPtr children = root->childNodes();
        for (int i = 0; i < children->length(); ++i) {
          IXMLDOMNodePtr child = children->item(i);
          if (child->nodeType() != NODE_ELEMENT) continue;
          SCOPED_TRACE(child->nodeName());
          TComponent* component = window->FindComponent(child->nodeName());
          // An element whose single attribute is Msg holds a message and names no component, so it
          // is skipped before the lookup result is required.
          const bool message = child->attributes()->length() == 1 && child->attributes()->getNamedItem("Msg");
          if (message) continue;
          ASSERT_NE(component, nullptr);
          IXMLDOMNamedNodeMapPtr attributes = child->attributes();
          for (int a = 0; a < attributes->length(); ++a) {
            const AnsiString name = attributes->item(a)->nodeName();
            const AnsiString value = attributes->item(a)->text();
            SCOPED_TRACE(name);
            // The number after the prefix is the zero-based list line: "Items_2" gives 2, which
            // must exist before its value is read.
            if (name.rfind("Items_", 0) == 0) {
              auto* list = dynamic_cast<TwwDBComboBox*>(component);
              ASSERT_NE(list, nullptr);
              const int n = std::stoi(name.substr(6));
              ASSERT_LT(n, list->Items()->Count());
              // "Text\t3" is compared as "3". Without a tab, npos + 1 wraps to 0 and the whole
              // value is compared.
              EXPECT_EQ(value.substr(value.find('\t') + 1), list->ItemValue(n));
            } else if (name.rfind("Lines_", 0) == 0) {
              EXPECT_LT(std::stoi(name.substr(6)), 25);
            } else {
              EXPECT_TRUE(name == "Caption" || name == "Hint");
            }
          }
        }
      });
  // Keeps the test from passing with nothing checked when the directory yields no packages.
  EXPECT_GE(packages, 6);
}

// The folder becomes the test name's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, DetailWindowsLook, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace dizo::test
