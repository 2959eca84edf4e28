/*
 * Reads and writes clipboard text in the hook's in-memory string while a hook is set, and in Qt's
 * clipboard otherwise. The hook is tested before Qt is touched, so hooked calls need no Qt
 * application.
 */
#include "platform/vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/vcl/qt/QtText.h"

namespace vcl {

namespace {
TClipboardHook* g_hook = nullptr;
}

void SetClipboardHook(TClipboardHook* hook) { g_hook = hook; }

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

AnsiString TClipboard::AsText() const {
  if (g_hook != nullptr) return g_hook->Text.value_or(AnsiString());
  qt::EnsureApplication();
  return qt::FromQString(QGuiApplication::clipboard()->text());
}

void TClipboard::SetAsText(const AnsiString& text) {
  if (g_hook != nullptr) {
    g_hook->Text = text;
    return;
  }
  qt::EnsureApplication();
  QGuiApplication::clipboard()->setText(qt::ToQString(text));
}

bool TClipboard::HasFormat(UINT format) const {
  if (format != CF_TEXT && format != CF_UNICODETEXT) return false;
  // Only nullopt counts as empty here, so a hooked empty string still reports text, while the
  // system branch reports none for it.
  if (g_hook != nullptr) return g_hook->Text.has_value();
  qt::EnsureApplication();
  return !QGuiApplication::clipboard()->text().isEmpty();
}

void TClipboard::Clear() {
  if (g_hook != nullptr) {
    g_hook->Text.reset();
    return;
  }
  qt::EnsureApplication();
  QGuiApplication::clipboard()->clear();
}

}  // namespace vcl
