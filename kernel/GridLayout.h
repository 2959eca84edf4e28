// Grid layout files: the column order, widths and numeric display formats
// a user arranged in a document window's grids, kept per program and user
// in INI files with the extension ".ugs" under the grid view folder.
//
// A section per dataset (its component name), a key per field (its name),
// the value "position;width" and, for numeric fields, ";format" (edition 5.0
// writes and reads no format).
//
// The per-user folder is a sub-folder of the grid view folder named by the
// user id; an id that could leave that folder (path separators, "..", a
// drive colon, control characters) is refused with EInOutError. Folder
// names are matched without regard to case ("c_Data" and "c_data" are the
// same folder), as the file layer maps every path.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// "GridViewDataPath" of section "Client Components" of the client INI file;
// default the client path followed by "c_Data\". Empty when there is no
// client configuration at all.
AnsiString GridViewFolder();

// The folder of a layout file: GridFolder with a trailing backslash, and
// Folder (the user id) and a backslash when Folder is not empty. Raises
// EInOutError for a Folder that is not a plain folder name.
AnsiString GridLayoutFolder(const AnsiString& GridFolder, const AnsiString& Folder);

// The section of a dataset: its name, or name "_" Index when Index >= 0 and
// the upper-cased name contains "CDSBODY".
AnsiString GridLayoutSection(const vcl::TDataSet* DataSet, int Index);

// Writes (erasing the section first) or applies the dataset's section of
// the file Path. A dataset without a name is skipped. Reading skips an
// entry whose position or width is not a number, or whose width is
// negative, and goes on with the rest.
void WriteGridLayoutFile(const AnsiString& Path, vcl::TDataSet* DataSet, int Index);
void ReadGridLayoutFile(const AnsiString& Path, vcl::TDataSet* DataSet, int Index);
void WriteGridLayoutFileOfEdition(const AnsiString& Path, vcl::TDataSet* DataSet, int Index, int Edition);
void ReadGridLayoutFileOfEdition(const AnsiString& Path, vcl::TDataSet* DataSet, int Index, int Edition);

// Saves the layout to GridViewFolder()\Folder\FileName.ugs (creating the
// folders); edition 5.0 always uses the common file GridViewDataPath +
// FileName + ".ugs". Raises EInOutError when there is no grid view folder.
void SaveGridLayout(const AnsiString& Folder, const AnsiString& FileName, vcl::TDataSet* DataSet, int Index);
// Applies the user's file when it exists, else the common file in the grid
// view folder; nothing when neither exists.
void LoadGridLayout(const AnsiString& Folder, const AnsiString& FileName, vcl::TDataSet* DataSet, int Index);
// The same with the grid view folder given.
void SaveGridLayoutIn(const AnsiString& GridFolder, const AnsiString& Folder, const AnsiString& FileName,
                      vcl::TDataSet* DataSet, int Index, int Edition);
void LoadGridLayoutFrom(const AnsiString& GridFolder, const AnsiString& Folder, const AnsiString& FileName,
                        vcl::TDataSet* DataSet, int Index, int Edition);

}  // namespace dizo
