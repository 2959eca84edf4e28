// Definition functions: the design-time part of a component class (a form or
// a data module). Each class level registers one function that creates the
// level's components with their names and design settings and binds their
// handlers; RunDefinitions runs them ancestor first with csLoading set, then
// calls Loaded on the owned components and on the root, as streaming a form
// definition did.
#pragma once

#include "platform/rtl/Component.h"

namespace vcl {

using TDefinition = void (*)(TComponent* root);
bool RegisterDefinition(TClass cls, TDefinition definition);
TDefinition FindDefinition(TClass cls);

// Runs the definitions of root's class levels below (not including) base.
void RunDefinitions(TComponent* root, TClass base);

}  // namespace vcl

// Registers Class::Method (void Method()) as the definition of Class's level.
#define VCL_DEFINITION(Class, Method)                                  \
  static const bool vclDefinition_##Class = ::vcl::RegisterDefinition( \
      Class::StaticClass(), [](::vcl::TComponent* root) { static_cast<Class*>(root)->Method(); });
