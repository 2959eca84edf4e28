// The coded messages that the host hands out by kind letter and six-digit
// number. Texts are GB bytes with the format placeholders the callers fill.
#pragma once

#include <string>
#include <vector>

namespace appserver {

struct MessageText {
  char kind;           // C, D, E, I, W
  const char* number;  // six digits
  const char* text;    // GB text, may hold %s
};

// Every message of the catalogue, as seeded into ADMMSG.
const std::vector<MessageText>& MessageCatalog();

}  // namespace appserver
