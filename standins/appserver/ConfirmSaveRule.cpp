/*
 * Decides whether a save may write a row of a change order by comparing stored with saved values,
 * and answers with the reason for a refusal or with an empty string. The small lookups name the
 * columns the rule watches, matching table names in any letter case. Nothing is kept between
 * calls, so the answer depends on the arguments alone.
 */
#include "standins/appserver/ConfirmSaveRule.h"

#include "platform/rtl/SysUtils.h"

namespace appserver {

namespace {

bool IsConfirmStamp(const std::string& value) { return value == "Y" || value == "U"; }

// The states only the workflow writes: under sign-off, returned, approved.
bool IsWorkflowState(const std::string& value) {
  return value.size() == 1 && value[0] >= '1' && value[0] <= '6';
}

}  // namespace

const char* DocumentStateColumn(std::string_view table) {
  return vcl::SameText(table, "BOMTA") ? "TA007" : nullptr;
}

const char* SignOffStateColumn(std::string_view table) {
  return vcl::SameText(table, "BOMTA") ? "TA011" : nullptr;
}

std::vector<std::string> ConfirmColumnsOf(std::string_view table) {
  if (vcl::SameText(table, "BOMTA")) return {"TA007", "TA010"};
  if (vcl::SameText(table, "BOMTB")) return {"TB012"};
  return {};
}

std::string ConfirmSaveRefusal(std::string_view table, std::string_view storedState,
                               std::string_view savedState, const std::vector<ConfirmColumnWrite>& writes) {
  const std::string stored = vcl::Trim(storedState), saved = vcl::Trim(savedState);
  if (stored == "Y") return "the document is confirmed and cannot be changed; unconfirm it first";
  // Restoring is the way out of "V": a saved "N" gets past this test, and the change of TA007 from
  // "V" to "N" then passes the loop, as neither value is a confirm stamp.
  if (stored == "V" && saved != "N" && !saved.empty())
    return "the document is invalid and cannot be changed; restore it first";
  for (const auto& w : writes) {
    const std::string before = vcl::Trim(w.stored), after = vcl::Trim(w.saved);
    // Unchanged columns are skipped before any rule is tried, so a save that sends back a "U" or a
    // "3" just as it was stored is accepted.
    if (before == after) continue;
    if (const char* signOff = SignOffStateColumn(table);
        signOff != nullptr && vcl::SameText(w.column, signOff)) {
      if (IsWorkflowState(after))
        return std::string(table) + "." + w.column +
               ": the sign-off state is written by the workflow, not by a save";
      continue;
    }
    if (vcl::SameText(w.column, "TA010"))
      return std::string(table) + ".TA010 (the confirmer) is written by the confirm commands, not by a save";
    if (IsConfirmStamp(before) || IsConfirmStamp(after))
      return before.empty() && vcl::SameText(w.column, "TA007")
                 ? "a new document is saved unconfirmed; confirm it with the confirm command"
                 : std::string(table) + "." + w.column +
                       ": the confirm state is changed by the confirm commands, not by a save";
  }
  return {};
}

}  // namespace appserver
