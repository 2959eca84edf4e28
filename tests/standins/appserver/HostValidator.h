// The workstation host's validator for tests that fake the host: each call
// is answered from the host's service functions over the test's database,
// with the answers the real host gives (its validator forwards to the
// server's "RazoroDesk.Services" module): CheckValue true with the row when
// one is found; QueryData true exactly when at least one row came back;
// QueryMaxSeq true with the next number when there is one.
#pragma once

#include <functional>

#include "standins/appserver/HostServices.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {

// True when rows, a QueryData answer, holds at least one row.
inline bool HasRows(const vcl::Variant& rows) {
  return rows.IsArray() && rows.HighBound(1) >= rows.LowBound(1);
}

// Installs the three validator calls on Validator; Services is read at each
// call. OnCheck, when given, sees "table code" of every CheckValue.
inline void AnswerAsTheHost(TFakeService& Validator,
                            const std::function<appserver::HostServices&()>& Services,
                            const std::function<void(const AnsiString&)>& OnCheck = {}) {
  Validator.Handlers["CheckValue"] = [Services, OnCheck](std::vector<vcl::Variant>& args) {
    if (OnCheck) OnCheck(vcl::VarToStr(args[0]) + " " + vcl::VarToStr(args[1]));
    auto row = Services().CheckValue(vcl::VarToStr(args[0]), vcl::VarToStr(args[1]), args[3]);
    if (row && args.size() > 4) args[4] = *row;
    return vcl::Variant(row.has_value());
  };
  Validator.Handlers["QueryData"] = [Services](std::vector<vcl::Variant>& args) {
    vcl::Variant rows = Services().QueryData(vcl::VarToStr(args[0]), vcl::VarToStr(args[1]), args[3]);
    if (args.size() > 4) args[4] = rows;
    return vcl::Variant(HasRows(rows));
  };
  Validator.Handlers["QueryMaxSeq"] = [Services](std::vector<vcl::Variant>& args) {
    auto number = Services().QueryMaxSeq(vcl::VarToStr(args[0]), vcl::VarToStr(args[1]), args[2],
                                         vcl::VarToStr(args[3]));
    if (number && args.size() > 6) args[6] = AnsiString(*number);
    return vcl::Variant(number.has_value());
  };
}

}  // namespace dizo::test
