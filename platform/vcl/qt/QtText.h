// Text and font conversion between the platform's ANSI strings and Qt.
#pragma once

#include <QFont>
#include <QString>

#include "platform/vcl/Graphics.h"

namespace vcl::qt {

// ANSI bytes in the code page to a QString and back; unmappable characters
// become the code page's default character.
QString ToQString(const AnsiString& text, UINT codePage = 0);
AnsiString FromQString(const QString& text, UINT codePage = 0);

// The Qt font for a platform font; installs the font-name substitutions
// ("SimSun"/"宋体" and the Windows UI faces) on first use.
QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Makes sure a QApplication exists (tests run on the offscreen platform).
void EnsureApplication();

}  // namespace vcl::qt
