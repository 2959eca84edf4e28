// The edition 5.0 code-page converter: values and texts through the
// language-conversion object the form hands it, nothing without one, hints
// without ButtonHint, and the form's access to the object.
#include <gtest/gtest.h>

#include "forms/MzForm.h"
#include "localisation/CodeConverter.h"
#include "platform/vcl/Buttons.h"
#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;
using test::TFakeService;

// Checks that the converter sends values, texts and hints through an external conversion object
// and leaves them alone when it has none. The fake object wraps its input in B5( ) or GB( ) and
// logs its calls, so a result shows which method ran and the log shows how often. A converter
// starts without an object; a test hands one over with SetConverterObject, either directly or
// through the form.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class CodeConverter50Test : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // Each method marks what it converted.
    object->Handlers["GBtoBig5"] = [](std::vector<Variant>& a) {
      return Variant("B5(" + VarToStr(a[0]) + ")");
    };
    object->Handlers["BIG5toGB"] = [](std::vector<Variant>& a) {
      return Variant("GB(" + VarToStr(a[0]) + ")");
    };
  }
  // Created by the initializer, before SetUp adds the handlers; only the two method names are
  // announced here.
  std::shared_ptr<TFakeService> object =
      std::make_shared<TFakeService>(std::initializer_list<const char*>{"GBtoBig5", "BIG5toGB"});
  // Declared after the object and so destroyed before it, taking along the converters that a test
  // leaves undeleted.
  TComponent owner{nullptr};
};

TEST_F(CodeConverter50Test, WithoutAnObjectNothingIsCalledOrChanged) {
  auto* c = new TCodeConverter(&owner);
  EXPECT_FALSE(c->CanConvert());
  // Mode 2 would call GBtoBig5 and mode 1 BIG5toGB; without an object both hand back the value
  // unchanged, numbers included.
  EXPECT_EQ(VarToStr(c->ConvertValue(2, Variant("中文"))), "中文");
  EXPECT_EQ(c->ConvertValue(1, Variant(12)).AsInteger(), 12);
  EXPECT_EQ(c->GBToBIG5("中文"), "中文");
  EXPECT_TRUE(object->Calls.empty());
}

TEST_F(CodeConverter50Test, ValuesAndTextsGoThroughTheObject) {
  auto* c = new TCodeConverter(&owner);
  c->SetConverterObject(Variant(IDispatchPtr(object)));
  ASSERT_TRUE(c->CanConvert());
  EXPECT_EQ(VarToStr(c->ConvertValue(2, Variant("a"))), "B5(a)");
  ASSERT_EQ(object->Calls.size(), 1u);
  EXPECT_EQ(object->Calls[0].Name, "GBtoBig5");
  // The log keeps growing, so it is emptied before a step whose calls are to be counted alone.
  object->Calls.clear();
  // An array is converted element by element and keeps its shape: a and b cause two calls, and
  // index 1 holds B5(b).
  const Variant both = c->ConvertValue(2, VarArrayOf({"a", "b"}));
  EXPECT_EQ(object->Calls.size(), 2u) << "one call per element";
  EXPECT_EQ(VarToStr(both[1]), "B5(b)");
  object->Calls.clear();
  EXPECT_EQ(VarToStr(c->ConvertValue(1, Variant("x"))), "GB(x)");
  EXPECT_EQ(object->Calls.at(0).Name, "BIG5toGB");
  // Modes 0, 3 and 4, empty and null values call nothing.
  object->Calls.clear();
  for (int mode : {0, 3, 4}) c->ConvertValue(mode, Variant("x"));
  c->ConvertValue(2, Variant());
  c->ConvertValue(2, Null());
  EXPECT_TRUE(object->Calls.empty());
  EXPECT_EQ(c->BIG5ToGB("t"), "GB(t)");
  EXPECT_EQ(c->GBToBIG5(""), "") << "an empty text stays empty";
}

TEST_F(CodeConverter50Test, HintsOnlyAndTheObjectReleasedWithTheConverter) {
  auto* c = new TCodeConverter(&owner);
  c->SetConverterObject(Variant(IDispatchPtr(object)));
  auto* button = new TSpeedButton(&owner);
  button->SetHint("h");
  c->ConvertHints(button, 2);
  EXPECT_EQ(button->Hint(), "B5(h)");
  for (const auto& call : object->Calls)
    EXPECT_EQ(VarToStr(call.Args[0]), "h") << "ButtonHint is not converted";
  // Counted while the converter still holds its reference, so deleting it must lower the count by
  // exactly one.
  const long before = object.use_count();
  // A component removes itself from its owner when deleted, so the owner will not free it a second
  // time.
  delete c;
  EXPECT_EQ(object.use_count(), before - 1) << "freeing the converter releases the object";
}

TEST_F(CodeConverter50Test, TheFormHandsTheObjectToItsConverter) {
  auto* form = CreateForm<TMzForm>(nullptr);
  ASSERT_NE(form->MzConverter, nullptr);
  EXPECT_TRUE(VarIsEmpty(form->GetConverterObject()));
  form->SetConverterObject(Variant(IDispatchPtr(object)));
  EXPECT_TRUE(form->MzConverter->CanConvert());
  // The returned Variant refers to a working object: it can be invoked directly, not just
  // compared.
  const Variant copy = form->GetConverterObject();
  EXPECT_EQ(VarToStr(OleObject(copy).Invoke("GBtoBig5", {Variant("z")})), "B5(z)");
  // The form was created without an owner, so the test has to free it.
  form->Free();
}

}  // namespace
}  // namespace dizo
