// ShellExecute: what "open" would start (one argument, no shell), missing
// files, other verbs, and the properties window.
#include "platform/vcl/ShellAPI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Puts its own hook in place for as long as it lives and keeps a copy of each call the hook
// receives. The hook captures this object, so the destructor has to put the previous hook back
// before the object goes away.
struct Recorder {
  std::vector<TShellCall> calls;
  // The hook's answer to ShellExecute; the tests set it to false to decline a call and see what
  // happens then.
  bool handle = true;
  TShellExecuteHook previous;
  Recorder() {
    previous = SetShellExecuteHook([this](const TShellCall& c) {
      calls.push_back(c);
      return handle;
    });
  }
  ~Recorder() { SetShellExecuteHook(previous); }
};

// Binary mode keeps the file's size equal to bytes.size(), which the size label test relies on.
// The stream is a temporary, so the file is written and closed before the path is returned.
// Callers remove the file.
std::string TempFile(const std::string& name, const std::string& bytes) {
  std::string path = std::string(GetTempPath()) + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ShellExecute, OpenPassesThePathAsOneArgument) {
  Recorder rec;
  // Shell metacharacters stay in the one argument.
  std::string path = TempFile("a b;$(touch x)'.txt", "hello");
  EXPECT_GT(ShellExecute(0, "open", path, "", "", SW_SHOWNORMAL), 32);
  // An empty verb leads to the same command as "open", and a URL needs no file on disk. Results
  // above 32 mean success.
  EXPECT_GT(ShellExecute(0, "", "https://example.com/a?b=1&c=2", "", "", SW_SHOW), 32);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].Argv, (std::vector<std::string>{"xdg-open", path}));
  EXPECT_EQ(rec.calls[1].Argv, (std::vector<std::string>{"xdg-open", "https://example.com/a?b=1&c=2"}));
  std::remove(path.c_str());
}

TEST(ShellExecute, FailuresAreResultsNotExceptions) {
  Recorder rec;
  rec.handle = false;
  std::string missing = std::string(GetTempPath()) + "no-such-file.doc";
  EXPECT_EQ(ShellExecute(0, "open", missing, "", "", SW_SHOW), SE_ERR_FNF);
  EXPECT_EQ(ShellExecute(0, "properties", missing, "", "", SW_SHOW), SE_ERR_FNF);
  std::string path = TempFile("print-me.txt", "x");
  EXPECT_EQ(ShellExecute(0, "print", path, "", "", SW_SHOW), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecute(0, "properties", "mailto:a@b.c", "", "", SW_SHOW), SE_ERR_NOASSOC);
  // All four calls reach the hook, even the two for a missing file. Index 2 is the "print" call,
  // which has no command to start.
  EXPECT_EQ(rec.calls.size(), 4u);
  EXPECT_TRUE(rec.calls[2].Argv.empty());
  std::remove(path.c_str());
}

TEST(ShellExecute, PropertiesShowsNameSizeAndDate) {
  std::string path = TempFile("props.txt", std::string(1234, 'x'));
  TForm* form = CreateFilePropertiesForm(path);
  auto text = [&](const char* name) { return static_cast<TLabel*>(form->FindComponent(name))->Caption(); };
  EXPECT_EQ(text("txtName"), "props.txt");
  EXPECT_EQ(text("txtSize"), "1234 bytes");
  TDateTime age = 0;
  ASSERT_TRUE(FileAge(path, age));
  EXPECT_EQ(text("txtModified"), DateTimeToStr(age));
  // Freed before the form count is taken below, so only the form that ShellExecute opens changes
  // it.
  form->Free();

  Recorder rec;
  rec.handle = false;
  int before = Screen->FormCount();
  // The hook declines, so the form really opens and the call still succeeds. The capital P shows
  // that the verb's case does not matter.
  EXPECT_GT(ShellExecute(0, "Properties", path, "", "", SW_SHOW), 32);
  ASSERT_EQ(Screen->FormCount(), before + 1);
  TCustomForm* shown = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Name() == "FileProperties") shown = Screen->Forms(i);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->Visible());
  // Closing frees it.
  shown->Close();
  // The count is compared only once pending messages have run; shown must not be used after this.
  Application->ProcessMessages();
  EXPECT_EQ(Screen->FormCount(), before);
  std::remove(path.c_str());
  EXPECT_THROW(CreateFilePropertiesForm(path), EFOpenError);
}

}  // namespace
}  // namespace vcl
