// One USERS.DAT record from the fields the lists read: the one writer of
// user records for the tests, the sample installation (make_sample_bbs)
// and the generated installations (generated_installation.h).
#pragma once

#include <cstdint>
#include <string>

#include "bbsdata/user_file.h"

// Writers name only the fields they care about ({.name = "A", .calls = 1});
// the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct UserRecordFields {
  std::string name;      // code page 437 bytes
  std::int32_t calls = 0;
  std::int32_t posts = 0;
  std::int32_t uploads = 0;
  std::int16_t downloads = 0;
  std::uint8_t flags = 0;
  std::string alt_name;
  // The stored length of name: its size, or another value for a damaged
  // record (above 30).
  int name_length_byte = -1;
};

// Writes the fields into the kUserRecSize bytes at rec; the bytes between
// them keep what the writer put there (each writer has its own filler).
void PutUserFields(const UserRecordFields& user, std::uint8_t* rec);

// The record of the fields over filler bytes.
std::string UserRecord(const UserRecordFields& user, char filler);
