// The server class "Korlint.Server": documents and attachments for the
// document-management client and the attachment viewer, on the application
// server's port. A session logs in with Connect as an application session
// does (the same six-element login, the same host check) and then sees only
// its own company's rows.
//
// Methods:
//   Connect(login)                        0 accepted, 1 refused
//   ListAttachments(key)                  the attachments of the session's
//                                         program under the key text: rows
//                                         [SeqNo, FileName, size, UserID,
//                                         AddDate, AddTime]; Empty when none
//   AddAttachment(key, keyFields, name, bytes)
//                                         stores a new attachment, its SeqNo
//   FetchAttachment(key, seqNo)           [FileName, bytes]
//   RemoveAttachment(key, seqNo)          true when a row went
//   FetchDocument(name)                   [DocName, DocType, bytes] of the
//                                         document of that name; Empty when
//                                         there is none
// An attachment's name is a bare file name (no folder, no "." or ".."); its
// contents live in ATTACHDATA by DocID and go with the last row naming them
// (RemoveUnnamedAttachmentContents).
// Listing and fetching need the query right on the program (a rights text),
// adding and removing the add and delete rights.
#pragma once

#include <string>

#include "standins/appserver/RemoteDataModule.h"

namespace appserver {

inline constexpr const char* kDocumentServerProgID = "Korlint.Server";

// The largest attachment accepted, in bytes.
inline constexpr std::size_t kMaxAttachmentSize = std::size_t(16) << 20;

// Whether a name is one file name that stays in the folder it is put in:
// not empty, not "." or "..", no "/", "\", ":" or control character, at
// most 255 bytes.
bool IsBareFileName(const std::string& name);

// Removes the company's attachment contents that no ATTACH row names any
// more (after rows were deleted, by this server or by a client's statement).
void RemoveUnnamedAttachmentContents(Database& db, const std::string& company);

class DocumentServer : public SessionModule {
 public:
  explicit DocumentServer(SessionContext context);

  vcl::Variant ListAttachments(const vcl::AnsiString& key);
  vcl::Integer AddAttachment(const vcl::AnsiString& key, const vcl::AnsiString& keyFields,
                             const vcl::AnsiString& name, const vcl::AnsiString& bytes);
  vcl::Variant FetchAttachment(const vcl::AnsiString& key, vcl::Integer seqNo);
  bool RemoveAttachment(const vcl::AnsiString& key, vcl::Integer seqNo);
  vcl::Variant FetchDocument(const vcl::AnsiString& name);

 protected:
  void AddProviders(ProviderSet&) override {}

 private:
  // Raises EOleError unless the session's user holds the right on its program.
  void RequireRight(Database& db, vcl::Integer right, const char* method);
  // Raises EOleError unless the session's user may query its program's documents.
  void RequireQueryRight(Database& db, const char* method);
};

}  // namespace appserver
