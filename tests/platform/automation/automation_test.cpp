/*
 * Exercises calls by name on automation objects. Small classes publish their members under string
 * names, and the tests reach them through the Invoke, Get and Set of an OleObject. Arguments
 * travel as a list of Variants, are converted to the parameter types of the published member, and
 * are written back to the caller's variable where they were wrapped in VarRef. Ownership is
 * shared, so the tests compare dispatch pointers to prove identity and watch weak pointers to see
 * an object freed. Each test builds its own objects, so no state passes from one test to another.
 */
#include "platform/automation/Automation.h"

#include <gtest/gtest.h>

#include <map>

using namespace vcl;

namespace {

// A validator in the manner of the host's: checks a value and writes the
// result text back through a by-reference argument.
class TTestValidator : public TAutoObject {
 public:
  TTestValidator() {
    // Calls find a member by its published name, so a method left out of this list would be
    // reported as not supported even though it exists in C++.
    Publish(
        {AutoMethod("CheckValue", &TTestValidator::CheckValue), AutoMethod("Fail", &TTestValidator::Fail)});
  }
  // For any other table it returns false before touching result, so the caller's variable must
  // keep its old value.
  bool CheckValue(const AnsiString& table, const Variant& value, Variant& result) {
    if (table != "CUSTOMER") return false;
    result = "OK:" + value.AsString();
    return true;
  }
  void Fail(const AnsiString& text) { throw EConvertError(text); }
};

class TTestHost : public TAutoObject {
 public:
  // The validator is made once and kept for the life of the host, so each read of Com_Validator
  // hands out the same object.
  TTestHost() : validator_(std::make_shared<TTestValidator>()) {
    // The signature behind each pointer decides how arguments are converted. A property published
    // with a getter alone, such as Com_Validator, refuses Set as read-only.
    Publish({
        AutoMethod("GetMessage", &TTestHost::GetMessage),
        AutoMethod("Sum", &TTestHost::Sum),
        AutoMethod("Swap", &TTestHost::Swap),
        AutoMethod("Count", &TTestHost::Count),
        AutoMethod("Echo", &TTestHost::Echo),
        AutoMethod("Twice", &TTestHost::Twice),
        AutoProperty("Com_Validator", &TTestHost::GetValidator),
        AutoProperty("Caption", &TTestHost::GetCaption, &TTestHost::SetCaption),
        AutoProperty("Cells", &TTestHost::GetCell, &TTestHost::SetCell),
        AutoProperty("Me", &TTestHost::GetMe),
    });
  }
  AnsiString GetMessage(const AnsiString& kind, Integer id) const { return kind + "-" + IntToStrLocal(id); }
  // The sum of all elements of a (possibly nested) array.
  Variant Sum(const Variant& list) { return SumOf(list); }
  void Swap(Variant& a, Variant& b) { std::swap(a, b); }
  // Taking the whole argument vector instead of typed parameters lets a call pass any number of
  // arguments, including none.
  Integer Count(std::vector<Variant>& args) { return static_cast<Integer>(args.size()); }
  Variant Echo(const Variant& v) { return v; }
  double Twice(double x) { return 2 * x; }
  std::shared_ptr<TTestValidator> GetValidator() { return validator_; }
  AnsiString GetCaption() { return caption_; }
  void SetCaption(const AnsiString& s) { caption_ = s; }
  // Indexing the map inserts an empty Variant for a cell that was never set, so reading an unknown
  // cell yields empty instead of an error.
  Variant GetCell(Integer row, Integer col) { return cells_[{row, col}]; }
  void SetCell(Integer row, Integer col, const Variant& v) { cells_[{row, col}] = v; }
  OleObject GetMe() { return Self(); }

 private:
  static AnsiString IntToStrLocal(Integer n) { return std::to_string(n); }
  // Recurses into each element that is itself an array and returns any other value as it is. Text
  // elements are therefore turned into numbers only by the addition to total, which starts as the
  // number 0.
  static Variant SumOf(const Variant& v) {
    if (!v.IsArray()) return v;
    Variant total = 0;
    for (int i = v.LowBound(1); i <= v.HighBound(1); ++i) total += SumOf(v[i]);
    return total;
  }
  std::shared_ptr<TTestValidator> validator_;
  AnsiString caption_;
  std::map<std::pair<Integer, Integer>, Variant> cells_;
};

}  // namespace

TEST(Automation, ValueArgumentsAndResults) {
  OleObject host = NewAutoObject<TTestHost>();
  EXPECT_EQ(host.Invoke("GetMessage", {"E", 100023}).AsString(), "E-100023");
  // Arguments are converted to the member's parameter types.
  EXPECT_EQ(host.Invoke("GetMessage", {WideString(u"W"), "7"}).AsString(), "W-7");
  EXPECT_DOUBLE_EQ(host.Invoke("Twice", {"1.25"}).AsDouble(), 2.5);
  // A by-value argument is a copy: writes of the callee do not come back.
  Variant a = 1, b = 2;
  // Plain variables are copied into the argument list, so the callee swaps the copies.
  host.Invoke("Swap", {a, b});
  EXPECT_EQ(a.AsInteger(), 1);
  EXPECT_EQ(b.AsInteger(), 2);
}

TEST(Automation, ByReferenceArgumentsAreWrittenBack) {
  OleObject host = NewAutoObject<TTestHost>();
  Variant a = "first", b = 2;
  // The written value brings its own type along: a held text and now holds a number, and b the
  // other way round.
  host.Invoke("Swap", {VarRef(a), VarRef(b)});
  EXPECT_EQ(a.AsInteger(), 2);
  EXPECT_EQ(b.AsString(), "first");

  // Only the argument passed by reference comes back.
  Variant c = 3, d = 4;
  // Swap puts 4 in the first argument and 3 in the second. The 4 returns to c, while the 3 stays
  // in the copy made of d, which keeps its 4.
  host.Invoke("Swap", {VarRef(c), d});
  EXPECT_EQ(c.AsInteger(), 4);
  EXPECT_EQ(d.AsInteger(), 4);

  // Through an object returned by a property.
  OleObject validator = host.Get("Com_Validator");
  Variant result;
  EXPECT_TRUE(validator.Invoke("CheckValue", {"CUSTOMER", 42, VarRef(result)}).AsBoolean());
  EXPECT_EQ(result.AsString(), "OK:42");
  // A known value is stored first, so that a stray write by the refused check would show.
  result = "unchanged";
  EXPECT_FALSE(validator.Invoke("CheckValue", {"VENDOR", 42, VarRef(result)}).AsBoolean());
  EXPECT_EQ(result.AsString(), "unchanged");
}

TEST(Automation, NestedArraysPassThroughCalls) {
  OleObject host = NewAutoObject<TTestHost>();
  Variant nested = VarArrayOf({1, VarArrayOf({2, 3, VarArrayOf({4.5})}), "10"});
  // The innermost array gives 4.5, the middle one 2 + 3 + 4.5 = 9.5, and the outer one 1 + 9.5 +
  // 10 = 20.5, with the text "10" counted as a number.
  EXPECT_DOUBLE_EQ(host.Invoke("Sum", {nested}).AsDouble(), 20.5);

  Variant echoed = host.Invoke("Echo", {nested});
  ASSERT_TRUE(echoed.IsArray());
  // Indexes start at 0: [1] is the middle array, [2] its third element, the array holding 4.5, and
  // [0] that value.
  EXPECT_EQ(echoed[1][2][0].AsDouble(), 4.5);
  EXPECT_EQ(echoed[2].AsString(), "10");

  // An array passed by reference is replaced in the caller.
  Variant x = VarArrayOf({"a", "b"}), y = 5;
  host.Invoke("Swap", {VarRef(x), VarRef(y)});
  EXPECT_EQ(x.AsInteger(), 5);
  ASSERT_TRUE(y.IsArray());
  EXPECT_EQ(y[1].AsString(), "b");
}

TEST(Automation, PropertiesAndObjects) {
  OleObject host = NewAutoObject<TTestHost>();
  host.Set("Caption", "Order");
  EXPECT_EQ(host.Get("Caption").AsString(), "Order");
  // A property is also reachable as a call, as the platform's dispatch does.
  EXPECT_EQ(host.Invoke("Caption").AsString(), "Order");

  // The indexes go in a list of their own before the value, in the order row, column of the
  // published accessor.
  host.Set("Cells", {2, 3}, 1.5);
  // Written through the object that Me returns and read back below through host, which works only
  // if both refer to the same object.
  host.Get("Me").Set("Cells", {1, 1}, "x");
  EXPECT_DOUBLE_EQ(host.Get("Cells", {2, 3}).AsDouble(), 1.5);
  EXPECT_EQ(host.Get("Cells", {1, 1}).AsString(), "x");
  EXPECT_TRUE(host.Get("Cells", {9, 9}).IsEmpty());

  // A returned object is itself callable, and the same object each time.
  Variant result;
  host.Get("Com_Validator").Invoke("CheckValue", {"CUSTOMER", "k", VarRef(result)});
  EXPECT_EQ(result.AsString(), "OK:k");
  EXPECT_EQ(host.Get("Com_Validator").AsDispatch(), host.Get("Com_Validator").AsDispatch());
  EXPECT_EQ(host.Get("Me").AsDispatch(), host.AsDispatch());
}

TEST(Automation, NamesIgnoreCase) {
  OleObject host = NewAutoObject<TTestHost>();
  // The name is appended to the failure message, as the spelling is the only thing that differs
  // between rounds.
  for (const char* name : {"GetMessage", "GETMESSAGE", "getmessage", "gEtMeSsAgE"})
    EXPECT_EQ(host.Invoke(name, {"W", 1}).AsString(), "W-1") << name;
  host.Set("CAPTION", "a");
  EXPECT_EQ(host.Get("caption").AsString(), "a");
  Variant r;
  host.Get("com_validator").Invoke("checkvalue", {"CUSTOMER", 1, VarRef(r)});
  EXPECT_EQ(r.AsString(), "OK:1");
}

TEST(Automation, ErrorsNameTheFault) {
  OleObject host = NewAutoObject<TTestHost>();
  struct Case {
    std::function<void()> call;
    bool callee;  // EOleException (the callee failed) rather than EOleError
    const char* text;
  };
  // The text "abc" cannot become a double, so the body of Twice never runs, yet this counts as a
  // failure of the callee. A wrong number of arguments, in contrast, is expected as a plain
  // EOleError.
  const Case cases[] = {
      {[&] { host.Invoke("NoSuchThing", {1}); }, false,
       "Method 'NoSuchThing' not supported by automation object"},
      {[&] { host.Get("Missing"); }, false, "Method 'Missing' not supported by automation object"},
      {[&] { host.Set("Com_Validator", 1); }, false, "Property 'Com_Validator' is read-only"},
      {[&] { host.Invoke("GetMessage", {"E"}); }, false,
       "Invalid number of parameters in the call of 'GetMessage'"},
      {[&] { host.Get("Com_Validator").Invoke("Fail", {"disk is full"}); }, true, "disk is full"},
      {[&] { host.Invoke("Twice", {"abc"}); }, true,
       "Could not convert variant of type (String) into type (Double)"},
      {[&] { OleObject().Invoke("GetMessage"); }, false, "Variant does not reference an automation object"},
      {[&] { OleObject(Variant(5)).Get("X"); }, false, "Variant does not reference an automation object"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // This records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const EOleException& e) {
      EXPECT_TRUE(c.callee) << e.Message;
      EXPECT_EQ(e.Message, c.text);
      EXPECT_EQ(e.ErrorCode, DISP_E_EXCEPTION);
    } catch (const EOleError& e) {
      EXPECT_FALSE(c.callee) << e.Message;
      EXPECT_EQ(e.Message, c.text);
    }
  }
}

TEST(Automation, ArgumentListAsItIs) {
  OleObject host = NewAutoObject<TTestHost>();
  EXPECT_EQ(host.Invoke("Count").AsInteger(), 0);
  // A null and a nested array each count as one argument, so the inner two elements do not raise
  // the total above 4.
  EXPECT_EQ(host.Invoke("Count", {1, "a", Null(), VarArrayOf({1, 2})}).AsInteger(), 4);
}

TEST(Automation, LastVariantFreesTheObject) {
  // Weak pointers observe the objects without keeping them alive, so expired() tells exactly when
  // the last owner has gone.
  std::weak_ptr<IDispatch> watch;
  std::weak_ptr<IDispatch> validatorWatch;
  {
    Variant held;
    {
      OleObject host = NewAutoObject<TTestHost>();
      watch = host.AsDispatch();
      held = host;  // a second Variant shares the object
    }
    EXPECT_FALSE(watch.expired());
    // The OleObject made from held is a temporary that ends with this statement. Kept in a named
    // variable, it would still own the host when held is cleared, and the host would not be freed.
    Variant validator = OleObject(held).Get("Com_Validator");
    validatorWatch = validator.AsDispatch();
    // Clearing held drops the last share in the host, and with it the host's own share in the
    // validator. The Variant validator is then the only owner left.
    held.Clear();
    EXPECT_TRUE(watch.expired());
    // The validator lives on while a Variant still holds it.
    EXPECT_FALSE(validatorWatch.expired());
    Variant r;
    EXPECT_TRUE(OleObject(validator).Invoke("CheckValue", {"CUSTOMER", 1, VarRef(r)}).AsBoolean());
  }
  EXPECT_TRUE(validatorWatch.expired());
}

namespace {

// Keeps the argument list as it arrives and overwrites every argument.
class TListKeeper : public TAutoObject {
 public:
  TListKeeper() { Publish({AutoMethod("Keep", &TListKeeper::Keep)}); }
  // Each call replaces the previous record. The flag and a copy of the value are stored before the
  // overwrite; in the other order the record would hold only "overwritten".
  void Keep(std::vector<Variant>& args) {
    Received.clear();
    for (Variant& a : args) {
      Received.push_back(Item{a.IsByRef(), Variant(a)});
      a = "overwritten";
    }
  }
  struct Item {
    bool byRef;
    Variant value;
  };
  std::vector<Item> Received;
};

}  // namespace

// Variables and temporaries of every kind arrive as the same values, by value
// (a copy the callee's writes do not reach), whatever the callee does.
TEST(Automation, VariablesAndTemporariesArriveAsTheSameValues) {
  // The test keeps its own typed pointer beside the OleObject, so it can read Received directly
  // instead of through automation.
  auto keeper = std::make_shared<TListKeeper>();
  OleObject object = OleObject(keeper);
  const AnsiString constText = "const text";
  AnsiString text(40, 'x');
  WideString wide = u"wide";
  const char* pointer = "pointer";
  char buffer[] = "buffer";
  char* mutablePointer = buffer;
  int number = 7;
  double real = 2.5;
  bool flag = true;
  Variant array = VarArrayOf({1, "two", VarArrayOf({3.5})});
  Variant target = "target";
  // This Variant refers to target, but it is passed without VarRef. It must therefore arrive by
  // value, holding the text of target, and the callee's write must not reach target.
  Variant reference = Variant::ByRef(target);
  OleObject inner = NewAutoObject<TListKeeper>();
  Variant list = VarArrayOf({"element"});
  object.Invoke("Keep", {constText, text, wide, pointer, mutablePointer, number, real, flag, array, reference,
                         inner, list[0], "literal"});
  // The entries follow the order of the call above, since the comparison goes by index: the tenth
  // stands for reference and the twelfth for list[0].
  const std::vector<Variant> expected = {Variant(constText), Variant(text), Variant(wide), Variant(pointer),
                                         Variant(mutablePointer), Variant(number), Variant(real),
                                         Variant(flag), array, Variant("target"), inner, Variant("element"),
                                         Variant("literal")};
  std::vector<Variant> temporaries = expected;
  // Round 0 checks what the call with variables left in Received; round 1 checks what the
  // temporaries sent at the end of round 0 left there.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(keeper->Received.size(), expected.size()) << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Variant& got = keeper->Received[i].value;
      EXPECT_FALSE(keeper->Received[i].byRef) << i;
      // The type has to match before the branches below, which choose the way to compare by it:
      // arrays by element, objects by identity, the rest by value.
      ASSERT_EQ(VarType(got), VarType(expected[i])) << i;
      if (VarIsArray(got)) {
        EXPECT_EQ(VarToStr(got[1]), "two");
        EXPECT_DOUBLE_EQ(got[2][0].AsDouble(), 3.5);
      } else if (VarType(got) == varDispatch) {
        EXPECT_EQ(got.AsDispatch(), inner.AsDispatch());
      } else {
        EXPECT_TRUE(VarSameValue(got, expected[i])) << i;
      }
    }
    // The same list of temporaries arrives alike.
    object.Invoke("Keep", {temporaries[0], temporaries[1], WideString(u"wide"), Variant(pointer),
                           Variant(mutablePointer), 7, 2.5, true, VarArrayOf({1, "two", VarArrayOf({3.5})}),
                           AnsiString("target"), Variant(inner), AnsiString("element"), "literal"});
  }
  // Nothing the callee wrote reached a variable.
  EXPECT_EQ(text, AnsiString(40, 'x'));
  // Had the by-reference Variant been followed on the callee's write, this would read
  // "overwritten".
  EXPECT_EQ(VarToStr(target), "target");
  EXPECT_EQ(VarToStr(array[1]), "two");
  EXPECT_EQ(VarToStr(list[0]), "element");
  EXPECT_EQ(number, 7);
}
