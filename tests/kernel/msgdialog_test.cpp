// The message facility: texts by kind and number from the host, blanks and
// conversion by code page, the question line of "T", buttons, captions,
// default button, font, the abort of a cancelled "W" and the after-message
// hook; answered by the modal test driver.
#include "kernel/MsgDialog.h"

#include <gtest/gtest.h>

#include "kernel/Brokers.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;

// The code page outlives a single test, so it is saved before 936 is set and put back afterwards;
// a test may change it in between. The host answers through the broker's WorkManager, the owner
// supplies the interface settings and counts the after-message calls, and the driver plays the
// user: an answer is queued before MsgBox is called, and the dialog is then read from Records.
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedAcp = GetACP();
    SetACP(936);
    broker = new TBrokers(&owner);
    broker->WorkManager = OleObject(host);
  }
  void TearDown() override { SetACP(savedAcp); }

  UINT savedAcp = 936;
  test::TFakeOwner owner;
  std::shared_ptr<test::TFakeHostManager> host = std::make_shared<test::TFakeHostManager>();
  TBrokers* broker = nullptr;
  TScriptedModalDriver driver;
};

TEST(MessageKinds, KindTable) {
  using B = TMsgDlgButtons;
  // The letter in asked is the one the host gets, which differs from kind in the first row alone.
  struct Case {
    const char* kind;
    int edition;
    const char* asked;
    TMsgDlgType type;
    B buttons;
    bool question, abort;
  };
  // Edition decides what "T" means: at 90 it borrows the E text and asks a question, at 50 it
  // stays T with a single OK. The last two rows show the fallback: case matters, so "e" and the
  // empty kind keep their own text and get mtCustom with OK.
  for (const Case& c : {
           Case{"T", 90, "E", mtError, B{mbYes, mbNo, mbCancel, mbYesToAll}, true, false},
           Case{"T", 50, "T", mtCustom, B{mbOK}, false, false},
           Case{"C", 90, "C", mtWarning, B{mbOK, mbCancel}, false, false},
           Case{"D", 90, "D", mtWarning, B{mbYes, mbNo, mbCancel}, false, false},
           Case{"E", 90, "E", mtError, B{mbOK}, false, false},
           Case{"I", 50, "I", mtInformation, B{mbOK}, false, false},
           Case{"Q", 90, "Q", mtConfirmation, B{mbOK, mbCancel}, false, false},
           Case{"W", 90, "W", mtWarning, B{mbOK, mbCancel}, false, true},
           Case{"e", 90, "e", mtCustom, B{mbOK}, false, false},
           Case{"", 90, "", mtCustom, B{mbOK}, false, false},
       }) {
    const TMessageKind k = MessageKindOf(c.kind, c.edition);
    EXPECT_EQ(k.HostKind, c.asked) << c.kind;
    EXPECT_EQ(k.DlgType, c.type) << c.kind;
    EXPECT_EQ(k.Buttons, c.buttons) << c.kind;
    EXPECT_EQ(k.Question, c.question) << c.kind;
    EXPECT_EQ(k.AbortOnCancel, c.abort) << c.kind;
  }
  EXPECT_EQ(ButtonCaption("YesToAll"), "全是(&A)");
  EXPECT_EQ(ButtonCaption("NoToAll"), "全否(&o)");
  EXPECT_EQ(ButtonCaption("Close"), "Close");
  EXPECT_EQ(ButtonName(mbHelp), "Help");
}

TEST_F(MsgBoxTest, KindTAsksForETextAndAddsTheQuestionLine) {
  // The fake host keys its texts by kind and number joined, so this E text is found by a call made
  // with "T" only because the kind is changed on the way.
  host->Messages["E100280"] = "单据 %s 不存在";
  driver.AnswerWith(mrYesToAll);
  EXPECT_EQ(broker->MsgBox("T", "100280", {"ECO-1"}), mrYesToAll);
  ASSERT_EQ(host->Asked, std::vector<AnsiString>{"E100280"});
  ASSERT_EQ(driver.Records.size(), 1u);
  const TModalRecord& r = driver.Records[0];
  // One blank follows the formatted text, then the question stands on a line of its own with
  // nothing behind it.
  EXPECT_EQ(r.Text, "单据 ECO-1 不存在 \r\n是否继续?");
  EXPECT_EQ(r.Type, mtError);
  EXPECT_EQ(r.Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel, mbYesToAll}));
  EXPECT_EQ(r.Caption, "Owner");
  EXPECT_EQ(owner.AfterMessages, 1);
}

TEST_F(MsgBoxTest, LowerCaseKindIsCustomWithOneButton) {
  driver.AnswerWith(mrOk);
  broker->MsgBox("e", "000001", {});
  ASSERT_EQ(host->Asked, std::vector<AnsiString>{"e000001"});
  EXPECT_EQ(driver.Records[0].Type, mtCustom);
  EXPECT_EQ(driver.Records[0].Buttons, TMsgDlgButtons{mbOK});
}

TEST_F(MsgBoxTest, BlanksAndConversionByCodePage) {
  struct Case {
    const char* uiCP;
    const char* sysCP;
    int mode;
    UINT acp;
    const char* text;  // as shown, from the host text "abc"
  };
  // Blanks go in at two places, behind the text and at the very end. With 936 throughout there are
  // one and none; in the rows with 950 there are five and six, so eleven follow the text; with 437
  // there are one and six, seven in all. Modes 1 and 2 show as a mark around the text, with the
  // blanks outside it; modes 0 and 4 leave the text plain.
  for (const Case& c : {
           Case{"936", "936", 0, 936, "abc "},
           Case{"950", "936", 2, 936,
                "<2:abc>     "
                "      "},
           Case{"936", "950", 4, 950,
                "abc     "
                "      "},
           Case{"936", "950", 1, 950,
                "<1:abc>     "
                "      "},
           Case{"437", "936", 0, 437,
                "abc "
                "      "},
       }) {
    owner.InterfaceCodePage = c.uiCP;
    owner.SystemCodePage = c.sysCP;
    owner.InterfaceMode = c.mode;
    SetACP(c.acp);
    host->Messages["I000005"] = "abc";
    // The driver lives through the whole loop, so its records are emptied to make index 0 the
    // dialog of this round.
    driver.Records.clear();
    driver.AnswerWith(mrOk);
    broker->MsgBox("I", "000005", {});
    ASSERT_EQ(driver.Records.size(), 1u);
    EXPECT_EQ(driver.Records[0].Text, c.text) << c.uiCP << " " << c.mode;
  }
}

TEST_F(MsgBoxTest, QuestionLineIsConvertedLikeTheText) {
  owner.InterfaceCodePage = "950";
  owner.InterfaceMode = 2;
  host->Messages["E000001"] = "x";
  driver.AnswerWith(mrNo);
  EXPECT_EQ(broker->MsgBox("T", "000001", {}), mrNo);
  // Text and question are converted separately, each with its own mark, and the line break stays
  // outside both. The two runs of blanks are seen apart here: five before the break, six at the
  // end.
  EXPECT_EQ(driver.Records[0].Text, "<2:x>     \r\n<2:是否继续?>      ");
}

TEST_F(MsgBoxTest, ButtonCaptionsDefaultButtonAndFont) {
  struct Seen {
    std::map<AnsiString, AnsiString> captions;
    std::vector<AnsiString> defaults;
    AnsiString tabZero, font;
    int charset = 0;
  };
  // The callback holds seen by reference and runs inside the later MsgBox call, so each Seen must
  // live until that call returns. It sets the modal result itself, as it takes the place of
  // AnswerWith.
  auto watch = [this](Seen& seen) {
    driver.Answer([&seen](TCustomForm& f) {
      for (int i = 0; i < f.ComponentCount(); ++i)
        if (auto* b = As<TButton>(f.Components(i))) {
          seen.captions[b->Name()] = b->Caption();
          if (b->Default) seen.defaults.push_back(b->Name());
          if (b->TabOrder() == 0) seen.tabZero = b->Name();
        }
      seen.font = f.Font()->Name();
      seen.charset = f.Font()->Charset();
      f.SetModalResult(mrCancel);
    });
  };
  Seen chinese;
  watch(chinese);
  // The button asked for as default must be both the Default one and first in tab order. The abort
  // flag is true, but kind C does not abort, so mrCancel is returned.
  EXPECT_EQ(broker->MsgBox("C", "000010", {}, true, mbCancel), mrCancel);
  EXPECT_EQ(chinese.captions["OK"], "确定");
  EXPECT_EQ(chinese.captions["Cancel"], "取消");
  EXPECT_EQ(chinese.defaults, std::vector<AnsiString>{"Cancel"});
  EXPECT_EQ(chinese.tabZero, "Cancel");
  EXPECT_EQ(chinese.font, "SimSun");
  EXPECT_EQ(chinese.charset, 134);

  // Interface code page 437 switches the captions to English, while font and character set stay as
  // they were.
  owner.InterfaceCodePage = "437";
  Seen english;
  watch(english);
  broker->MsgBox("D", "000011", {});
  EXPECT_EQ(english.captions["Yes"], "&Yes");
  EXPECT_EQ(english.captions["Cancel"], "Cancel");
  EXPECT_EQ(english.font, "SimSun");
  EXPECT_EQ(english.charset, 134);

  owner.InterfaceCodePage = "950";
  owner.InterfaceMode = 2;
  Seen big5;
  watch(big5);
  broker->MsgBox("D", "000011", {}, true, mbNo);
  // Captions pass through the same conversion as the text, and interface code page 950 moves the
  // character set from 134 to 136.
  EXPECT_EQ(big5.captions["No"], "<2:否(&N)>");
  EXPECT_EQ(big5.defaults, std::vector<AnsiString>{"No"});
  EXPECT_EQ(big5.charset, 136);
}

TEST_F(MsgBoxTest, CancelledWarningAbortsOnlyWhenAsked) {
  driver.AnswerWith(mrCancel);
  EXPECT_EQ(broker->MsgBox("W", "000020", {}, false), mrCancel);
  EXPECT_EQ(owner.AfterMessages, 1);
  driver.AnswerWith(mrCancel);
  // EAbort leaves MsgBox before the hook is reached, so the count stays at 1; the OK below makes
  // it 2 and the cancelled Q makes it 3.
  EXPECT_THROW(broker->MsgBox("W", "000020", {}, true), EAbort);
  EXPECT_EQ(owner.AfterMessages, 1);  // the hook did not run
  driver.AnswerWith(mrOk);
  EXPECT_EQ(broker->MsgBox("W", "000020", {}, true), mrOk);
  // Other kinds never abort.
  driver.AnswerWith(mrCancel);
  EXPECT_EQ(broker->MsgBox("Q", "000021", {}, true), mrCancel);
  EXPECT_EQ(owner.AfterMessages, 3);
}

TEST_F(MsgBoxTest, HostTextIsFormattedTypeCheckedNeverAsPrintf) {
  host->Messages["E000040"] = "%d rows, %s";
  driver.AnswerWith(mrOk);
  broker->MsgBox("E", "000040", {3, "done"});
  EXPECT_EQ(driver.Records[0].Text, "3 rows, done ");
  // Placeholders that do not fit the arguments: the format error, no dialog.
  host->Messages["E000041"] = "%s %s %n";
  // This call and the next raise while the text is formatted, before a dialog opens: no answer is
  // queued for them, and Records still holds just the first dialog.
  EXPECT_THROW(broker->MsgBox("E", "000041", {"one"}), EConvertError);
  host->Messages["E000042"] = "%d";
  EXPECT_THROW(broker->MsgBox("E", "000042", {"text"}), EConvertError);
  EXPECT_EQ(driver.Records.size(), 1u);
}

TEST_F(MsgBoxTest, WithoutHostTheTextIsBlanksAndHostFailuresPass) {
  TBrokers lonely(&owner);
  driver.AnswerWith(mrOk);
  // With no WorkManager set the text is empty, yet MsgBox still opens its dialog, showing the
  // single trailing blank; the argument left over raises nothing.
  EXPECT_EQ(lonely.GetMessageText("E", "000001"), "");
  lonely.MsgBox("E", "000001", {"arg"});
  EXPECT_EQ(driver.Records[0].Text, " ");
  class TFailing : public test::TFakeHostManager {
   public:
    // Publishing Fail under the name GetMessage puts it in place of the working method, so its
    // exception is raised inside the automation call and reaches the caller as EOleException.
    TFailing() { Publish({AutoMethod("GetMessage", &TFailing::Fail)}); }
    AnsiString Fail(const AnsiString&, const AnsiString&) { throw Exception("host down"); }
  };
  lonely.WorkManager = OleObject(std::make_shared<TFailing>());
  EXPECT_THROW(lonely.MsgBox("E", "000001", {}), EOleException);
}

TEST(MsgDialogEdition5, KeepsThePlatformCaptionsAndDefault) {
  TScriptedModalDriver driver;
  test::TFakeOwnerState owner;
  AnsiString caption;
  bool yesDefault = false;
  driver.Answer([&](TCustomForm& f) {
    auto* yes = As<TButton>(f.FindComponent("Yes"));
    caption = yes->Caption();
    yesDefault = yes->Default;
    f.SetModalResult(mrYes);
  });
  // The last argument is the edition. At 50 the request for mbNo as default has no effect: Yes
  // keeps both the default mark and its platform caption.
  EXPECT_EQ(MsgDialog("t", mtWarning, {mbYes, mbNo}, 0, mbNo, &owner, 50), mrYes);
  EXPECT_EQ(caption, "&Yes");
  EXPECT_TRUE(yesDefault);
  EXPECT_EQ(driver.Records[0].Caption, "Owner");
}

}  // namespace
}  // namespace dizo
