// Published-property routines of the language packages: a component and a
// property name first. A missing component, an empty name or a property the
// component does not publish gives the neutral result (false, tkUnknown,
// empty text, 0) and sets nothing; a setter also sets nothing when the
// property is not of its kind.
#pragma once

#include "platform/rtl/Component.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Int64;
using vcl::TComponent;

bool LangHasProp(TComponent* Component, const AnsiString& PropName);
vcl::TTypeKind LangGetPropKind(TComponent* Component, const AnsiString& PropName);
// Text properties; any other kind gives the empty text.
AnsiString LangGetStrProp(TComponent* Component, const AnsiString& PropName);
// Integers, characters, enumerations, sets, and objects as their address.
Int64 LangGetOrdProp(TComponent* Component, const AnsiString& PropName);
void LangSetStrProp(TComponent* Component, const AnsiString& PropName, const AnsiString& Value);
void LangSetOrdProp(TComponent* Component, const AnsiString& PropName, Int64 Value);

}  // namespace dizo
