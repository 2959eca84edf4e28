// TList: an ordered list of untyped pointers. It does not own what it points
// to. Indexes out of range raise EListError "List index out of bounds (n)".
#pragma once

#include <vector>

#include "platform/rtl/Object.h"

namespace vcl {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative when Item1 sorts before Item2, 0 when equal, positive after.
// The most items a list holds (the platform's limit).
constexpr int MaxListSize = 0x7FFFFFFF / 16;

using TListSortCompare = int (*)(void* Item1, void* Item2);

class TList : public TObject {
  VCL_CLASS(TList, TObject)
  TList() = default;
  ~TList() override;

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // Removes the first occurrence; its former index, or -1.
  int Remove(void* item);
  // Removes the first occurrence without "deleting" it (lnExtracted); the item or nullptr.
  void* Extract(void* item);
  int IndexOf(void* item) const;
  void Clear();
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  // Removes the nil entries.
  void Pack();
  // A stable sort: equal items keep their order.
  void Sort(TListSortCompare compare);

  int Count() const { return int(items_.size()); }
  // Growing fills with nil; raises EListError for a negative count.
  void SetCount(int count);
  int Capacity() const { return int(items_.capacity()); }
  void SetCapacity(int capacity);
  void* Items(int index) const;
  void SetItems(int index, void* item);
  void* operator[](int index) const { return Items(index); }
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

  // Raises EListError with the message, %d replaced by data.
  [[noreturn]] static void Error(const AnsiString& message, int data);

 protected:
  // Told of every item added to and removed from the list.
  virtual void Notify(void* item, TListNotification action);

 private:
  void CheckIndex(int index) const;
  std::vector<void*> items_;
};

}  // namespace vcl
