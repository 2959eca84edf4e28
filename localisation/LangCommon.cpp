/*
 * Reads and writes a component's published properties by name, for callers that do not know
 * whether the property exists. Each routine first goes through FindLangProp, which turns a missing
 * component or an empty name into "no property". The getters then fetch the value by name, while
 * the setters check the kind of the property found and write through it.
 */
#include "localisation/LangCommon.h"

#include "kernel/knlProps.h"

namespace dizo {

using namespace vcl;

namespace {
PPropInfo FindLangProp(TComponent* Component, const AnsiString& PropName) {
  if (Component == nullptr || PropName.empty()) return nullptr;
  return GetPropInfo(Component, PropName);
}
}  // namespace

bool LangHasProp(TComponent* Component, const AnsiString& PropName) {
  return FindLangProp(Component, PropName) != nullptr;
}

TTypeKind LangGetPropKind(TComponent* Component, const AnsiString& PropName) {
  PPropInfo prop = FindLangProp(Component, PropName);
  return prop != nullptr ? prop->PropType->Kind : tkUnknown;
}

AnsiString LangGetStrProp(TComponent* Component, const AnsiString& PropName) {
  return FindLangProp(Component, PropName) != nullptr ? GetStrPropByName(Component, PropName) : AnsiString();
}

Int64 LangGetOrdProp(TComponent* Component, const AnsiString& PropName) {
  return FindLangProp(Component, PropName) != nullptr ? GetOrdPropByName(Component, PropName) : 0;
}

void LangSetStrProp(TComponent* Component, const AnsiString& PropName, const AnsiString& Value) {
  PPropInfo prop = FindLangProp(Component, PropName);
  // A property of another kind is passed over without an error, so the caller cannot tell from
  // here whether the text was stored.
  if (prop != nullptr && tkStrings.Contains(prop->PropType->Kind)) SetStrProp(Component, prop, Value);
}

void LangSetOrdProp(TComponent* Component, const AnsiString& PropName, Int64 Value) {
  PPropInfo prop = FindLangProp(Component, PropName);
  if (prop != nullptr && tkOrdinals.Contains(prop->PropType->Kind)) SetOrdProp(Component, prop, Value);
}

}  // namespace dizo
