// TStrings, the abstract list of strings with an object per string, and
// TStringList, the list that stores them.
//
// A line "name=value" is a name/value pair (NameValueSeparator); names are
// compared as the list compares strings (TStringList: without regard to case
// unless CaseSensitive). Text joins the lines with CR LF after each line and
// reads LF, CR LF or CR as a line break. CommaText and DelimitedText follow
// the platform's quoting: an item that is empty or holds a blank, a quote or
// the delimiter is quoted, with quotes inside doubled; on reading, blanks
// separate items too unless StrictDelimiter. File contents are bytes: nothing
// is converted and no byte-order mark is removed or added.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Events.h"
#include "platform/rtl/Object.h"

namespace vcl {

class TStream;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
  VCL_CLASS(TStrings, TPersistent)
  ~TStrings() override = default;

  // The storage, provided by the descendant.
  virtual int Count() const = 0;
  virtual AnsiString Get(int index) const = 0;
  virtual void Put(int index, const AnsiString& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  virtual void Insert(int index, const AnsiString& s) = 0;
  virtual void InsertObject(int index, const AnsiString& s, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);

  // Returns the index of the new line.
  virtual int Add(const AnsiString& s);
  virtual int AddObject(const AnsiString& s, TObject* object);
  void Append(const AnsiString& s) { Add(s); }
  void AddStrings(const TStrings* strings);

  // -1 when absent.
  virtual int IndexOf(const AnsiString& s) const;
  virtual int IndexOfName(const AnsiString& name) const;
  int IndexOfObject(const TObject* object) const;

  // The properties of the platform; an index outside 0..Count-1 raises
  // EStringListError "List index out of bounds (n)".
  AnsiString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const AnsiString& s) { Put(index, s); }
  AnsiString operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject* object) { PutObject(index, object); }

  // The name of line index ("" when it has no separator).
  AnsiString Names(int index) const;
  // The value of the first line named name; "" when there is none.
  AnsiString Values(const AnsiString& name) const;
  // Replaces the line named name, or adds one; an empty value removes it.
  void SetValues(const AnsiString& name, const AnsiString& value);
  // The text after the separator of line index ("" when it has none).
  AnsiString ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const AnsiString& value);

  AnsiString Text() const;
  virtual void SetText(const AnsiString& text);
  // DelimitedText with "," and '"', whatever Delimiter and QuoteChar are.
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& text);
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& text);

  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  // Only the delimiter separates items; blanks are part of them.
  bool StrictDelimiter = false;
  AnsiString LineBreak = "\r\n";

  // Nested; the first BeginUpdate announces the change (OnChanging), the
  // last EndUpdate reports it (OnChange), and nothing is reported between.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // The whole file or the rest of the stream, as bytes, replaces the lines.
  void LoadFromFile(const AnsiString& fileName);
  void LoadFromStream(TStream* stream);
  // Writes Text. The file is replaced as a whole (temporary file and
  // rename), so that a failed save leaves the old file.
  void SaveToFile(const AnsiString& fileName) const;
  void SaveToStream(TStream* stream) const;

  // Copies the lines, their objects and the delimiter settings of another TStrings.
  void Assign(const TPersistent* source) override;
  bool Equals(const TStrings* strings) const;

  // < 0, 0 or > 0; TStrings compares without regard to case.
  virtual int CompareStrings(const AnsiString& s1, const AnsiString& s2) const;

 protected:
  TStrings() = default;
  // Told when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
  virtual void SetUpdateState(bool updating) {}
  // Whether this list frees the objects given to it (Assign refuses to make
  // two owners of one object).
  virtual bool OwnsItsObjects() const { return false; }
  // Gives line index the new text s (Values, ValueFromIndex); a sorted list
  // moves it to its place.
  virtual void ReplaceLine(int index, const AnsiString& s);
  [[noreturn]] static void IndexError(int index);

 private:
  AnsiString GetDelimited(char delimiter, char quote) const;
  void SetDelimited(const AnsiString& text, char delimiter, char quote);

  int updateCount_ = 0;
};

// Compares items index1 and index2 of list: < 0, 0 or > 0.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
  VCL_CLASS(TStringList, TStrings)
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
  // Not an owner: keeps the virtual constructor from taking a component for the flag.
  TStringList(TComponent*) = delete;
  ~TStringList() override;

  int Count() const override { return int(items_.size()); }
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  // Insert, Put, Exchange and Move raise EStringListError "Operation not
  // allowed on sorted list" on a sorted list.
  void Insert(int index, const AnsiString& s) override;
  void InsertObject(int index, const AnsiString& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

  // On a sorted list the line goes to its place; an equal line already there
  // is kept (dupIgnore, returning its index), added (dupAccept) or refused
  // with EStringListError "String list does not allow duplicates" (dupError).
  int Add(const AnsiString& s) override;
  int AddObject(const AnsiString& s, TObject* object) override;
  int IndexOf(const AnsiString& s) const override;
  // As TStrings finds a name, reading the lines where they are kept.
  int IndexOfName(const AnsiString& name) const override;

  // The index of the first line equal to s, or where it would be inserted;
  // a binary search on a sorted list, a scan otherwise.
  virtual bool Find(const AnsiString& s, int& index) const;
  // Stable sorts; a comparison that is not consistent gives some order, never a fault.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  int CompareStrings(const AnsiString& s1, const AnsiString& s2) const override;

  TDuplicates Duplicates = dupIgnore;
  // Objects are freed when their line is deleted or replaced and with the list.
  bool OwnsObjects = false;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changing();
  virtual void Changed();
  void SetUpdateState(bool updating) override;
  bool OwnsItsObjects() const override { return OwnsObjects; }
  void ReplaceLine(int index, const AnsiString& s) override;

 private:
  struct Item {
    AnsiString String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int index) const;
  void CheckUnsorted() const;
  void InsertItem(int index, const AnsiString& s, TObject* object);
  void FreeObject(TObject* object);
  void SortBy(const std::function<int(int, int)>& compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

}  // namespace vcl
