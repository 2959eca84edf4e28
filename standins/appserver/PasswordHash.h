// Password hashes of the host's login: libsodium's crypto_pwhash_str. Only
// hashes are stored; a password is never stored or logged.
#pragma once

#include <string>
#include <string_view>

namespace appserver {

// Strength of a new hash: Interactive for real users, Minimal for tests that
// create many databases.
enum class HashStrength { Interactive, Minimal };

// The most hash computations running at once (each takes its strength's memory).
inline constexpr int kMaxConcurrentHashes = 4;

std::string HashPassword(std::string_view password, HashStrength strength = HashStrength::Interactive);
// True when password matches the stored hash; false for a malformed hash.
bool VerifyPassword(std::string_view storedHash, std::string_view password);
// A login ticket: 32 random bytes from the system's generator, as 64
// hexadecimal digits.
std::string RandomTicket();

}  // namespace appserver
