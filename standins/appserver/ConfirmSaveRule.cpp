#include "standins/appserver/ConfirmSaveRule.h"

#include "platform/rtl/SysUtils.h"

namespace appserver {

namespace {

bool IsConfirmStamp(const std::string& value) { return value == "Y" || value == "U"; }

}  // namespace

const char* DocumentStateColumn(std::string_view table) {
  return vcl::SameText(table, "BOMTA") ? "TA007" : nullptr;
}

std::vector<std::string> ConfirmColumnsOf(std::string_view table) {
  if (vcl::SameText(table, "BOMTA")) return {"TA007", "TA010"};
  if (vcl::SameText(table, "BOMTB")) return {"TB012"};
  return {};
}

std::string ConfirmSaveRefusal(std::string_view table, std::string_view documentState,
                               const std::vector<ConfirmColumnWrite>& writes) {
  if (vcl::Trim(documentState) == "Y") return "the document is confirmed; unconfirm it before changing it";
  for (const auto& w : writes) {
    const std::string stored = vcl::Trim(w.stored), saved = vcl::Trim(w.saved);
    if (stored == saved) continue;
    if (vcl::SameText(w.column, "TA010"))
      return std::string(table) + ".TA010 (the confirmer) is written by confirming, not by a save";
    if (IsConfirmStamp(stored) || IsConfirmStamp(saved))
      return std::string(table) + "." + w.column +
             " is set to and from \"Y\" or \"U\" by confirming, not by a save";
  }
  return {};
}

}  // namespace appserver
