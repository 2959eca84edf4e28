// "Pemrot.Class1" created through the registry as the program creates it:
// GB to Big5 and back as bytes, Empty and Null unchanged, arrays refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/automation/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "tests/TestFolder.h"

namespace {

using namespace vcl;

class Pemrot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = test::MakeTestFolder("pemrot");
    std::ofstream reg(folder_ + "/registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Pemrot.Class1]\r\n\"InprocServer32\"=\""
        << PEMROT_SERVER_LIBRARY << "\"\r\n";
    reg.close();
    setenv("REGISTRY_FILE", (folder_ + "/registry.reg").c_str(), 1);
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  void SetUp() override { converter_ = CreateOleObject("Pemrot.Class1"); }

  static std::string folder_;
  OleObject converter_;
};
std::string Pemrot::folder_;

TEST_F(Pemrot, ConvertsOneValueEachWayAsBytes) {
  struct Case {
    const char* method;
    const char* in;
    const char* out;
  } cases[] = {
      {"GBtoBig5", "\xD6\xD0\xB9\xFA", "\xA4\xA4\xB0\xEA"},            // 中国 -> 中國
      {"BIG5toGB", "\xA4\xA4\xB0\xEA", "\xD6\xD0\xB9\xFA"},            // and back
      {"GBToBig5", "AB \xB1\xE4\xB8\xFC 1", "AB \xC5\xDC\xA7\xF3 1"},  // 变更, text around kept
      {"Big5ToGB", "\xC5\xDC\xA7\xF3", "\xB1\xE4\xB8\xFC"},            // names without regard to case
      {"gbtobig5", "", ""},
  };
  for (const Case& c : cases) {
    Variant result = converter_.Invoke(c.method, {Variant(c.in)});
    EXPECT_EQ(result.Type(), varString) << c.method;  // bytes, not a wide string
    EXPECT_EQ(result.AsString(), c.out) << c.method << " " << c.in;
  }
  // A wide string in gives the converted bytes too.
  EXPECT_EQ(converter_.Invoke("GBtoBig5", {Variant(WideString(u"123"))}).AsString(), "123");
}

TEST_F(Pemrot, EmptyAndNullComeBackAndArraysAreRefused) {
  for (const char* method : {"BIG5toGB", "GBtoBig5"}) {
    EXPECT_TRUE(converter_.Invoke(method, {Variant()}).IsEmpty()) << method;
    EXPECT_TRUE(converter_.Invoke(method, {Null()}).IsNull()) << method;
    EXPECT_THROW(converter_.Invoke(method, {VarArrayOf({Variant("a"), Variant("b")})}), EOleError) << method;
  }
  EXPECT_THROW(converter_.Invoke("Translate", {Variant("a")}), EOleError);
}

}  // namespace
