// The types the dataset units share: field data types, dataset states,
// field kinds, update kinds and statuses, locate options.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"

namespace vcl {

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet
};

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
using TUpdateStatusSet = Set<TUpdateStatus>;

enum TUpdateKind { ukModify, ukInsert, ukDelete };

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = Set<TLocateOption>;

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = Set<TFilterOption>;

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = Set<TIndexOption>;

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl
};

// A position in a dataset; empty is no bookmark.
using TBookmark = std::vector<Byte>;

// A stored value of a record as its row holds it, for readers that need
// only a number or a text (TDataSet::GetFieldCells): no Variant is made.
struct TCellValue {
  enum TKind : unsigned char {
    ckNull,     // null
    ckInteger,  // a small, word or integer column's value
    ckFloat,    // a float column's value
    ckText,     // an ANSI text column's bytes (empty when the text is empty)
    ckOther     // any other value: read it through the field
  };
  TKind Kind = ckOther;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string_view Text;  // valid until the dataset moves or its rows change
};

// A copy of a list of pointers, to walk while the list may change: on the
// stack for short lists (the data sources of a dataset, its nested ones).
template <class T>
class TPointerSnapshot {
 public:
  explicit TPointerSnapshot(const std::vector<T*>& items) : size_(items.size()) {
    if (size_ <= kOnStack)
      std::copy(items.begin(), items.end(), onStack_);
    else
      heap_.assign(items.begin(), items.end());
  }
  TPointerSnapshot(const TPointerSnapshot&) = delete;
  TPointerSnapshot& operator=(const TPointerSnapshot&) = delete;
  T* const* begin() const { return size_ <= kOnStack ? onStack_ : heap_.data(); }
  T* const* end() const { return begin() + size_; }

 private:
  static constexpr std::size_t kOnStack = 8;
  T* onStack_[kOnStack];
  std::vector<T*> heap_;
  std::size_t size_;
};

// AnsiString name of a data type ("String", "Integer", ...).
const char* FieldTypeName(TFieldType type);

}  // namespace vcl
