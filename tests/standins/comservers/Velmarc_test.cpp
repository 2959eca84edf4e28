// "Velmarc.Class1" created through the registry as the program creates it:
// the pager window (answered by the modal driver) and the notice it puts
// into the host's message centre by WM_COPYDATA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/automation/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/TestFolder.h"

namespace {

using namespace vcl;

class Velmarc : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = test::MakeTestFolder("velmarc");
    std::ofstream reg(folder_ + "/registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Velmarc.Class1]\r\n\"InprocServer32\"=\""
        << VELMARC_SERVER_LIBRARY << "\"\r\n";
    reg.close();
    setenv("REGISTRY_FILE", (folder_ + "/registry.reg").c_str(), 1);
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  void SetUp() override { pager_ = CreateOleObject("Velmarc.Class1"); }
  void TearDown() override {
    if (host_ != 0) UnregisterForeignWindow(host_);
  }
  // The host's main window, recording the WM_COPYDATA texts it gets.
  void StartHost() {
    host_ =
        RegisterForeignWindow("VAD_Zarada_MainMenu", "RazoroDesk", [this](HWND, UINT msg, WPARAM, LPARAM l) {
          if (msg != WM_COPYDATA) return LRESULT(0);
          const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
          received_.emplace_back(static_cast<const char*>(data->lpData));
          return LRESULT(1);
        });
  }
  Variant Show(Variant& user, const char* key) {
    return pager_.Invoke(
        "ShowSendRazoro",
        {Variant::ByRef(user), VarArrayOf({Variant("01"), Variant("DIZO27")}), Variant(key), Variant()});
  }
  template <class T>
  static T* Find(TCustomForm& form, const char* name) {
    auto* c = As<T>(form.FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  static std::string folder_;
  OleObject pager_;
  HWND host_ = 0;
  std::vector<std::string> received_;
};
std::string Velmarc::folder_;

TEST_F(Velmarc, SendPutsTheNoticeIntoTheMessageCentre) {
  StartHost();
  TScriptedModalDriver driver;
  driver.Answer([&](TCustomForm& form) {
    EXPECT_EQ(form.Caption(), "Mz Pager");
    EXPECT_EQ(Find<TEdit>(form, "edtSender")->Text(), "admin");
    EXPECT_TRUE(Find<TEdit>(form, "edtSender")->ReadOnly);
    // The key is shown as plain text, an ampersand included.
    auto* document = Find<TLabel>(form, "lblDocument");
    EXPECT_EQ(document->Caption(), "01 DIZO27 ECO-1 <b>&x");
    EXPECT_FALSE(document->ShowAccelChar);
    // Send without a recipient asks for one and keeps the window.
    Find<TButton>(form, "btnSend")->Click();
    EXPECT_EQ(form.ModalResult(), mrNone);
    Find<TEdit>(form, "edtRecipients")->SetText("  bob, carol ");
    Find<TMemo>(form, "memNote")->SetText("please sign\r\nA&B");
    form.Show();
    Application->ProcessMessages();
    std::filesystem::path shot = std::filesystem::path(TEST_BINARY_DIR) / "mz_pager.png";
    form.GetFormImage()->SaveToFile(shot.string());
    Find<TButton>(form, "btnSend")->Click();
  });
  driver.AnswerWith(mrOk);  // the message asking for a recipient
  Variant user("admin");
  EXPECT_TRUE(Show(user, "ECO-1 <b>&x").AsBoolean());
  EXPECT_EQ(user.AsString(), "admin");
  ASSERT_EQ(driver.Records.size(), 2u);
  // The message is recorded first: the pager's record is made when its answer ends.
  EXPECT_TRUE(driver.Records[0].IsMessage);
  EXPECT_EQ(driver.Records[0].Type, mtWarning);
  EXPECT_EQ(driver.Records[1].Caption, "Mz Pager");
  EXPECT_EQ(driver.Records[1].Result, mrOk);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0],
            "KQNT:Mz Pager$$<b>admin &gt; bob, carol</b>: please sign<br>A&amp;B [01 DIZO27 ECO-1 "
            "&lt;b&gt;&amp;x]");
}

TEST_F(Velmarc, CancelSendsNothing) {
  StartHost();
  TScriptedModalDriver driver;
  driver.AnswerByClicking("btnCancel");
  Variant user("admin");
  EXPECT_FALSE(Show(user, "ECO-1").AsBoolean());
  EXPECT_TRUE(received_.empty());
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Caption, "Mz Pager");
}

TEST_F(Velmarc, SendWithoutTheHostsWindowFails) {
  TScriptedModalDriver driver;
  driver.Answer([&](TCustomForm& form) {
    Find<TEdit>(form, "edtRecipients")->SetText("bob");
    Find<TButton>(form, "btnSend")->Click();
  });
  Variant user("admin");
  EXPECT_THROW(Show(user, "ECO-1"), EOleError);
}

}  // namespace
