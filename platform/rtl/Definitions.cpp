/*
 * Keeps one definition function per class and builds a root component by running those of its
 * class levels, ancestors first, then announcing Loaded to its components and itself.
 */
#include "platform/rtl/Definitions.h"

#include <map>
#include <mutex>
#include <vector>

namespace vcl {

namespace {
struct DefinitionTable {
  std::mutex lock;
  std::map<TClass, TDefinition> byClass;
};
// Built on first use, because VCL_DEFINITION registers during static initialization, in no fixed
// order across source files.
DefinitionTable& Table() {
  static DefinitionTable table;
  return table;
}
}  // namespace

bool RegisterDefinition(TClass cls, TDefinition definition) {
  auto& t = Table();
  std::lock_guard g(t.lock);
  // A second registration for a class replaces the first.
  t.byClass[cls] = definition;
  return true;
}

TDefinition FindDefinition(TClass cls) {
  auto& t = Table();
  std::lock_guard g(t.lock);
  auto it = t.byClass.find(cls);
  return it == t.byClass.end() ? nullptr : it->second;
}

void RunDefinitions(TComponent* root, TClass base) {
  root->SetComponentState(csLoading, true);
  std::vector<TClass> levels;
  // Collected from derived to ancestor, so B derived from A gives {B, A} and the reverse walk runs
  // A first.
  for (TClass c = root->ClassType(); c != nullptr && c != base; c = c->ClassParent()) levels.push_back(c);
  for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    if (TDefinition def = FindDefinition(*it)) def(root);
  // The count is read again on each pass, so components appended by a Loaded call are reached too.
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    c->SetComponentState(csLoading, true);
    c->Loaded();
  }
  root->Loaded();
}

}  // namespace vcl
