// The registry file: any bytes are read as the file REGISTRY_FILE names and
// every key and value of every root is walked and read.
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"

namespace {
// Keys opened for one input: many nested blank-named keys made the walk
// take seconds, so it is bounded in all.
int opened = 0;

void Walk(vcl::TRegistry& reg, const vcl::AnsiString& key, int depth) {
  using namespace vcl;
  if (depth > 8 || ++opened > 512 || !reg.OpenKeyReadOnly(key)) return;
  TStringList values, keys;
  reg.GetValueNames(&values);
  for (int i = 0; i < values.Count(); ++i) {
    try {
      switch (reg.GetDataType(values[i])) {
        case rdInteger:
          (void)reg.ReadInteger(values[i]);
          break;
        case rdBinary: {
          char buffer[256];
          (void)reg.ReadBinaryData(values[i], buffer, sizeof buffer);
          break;
        }
        default:
          (void)reg.ReadString(values[i]);
      }
    } catch (const Exception&) {
    }
  }
  reg.GetKeyNames(&keys);
  for (int i = 0; i < keys.Count() && i < 64; ++i)
    Walk(reg, "\\" + (key.empty() ? "" : key + "\\") + keys[i], depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  static const std::string path = fuzz::WriteScratch("fuzz.reg", "");
  setenv("REGISTRY_FILE", path.c_str(), 1);
  fuzz::WriteScratch("fuzz.reg", fuzz::Bytes(data, size));
  opened = 0;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    try {
      TRegistry reg(KEY_READ);
      reg.SetRootKey(root);
      Walk(reg, "", 0);
    } catch (const Exception&) {
    }
  }
  return 0;
}
