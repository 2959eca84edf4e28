// The cases of a check that looks for a second control of one kind bound to
// the same control among the components the new one's parent owns: a form
// owns what sits on its panels, a panel owns nothing unless made the owner.
#pragma once

namespace dizo::test {

struct TOwnedSiblingCase {
  const char* what;
  bool firstOnPanel, secondOnPanel, panelOwns;
  bool refused;  // whether the second one is refused
};

inline constexpr TOwnedSiblingCase kOwnedSiblingCases[] = {
    {"both on the form", false, false, false, true},
    {"the first on a panel of the form", true, false, false, true},
    {"the second on a panel owning nothing", false, true, false, false},
    {"both on a panel owning nothing", true, true, false, false},
    {"both on a panel owning them", true, true, true, true},
};

}  // namespace dizo::test
