// The per-user settings behind the counter's GetUserDefine and SetUserDefine.
//
// A setting is one value under a section and key, kept for a scope: a program
// id or kAllPrograms. ADMUD holds them as UD001 user, UD002 scope, UD003
// "Section/Key" and UD004 the value. A section is answered as an XML document
// with one child element per key; a program's own value wins over the one kept
// for all programs.
#pragma once

#include <string_view>

#include "standins/appserver/HostServices.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// The scope of the settings shared by every program (twenty asterisks).
inline constexpr std::string_view kAllPrograms = "********************";

// GetUserDefine [company, user, program, section]: the section's document,
// blank when the user keeps nothing under it. A request naming another user
// or company than the session's raises EDatabaseError.
AnsiString ReadUserSection(Database& db, const SessionIdentity& id, const Variant& params);

// SetUserDefine [company, user, scope, key path, value]: the key path is
// "Section/Key" for one value, or "." for a whole section's document (its root
// element names the section, each child element a key). Answers 0; a request
// for another user or company, a bad name or document, or a value longer than
// HostServices::kMaxSettingText raises EDatabaseError and stores nothing.
Variant WriteUserSetting(Database& db, const SessionIdentity& id, const Variant& params);

// The demo users' own settings (inside the demo's seeding transaction).
void SeedDemoUserSettings(Database& db, std::string_view company);

}  // namespace appserver
