/*
 * Exercises typed events that pair an object with one of its methods and can be compared, chained
 * and called. Receiver and Chainer provide the handlers, and each call is observed through a
 * counter, a log or an argument. An event can also be erased to a TMethod or hold a function
 * object.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Events.h"

namespace {
using namespace vcl;

struct Receiver {
  int clicks = 0;
  std::string log;
  void Click(TObject*) { ++clicks; }
  void Other(TObject*) { log += "other;"; }
  void CloseQuery(TObject*, bool& canClose) { canClose = false; }
};

struct Chainer {
  TNotifyEvent saved;
  std::string* log;
  void Handler(TObject* s) {
    *log += "new;";
    if (saved) saved(s);
  }
};

TEST(Events, AssignCompareCall) {
  Receiver r, r2;
  TNotifyEvent e;
  EXPECT_FALSE(e);
  EXPECT_TRUE(e == nullptr);
  // Calling an empty event raises, so callers test it first, as Chainer does.
  EXPECT_THROW(e(nullptr), EInvalidOperation);
  e = TNotifyEvent(&r, &Receiver::Click);
  ASSERT_TRUE(e);
  e(nullptr);
  e(nullptr);
  EXPECT_EQ(r.clicks, 2);
  EXPECT_EQ(e, Bind(&r, &Receiver::Click));
  EXPECT_FALSE(e == Bind(&r2, &Receiver::Click));  // other object
  EXPECT_FALSE(e == Bind(&r, &Receiver::Other));   // other method
  EXPECT_EQ(e.Data(), &r);
}

TEST(Events, VarArgumentsWriteBack) {
  Receiver r;
  TCloseQueryEvent q(&r, &Receiver::CloseQuery);
  bool can = true;
  q(nullptr, can);
  EXPECT_FALSE(can);
}

TEST(Events, ChainingKeepsThePreviousHandler) {
  Receiver r;
  std::string log;
  Chainer c{Bind(&r, &Receiver::Other), &log};
  TNotifyEvent slot = Bind(&r, &Receiver::Other);
  // Install once only: a handler can tell it is already there.
  if (!(slot == Bind(&c, &Chainer::Handler))) {
    // The old handler is saved before the slot is overwritten. In the other order saved would hold
    // Handler itself and the call would never end.
    c.saved = slot;
    slot = Bind(&c, &Chainer::Handler);
  }
  slot(nullptr);
  EXPECT_EQ(log, "new;");
  EXPECT_EQ(r.log, "other;");
}

TEST(Events, ErasedMethodChecksSignature) {
  Receiver r;
  TMethod m = Bind(&r, &Receiver::Click).Method();
  TNotifyEvent back = TNotifyEvent::FromMethod(m);
  back(nullptr);
  EXPECT_EQ(r.clicks, 1);
  // The erased form still knows its signature, so a mismatch raises, while an empty one gives an
  // empty event.
  EXPECT_THROW(TCloseQueryEvent::FromMethod(m), EInvalidCast);
  EXPECT_FALSE(TCloseQueryEvent::FromMethod(TMethod{}));
}

TEST(Events, FunctionObjectsEqualOnlyToCopies) {
  int n = 0;
  auto f = TNotifyEvent::Function([&](TObject*) { ++n; });
  auto copy = f;
  copy(nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(f, copy);
  EXPECT_FALSE(f == TNotifyEvent::Function([&](TObject*) { ++n; }));
  EXPECT_EQ(f.Data(), nullptr);
}
}  // namespace
