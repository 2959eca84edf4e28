// The change-order window with the application server in process, opened
// through the library's controller as the host opens it, over a copy of the
// demo database; the host's services answer from that database (system
// values can be overridden), and the modal driver answers and records every
// dialog and message.
#pragma once

#include <gtest/gtest.h>

#include "dialogs/DialogRegistration.h"
#include "host/MTCtrller.h"
#include "module/frmDizo27.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Glyphs.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {

using namespace vcl;

class Dizo27Window : public ::testing::Test {
 protected:
  Dizo27Window() : saved_(frmRadicalClass) {
    frmRadicalClass = TfrmDizo27::StaticClass();
    // As the library's start-up does.
    RegisterDocumentDialogs();
    SetGlyphLibraryFolder(ZARADA_CLIENT_DIR);
  }
  ~Dizo27Window() override {
    controller_.reset();
    window_.reset();
    frmRadicalClass = saved_;
  }

  // Opens the window through the controller, as the host does, in the
  // host's mode (2: browse) and shows it.
  TfrmDizo27* OpenByController(int Mode = 2) {
    controller_ = std::make_unique<TDLLMTCtrller>();
    controller_->FHost = OleObject(world.env.host);
    EXPECT_EQ(controller_->Open(TFormsWorld::HostParams()), 0);
    auto* w = dynamic_cast<TfrmDizo27*>(controller_->Form());
    if (w == nullptr) return nullptr;
    // The test program is no program of the server's (E 000004 at the
    // start): the demo administrator's rights text.
    w->ParseRights("X,Y,N,YYYYYYYYYYYY", "'G01'", "");
    w->ApplyRights();
    driver.Records.clear();
    controller_->SetMode(Mode, 0xFF, Variant());
    controller_->SetVisible(1);
    Application->ProcessMessages();
    return w;
  }
  // Opens the window as the program DIZO27C.so of the demo, in browse.
  TfrmDizo27* Open() {
    window_.reset(static_cast<TfrmDizo27*>(CreateForm(TfrmDizo27::StaticClass(), nullptr)));
    window_->SetProgramFile(kPluginFile);
    window_->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(window_->Initialize(TFormsWorld::HostParams()));
    window_->Show();
    Application->ProcessMessages();
    return window_.get();
  }
  TDLLMTCtrller& Controller() { return *controller_; }

  // The host's look-up window calls (their 14-element argument arrays).
  std::vector<Variant> LookupCalls() const {
    std::vector<Variant> out;
    for (const auto& call : world.env.host->F2Window->Calls)
      if (call.Name == "F2GetData") out.push_back(call.Args[0]);
    return out;
  }
  std::vector<TModalRecord> Messages() const {
    std::vector<TModalRecord> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }

  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;

 private:
  TClass saved_;
  std::unique_ptr<TDLLMTCtrller> controller_;
  struct TFree {
    void operator()(TCustomForm* form) const {
      if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
    }
  };
  std::unique_ptr<TfrmDizo27, TFree> window_;
};

}  // namespace dizo::test
