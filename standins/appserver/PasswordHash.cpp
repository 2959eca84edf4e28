/*
 * Hashes and checks login passwords and makes random tickets with libsodium. Each entry point
 * initialises the library first; hashing and verifying then hold one of the shared slots during
 * the computation, while tickets need none.
 */
#include "standins/appserver/PasswordHash.h"

#include <sodium.h>

#include <semaphore>

#include "platform/rtl/Exceptions.h"

namespace appserver {

namespace {
void InitSodium() {
  // sodium_init returns 1 when already initialised, so only a negative result is a failure; the
  // static keeps that result for later calls.
  static const int rc = sodium_init();
  if (rc < 0) throw vcl::Exception("libsodium could not be initialised");
}
// Each hash takes the memory of its strength (64 MB interactive): a bounded
// number run at once, the others wait their turn.
std::counting_semaphore<kMaxConcurrentHashes>& HashSlots() {
  static std::counting_semaphore<kMaxConcurrentHashes> slots(kMaxConcurrentHashes);
  return slots;
}

// Gives its slot back on scope exit, also when hashing throws.
class HashSlot {
 public:
  HashSlot() { HashSlots().acquire(); }
  ~HashSlot() { HashSlots().release(); }
  HashSlot(const HashSlot&) = delete;
  HashSlot& operator=(const HashSlot&) = delete;
};

}  // namespace

std::string HashPassword(std::string_view password, HashStrength strength) {
  InitSodium();
  HashSlot slot;
  char out[crypto_pwhash_STRBYTES];
  unsigned long long ops =
      strength == HashStrength::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
  size_t mem =
      strength == HashStrength::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0)
    throw vcl::Exception("Password hashing ran out of memory");
  return out;
}

bool VerifyPassword(std::string_view storedHash, std::string_view password) {
  InitSodium();
  if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  // The view need not end in a zero byte, which the C call requires.
  std::string hash(storedHash);
  HashSlot slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomTicket() {
  InitSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 32 bytes give 64 digits plus the terminating zero, 65 chars.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

}  // namespace appserver
