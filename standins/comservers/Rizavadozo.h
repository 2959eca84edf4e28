// The language library "Rizavadozo.dll": GB (code page 936) to Big5 (code
// page 950) and back, character by character through the code tables of the
// file "Language", the system's code pages for a character they lack.
//
// Each export takes a text of length bytes (embedded NUL bytes included) and
// writes the converted text to result, at most capacity bytes; it returns the
// length of the whole converted text, so that a caller whose buffer was too
// small can call again. A result is never longer than twice the text, and
// never empty for a text that is not: 0 for a non-empty text is a failure.
#pragma once

#include <cstddef>

#define RIZAVADOZO_EXPORT extern "C" __attribute__((visibility("default")))

RIZAVADOZO_EXPORT std::size_t GBtoBIG5(const char* text, std::size_t length, char* result,
                                       std::size_t capacity);
RIZAVADOZO_EXPORT std::size_t BIG5toGB(const char* text, std::size_t length, char* result,
                                       std::size_t capacity);
