// The kernel's routines on client datasets: neutral values for null fields,
// deleting a document with its nested lines, packets, reopening with a
// query condition, required fields, serial numbers, duplicate keys, empty
// copies and clones, and the registration of the field classes for form
// streaming.
#pragma once

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Variant.h"

namespace dizo {

class TFieldCache;

using vcl::AnsiString;

// The daily diagnostic log of failed reopenings, copies and clones.
inline constexpr const char* ReopenLogName = "knlBase-103";

// Every null field: a string field gets "", a small-integer, integer or
// float field "0"; other types stay null. The fields' OnValidate and
// OnChange handlers are detached for the write. The dataset must be editing.
void FillNullFields(vcl::TDataSet* DataSet);
// The text FillNullFields writes into the field's null, or nullptr for a
// field it leaves null.
const vcl::Variant* NullFillText(const vcl::TField* Field);
// The same, with the fields to fill as a cache of the dataset's fields keeps
// them (Fields: a cache of DataSet).
void FillNullFields(vcl::TDataSet* DataSet, TFieldCache& Fields);

// Deletes the current document with all its nested lines, innermost first;
// the deletions go to the change log of the top-level dataset. A nested
// dataset with Nested deletes all its rows (last first), each after the
// lines nested in it; otherwise the current record goes after its nested
// lines. SuspendEvents detaches the datasets' BeforeDelete, AfterDelete,
// BeforeScroll and AfterScroll for the work (restored also on failure).
// An empty dataset deletes nothing. Always true.
bool DeleteAllRecords(vcl::TDataSet* DataSet, bool Nested, bool SuspendEvents);
#if EDITION == 50
// Edition 5.0 has no suspension: the dataset's delete and scroll handlers
// run for every deleted record.
inline bool DeleteAllRecords(vcl::TDataSet* DataSet, bool Nested) {
  return DeleteAllRecords(DataSet, Nested, false);
}
#endif

// Past the last fetched record fetches the next packet; on it or before
// it, moves to the last fetched record without fetching.
void FetchNextPacket(vcl::TDataSet* DataSet);
// Only on the last fetched record and browsing: fetches the next packet
// with the controls disabled and the data source's OnStateChange and
// OnDataChange detached.
void FetchNextPacketQuiet(vcl::TDataSet* DataSet, vcl::TDataSource* DataSource);

// The two-element request of ReopenWithParams: the condition ("All", in any
// case, stands for none) as a wide string read in code page 936, and Second.
vcl::Variant ReopenRequest(const AnsiString& Condition, const vcl::Variant& Second);
// Closes the dataset, sends ReopenRequest to its provider through
// DataRequest and opens it, with the hourglass cursor meanwhile (the
// screen's cursor before is back afterwards, on every path). A failure is
// written to the daily log "knlBase-103" and raised again with the dataset
// left closed.
void ReopenWithParams(vcl::TCustomClientDataSet* DataSet, const AnsiString& Condition,
                      const vcl::Variant& Second);

// List: sections "dataset:field,field,..." separated by ";". In the section
// of DataSet's name (without regard to case), the first field that exists,
// is writable, visible and a data field, and whose text is blank. False
// when there is none (Field is then nullptr).
bool FindEmptyRequiredField(vcl::TDataSet* DataSet, const AnsiString& List, vcl::TField*& Field);

// The digits a serial number of the field has: a string field's size, else
// its data size minus 1.
int SerialWidth(const vcl::TField* Field);

// Text := the largest integer value of the field over all records (texts
// that are not integers count 0) plus 1, zero-padded to the field's width
// (a string field's size, else its data size minus 1); "" when there is no
// such field. Walks the dataset to its end: meant for a cloned cursor.
void NextSerial(vcl::TDataSet* DataSet, const AnsiString& FieldName, AnsiString& Text);

// True when a row of Clone other than the current row of Field's dataset
// has the same key: the texts of Fields ("+"-separated names; empty: Field
// itself), each followed by a tab. Rows are told apart by their identity,
// not by record numbers, so that cursors with other orders or filters
// compare right. Walks Clone from its first row to the first duplicate.
bool IsDuplicateKey(vcl::TCustomClientDataSet* Clone, vcl::TField* Field, const AnsiString& Fields);

// Target (created, owned by Owner, when nullptr) becomes an empty open
// dataset with a field definition for every data field of Source but the
// dataset fields (string fields with their size). False when a step failed;
// the failure is written to the log ReopenLogName.
bool CreateEmptyCopy(vcl::TDataSet* Source, vcl::TClientDataSet*& Target, vcl::TComponent* Owner);

// Target takes a cloned cursor of Source (no reset, settings not kept);
// false when the clone failed (written to the log ReopenLogName). DataSource
// is not used.
bool CloneCursorSafe(vcl::TCustomClientDataSet* Source, vcl::TCustomClientDataSet* Target,
                     vcl::TDataSource* DataSource = nullptr);

// Target's rows become a copy of Source's: emptied, then every record of
// Source from the first appended with the AsString value of each data field
// (dataset fields left out) written into Target's field of the same name
// and posted; Source goes back to its record. Meanwhile Source's controls
// are disabled and, with a DataSource, its events and those of its dataset
// are detached. False without both datasets or with Source closed, and when
// a step failed (written to the log ReopenLogName; Source's position, its
// controls and the events are restored).
bool CopyDataSetRecords(vcl::TDataSet* Source, vcl::TClientDataSet* Target, vcl::TDataSource* DataSource);

// Registers the platform's field classes for streaming (on loading the
// library) and unregisters them (on unloading).
void RegisterFieldClasses();
void UnregisterFieldClasses();

// The shell's properties window of the file (the document form shows the
// plug-in's own file with it). A file the shell cannot show raises
// EFOpenError naming it.
void ShowFileProperties(const AnsiString& FileName);

}  // namespace dizo
