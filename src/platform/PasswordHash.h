#pragma once
// Program passwords as the database keeps them: a salted, memory-hard hash
// (Argon2id), never the password itself. A password is compared ignoring the
// case of ASCII letters, as the login has always compared it, so the case of
// those letters is folded before hashing; every other character (blanks
// included) counts as typed.

#include <QString>

namespace PasswordHash {

// The password with ASCII letters in lower case: what is hashed.
QString folded(const QString& password);

// A new hash of the password (a fresh salt each time), as stored in
// SUser.UPass: "$argon2id$...", at most storedWidth() characters.
QString hash(const QString& password);

// Whether password matches a stored hash. A stored value that is no hash of
// ours matches nothing.
bool matches(const QString& password, const QString& stored);

// Whether a stored value is a hash of ours (not a clear password).
bool isHash(const QString& stored);

// For test programs only: the hashes made afterwards take the library's
// least cost (a hash records its cost, so it is checked at that cost). The
// program never calls it.
void useLightCostForTests();

// The width of the column that keeps a hash.
constexpr int storedWidth() { return 128; }

} // namespace PasswordHash
