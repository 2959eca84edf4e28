/*
 * Checks TStringList in the roles it combines: an editable list of lines, a table of names and
 * values, a converter to and from text and delimited text, a sorted set, an owner of objects and a
 * source of change events. Many tests compare the whole list with an expected vector, so a wrong
 * order is caught as well as a wrong line. Strings are treated as bytes, with double-byte GBK
 * characters among the cases. The fixture at the end adds a folder for loading and saving files.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "tests/TestFolder.h"

namespace {
using namespace vcl;

// Copies the lines into a vector, so that a whole list can be compared in one check.
std::vector<AnsiString> Lines(const TStrings& list) {
  std::vector<AnsiString> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

using V = std::vector<AnsiString>;

// An object that records its destruction, for OwnsObjects.
struct Tracked : TObject {
  // The counter belongs to the test and must outlive the object, because the destructor writes to
  // it.
  explicit Tracked(int* freed) : freed(freed) {}
  ~Tracked() override { ++*freed; }
  int* freed;
};

TEST(StringList, AddInsertDeleteAndBounds) {
  TStringList l;
  EXPECT_EQ(l.Add("b"), 0);
  EXPECT_EQ(l.Add("c"), 1);
  l.Insert(0, "a");
  l.Insert(3, "d");  // Count is a valid insertion point
  EXPECT_EQ(Lines(l), (V{"a", "b", "c", "d"}));
  l.Delete(1);
  EXPECT_EQ(Lines(l), (V{"a", "c", "d"}));
  l.SetStrings(1, "C");
  EXPECT_EQ(l.Strings(1), "C");
  // The list goes from a, C, d to d, C, a, and the move then puts d behind C.
  l.Exchange(0, 2);
  l.Move(0, 1);
  EXPECT_EQ(Lines(l), (V{"C", "d", "a"}));
  EXPECT_EQ(l.IndexOf("c"), 0) << "IndexOf ignores case by default";
  EXPECT_EQ(l.IndexOf("x"), -1);

  // With three lines these are the nearest invalid indexes on either side.
  for (int bad : {-1, 3}) {
    try {
      l.Get(bad);
      FAIL() << bad;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(bad) + ")");
    }
    EXPECT_THROW(l.Delete(bad), EStringListError);
    EXPECT_THROW(l.SetObjects(bad, nullptr), EStringListError);
  }
  // Index 3 would still be valid here, as an insertion at the end.
  EXPECT_THROW(l.Insert(4, "x"), EStringListError);
  EXPECT_THROW(l.Insert(-1, "x"), EStringListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("Server=alpha\r\nPort=211\r\nnoequals\r\nempty=\r\nurl=a=b\r\n");
  EXPECT_EQ(l.Names(0), "Server");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(2), "") << "a line without separator has no value";
  EXPECT_EQ(l.ValueFromIndex(4), "a=b") << "only the first separator splits";
  EXPECT_EQ(l.Values("SERVER"), "alpha") << "names ignore case";
  EXPECT_EQ(l.Values("port"), "211");
  EXPECT_EQ(l.Values("empty"), "");
  EXPECT_EQ(l.Values("missing"), "");
  EXPECT_EQ(l.IndexOfName("URL"), 4);
  // A line without the separator has no name at all, so even its full text is not found as one.
  EXPECT_EQ(l.IndexOfName("noequals"), -1);

  l.SetValues("PORT", "4000");  // replaces in place, with the new spelling of the name
  EXPECT_EQ(l[1], "PORT=4000");
  l.SetValues("New", "1");
  EXPECT_EQ(l[l.Count() - 1], "New=1");
  int before = l.Count();
  l.SetValues("server", "");  // an empty value removes the line
  EXPECT_EQ(l.Count(), before - 1);
  EXPECT_EQ(l.IndexOfName("Server"), -1);
  l.SetValues("absent", "");  // removing what is not there changes nothing
  EXPECT_EQ(l.Count(), before - 1);

  l.SetCaseSensitive(true);
  // The line now reads PORT=4000, so the lower-case name no longer matches.
  EXPECT_EQ(l.Values("port"), "");
  EXPECT_EQ(l.Values("PORT"), "4000");

  TStringList c;
  c.NameValueSeparator = ':';
  c.Add("k:v");
  EXPECT_EQ(c.Values("K"), "v");

  // A name is the whole text before the first separator: not a prefix of a
  // longer name, not a line holding the separator further on; the empty
  // name is a line beginning with the separator; a double-byte name.
  TStringList n;
  n.SetText("Portal=1\r\nPo=rt=2\r\n=3\r\n\xB9\xA4\xB3\xCC=4\r\nPort=5\r\n");
  EXPECT_EQ(n.IndexOfName("Port"), 4);
  // The line Po=rt=2 splits at its first separator, giving the name Po and the value rt=2.
  EXPECT_EQ(n.IndexOfName("Po"), 1);
  EXPECT_EQ(n.IndexOfName("Po=rt"), -1);
  EXPECT_EQ(n.IndexOfName(""), 2);
  EXPECT_EQ(n.Values("\xB9\xA4\xB3\xCC"), "4");
  // These two bytes are only the first character of the four-byte name, and a part of a name does
  // not match.
  EXPECT_EQ(n.IndexOfName("\xB9\xA4"), -1);
}

TEST(StringList, ValuesOnSortedListKeepOrder) {
  TStringList l;
  l.SetSorted(true);
  // SetValues works on a sorted list, where SetStrings raises: a new line goes to its sorted place
  // and not to the end.
  l.SetValues("m", "1");
  l.SetValues("a", "2");
  l.SetValues("z", "3");
  l.SetValues("a", "9");  // replacing on a sorted list is no error and keeps the order
  EXPECT_EQ(Lines(l), (V{"a=9", "m=1", "z=3"}));
}

TEST(StringList, TextLineBreaks) {
  // CR, LF and CR LF each count as one break. A break at the end closes the last line and does not
  // open an empty one, so "a\rb\r" has two lines.
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
      {"\r\n", {""}},
      {"x\r\ny\nz\rw", {"x", "y", "z", "w"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << c.text;
  }
  TStringList l;
  // The explicit length is needed because a plain C string would stop at the NUL.
  l.SetText(AnsiString("a\0b\nc", 5));
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], AnsiString("a\0b", 3)) << "a NUL byte does not end the text";
  // Text writes CR LF after each line, the last one included, whatever breaks were read.
  EXPECT_EQ(l.Text(), AnsiString("a\0b\r\nc\r\n", 8));
  TStringList e;
  EXPECT_EQ(e.Text(), "");
}

TEST(StringList, CommaTextWriting) {
  // A single empty line is written as a pair of quotes, because without them it would look like an
  // empty list. Among other lines the commas are enough: "", a, "" becomes ,a, with no quotes.
  struct Case {
    V lines;
    const char* comma;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"x,y"}, "\"x,y\""},
      {{"", "a", ""}, ",a,"},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const auto& c : cases) {
    TStringList l;
    for (const auto& s : c.lines) l.Add(s);
    EXPECT_EQ(l.CommaText(), c.comma);
    TStringList back;
    // The written text must read back as the same lines, so both directions are checked against
    // one table.
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(Lines(back), c.lines) << c.comma;
  }
}

TEST(StringList, CommaTextReading) {
  // A closing quote ends an item even when no separator follows, so "ab"cd gives two items. A
  // comma at the end is followed by one more, empty item.
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b,c", {"a", "b", "c"}},  // blanks separate too
      {"  a , b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"a b\",\"c\"\"d\"", {"a b", "c\"d"}},
      {"\"open", {"open"}},  // an unclosed quote runs to the end
      {"\"ab\"cd,e", {"ab", "cd", "e"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetCommaText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << c.text;
  }
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndQuote) {
  TStringList l;
  l.Delimiter = ';';
  l.QuoteChar = '\'';
  // The chosen quote is doubled to stand for itself, and the blank before d still separates
  // because StrictDelimiter is off.
  l.SetDelimitedText("a;'b;c';'it''s' d");
  EXPECT_EQ(Lines(l), (V{"a", "b;c", "it's", "d"}));
  EXPECT_EQ(l.DelimitedText(), "a;'b;c';'it''s';d");
  EXPECT_EQ(l.CommaText(), "a,b;c,it's,d") << "CommaText always uses , and \"";

  l.StrictDelimiter = true;
  l.SetDelimitedText(" a b ;c");
  // In strict mode only the delimiter separates, so the blanks stay part of the item.
  EXPECT_EQ(Lines(l), (V{" a b ", "c"}));
  EXPECT_EQ(l.DelimitedText(), " a b ;c") << "blanks need no quotes with a strict delimiter";

  // A double-byte character whose trail byte is the delimiter is not split
  // ("\x81\x7C" is one GBK character; 0x7C is "|").
  TStringList d;
  d.Delimiter = '|';
  d.SetDelimitedText("\x81\x7C|b");
  EXPECT_EQ(Lines(d), (V{"\x81\x7C", "b"}));
  EXPECT_EQ(d.DelimitedText(), "\x81\x7C|b");
}

TEST(StringList, SortedDuplicatesAndFind) {
  TStringList l;
  l.SetSorted(true);
  // Sorting ignores case at this point, so the last line equals Apple and is dropped; the first
  // spelling stays.
  for (const char* s : {"pear", "Apple", "fig", "apple"}) l.Add(s);
  EXPECT_EQ(Lines(l), (V{"Apple", "fig", "pear"})) << "dupIgnore drops an equal line";
  EXPECT_EQ(l.Add("APPLE"), 0) << "dupIgnore answers the existing index";
  int index = -1;
  EXPECT_TRUE(l.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find("grape", index));
  // Grape belongs between fig at 1 and pear at 2, so adding it at 2 would keep the order.
  EXPECT_EQ(index, 2) << "the insertion point";
  // A sorted list chooses positions itself, so placing or replacing a line by index raises.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  EXPECT_THROW(l.SetStrings(0, "x"), EStringListError);

  l.Duplicates = dupError;
  try {
    l.Add("pear");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "String list does not allow duplicates");
  }
  l.Duplicates = dupAccept;
  l.Add("fig");
  l.Add("fig");
  // The three lines plus two more of fig: Apple, fig, fig, fig, pear.
  EXPECT_EQ(l.Count(), 5);
  EXPECT_TRUE(l.Find("fig", index));
  EXPECT_EQ(index, 1) << "Find answers the first of equal lines";

  l.SetCaseSensitive(true);
  EXPECT_FALSE(l.Find("FIG", index));
  EXPECT_EQ(l.IndexOf("Apple"), 0);
  EXPECT_EQ(l.IndexOf("apple"), -1);

  // Find on an unsorted list still answers correctly.
  TStringList u;
  u.SetCommaText("c,a,b");
  EXPECT_TRUE(u.Find("a", index));
  EXPECT_EQ(index, 1);
}

TEST(StringList, SortAndCustomSort) {
  TStringList l;
  l.SetCommaText("b,C,a,B,c");
  l.Sort();
  // Lines that differ only in case count as equal and keep their input order, so b stays before B
  // and C before c.
  EXPECT_EQ(l.CommaText(), "a,b,B,C,c") << "stable, without regard to case";
  l.SetCaseSensitive(true);
  l.Sort();
  // With case respected, upper-case letters come before lower-case ones.
  EXPECT_EQ(l.CommaText(), "B,C,a,b,c");

  TStringList n;
  n.SetCommaText("10,9,100,1");
  // The comparison receives two indexes, not strings, and fetches the lines itself. Comparing them
  // as numbers puts 9 before 10; as text 10 would come first.
  n.CustomSort([](TStringList* list, int a, int b) {
    return std::stoi(list->Strings(a)) - std::stoi(list->Strings(b));
  });
  EXPECT_EQ(n.CommaText(), "1,9,10,100");

  // An inconsistent comparison gives some permutation, never a fault.
  TStringList r;
  for (int i = 0; i < 200; ++i) r.Add(std::to_string(i));
  int calls = 0;
  // The answers cycle through 0, 1 and -1 regardless of the lines compared.
  r.CustomSort([&calls](TStringList*, int, int) { return (++calls % 3) - 1; });
  EXPECT_EQ(r.Count(), 200);
  TStringList check;
  // Looking up each original line in a sorted copy, with the count still 200, shows that nothing
  // was lost or doubled.
  check.Assign(&r);
  check.SetSorted(true);
  check.Duplicates = dupAccept;
  for (int i = 0; i < 200; ++i) EXPECT_GE(check.IndexOf(std::to_string(i)), 0);
}

TEST(StringList, ObjectsAndOwnership) {
  int freed = 0;
  {
    TStringList l(true);
    l.AddObject("a", new Tracked(&freed));
    l.AddObject("b", new Tracked(&freed));
    l.AddObject("c", new Tracked(&freed));
    l.Delete(0);
    EXPECT_EQ(freed, 1);
    l.SetObjects(0, new Tracked(&freed));  // replacing frees the old one
    EXPECT_EQ(freed, 2);
    l.Exchange(0, 1);
    l.Move(1, 0);  // moving never frees
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(l.IndexOfObject(l.Objects(1)), 1);
  }
  // One object was freed by Delete and one by the replacement; the destructor frees the two still
  // held.
  EXPECT_EQ(freed, 4) << "the list frees what is left";

  // This object lives on the stack, so a list that tried to delete it would be wrong; the list
  // below must leave it alone.
  Tracked keep(&freed);
  {
    TStringList l;  // not an owner
    l.AddObject("k", &keep);
    l.Clear();
  }
  EXPECT_EQ(freed, 4);

  // Two owners of one object would free it twice: Assign refuses.
  TStringList owner(true), other(true);
  owner.AddObject("x", new Tracked(&freed));
  EXPECT_THROW(other.Assign(&owner), EStringListError);
  TStringList plain;
  // Locals are destroyed in reverse order, so plain goes before owner and never outlives the
  // object they share.
  plain.Assign(&owner);  // a list that does not own may share the objects
  EXPECT_EQ(plain.Objects(0), owner.Objects(0));
}

// Writes both events into one string, so their order is checked as well as their number.
struct ChangeLog {
  std::string log;
  void Changing(TObject*) { log += "ing;"; }
  void Change(TObject*) { log += "ed;"; }
};

TEST(StringList, ChangeEventsAndUpdates) {
  ChangeLog c;
  TStringList l;
  l.OnChanging = TNotifyEvent(&c, &ChangeLog::Changing);
  l.OnChange = TNotifyEvent(&c, &ChangeLog::Change);
  l.Add("a");
  EXPECT_EQ(c.log, "ing;ed;");
  c.log.clear();
  // Updates nest: the first BeginUpdate reports the change to come, and only the EndUpdate that
  // matches it reports the change as done.
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add("b");
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(c.log, "ing;") << "nothing is reported while updating";
  l.EndUpdate();
  EXPECT_EQ(c.log, "ing;ed;");
  c.log.clear();
  l.SetText("x\ny\nz");
  EXPECT_EQ(c.log, "ing;ed;") << "setting Text reports once";
  c.log.clear();
  l.EndUpdate();  // an extra EndUpdate is harmless
  EXPECT_EQ(c.log, "");
  EXPECT_EQ(l.UpdateCount(), 0);
}

TEST(StringList, AssignAndAddStrings) {
  TStringList a;
  a.Delimiter = ';';
  a.SetCommaText("x,y");
  TStringList b;
  b.SetSorted(true);
  b.Add("old");
  // The old line is replaced, not added to, and the delimiter is taken over as well.
  b.Assign(&a);
  EXPECT_EQ(b.CommaText(), "x,y");
  EXPECT_EQ(b.Delimiter, ';');
  EXPECT_TRUE(b.Equals(&a));
  a.AddStrings(&a);  // adding a list to itself doubles it once
  EXPECT_EQ(a.CommaText(), "x,y,x,y");
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
}

class StringListFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTestFolder("strings_test"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(StringListFiles, SaveAndLoadAreBytes) {
  TStringList l;
  // The literal is split because a hex escape takes every hex digit that follows, so the f of
  // first would be read as part of \xBF.
  l.Add(
      "\xEF\xBB\xBF"
      "first");               // a BOM is a part of the first line, as bytes
  l.Add("\xD6\xD0\xCE\xC4");  // GB bytes stay as they are
  std::string name = dir_ + "/list.txt";
  l.SaveToFile(name);
  // Reads the file without the list class and in binary mode, so the check sees the exact bytes,
  // line breaks included.
  std::ifstream in(name, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  EXPECT_EQ(raw.str(),
            "\xEF\xBB\xBF"
            "first\r\n\xD6\xD0\xCE\xC4\r\n");

  TStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(&l));

  TMemoryStream m;
  l.SaveToStream(&m);
  // Saving leaves the stream at its end, so it is rewound before the list is loaded from it.
  m.SetPosition(0);
  TStringList fromStream;
  fromStream.LoadFromStream(&m);
  EXPECT_TRUE(fromStream.Equals(&l));

  try {
    back.LoadFromFile(dir_ + "/missing.txt");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message.find("missing.txt"), std::string::npos) << e.Message;
  }
  // Saving does not create missing folders.
  EXPECT_THROW(l.SaveToFile(dir_ + "/no/such/folder/x.txt"), EFCreateError);
}

}  // namespace
