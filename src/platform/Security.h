#pragma once
// Security identifiers as the Windows security API handles them, and the
// account lookup behind LookupAccountSid.
//
// Binary form: revision (1 byte, always 1), sub-authority count (1 byte,
// at most 15), identifier authority (6 bytes, most significant first), then
// each sub-authority as a 32-bit little-endian number. Bytes after the SID
// (a SID inside a security descriptor) are allowed and ignored.
//
// Text form: "S-1-" + the authority (decimal below 2^32, else "0x" and twelve
// upper-case hexadecimal digits) + "-" and each sub-authority in decimal.
//
// The calls return Win32 codes (0 success) instead of setting a last error.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

constexpr std::uint8_t SID_REVISION = 1;
constexpr int SID_MAX_SUB_AUTHORITIES = 15;
// The largest authority the six bytes hold.
constexpr std::uint64_t SID_MAX_AUTHORITY = 0xFFFFFFFFFFFFull;

struct SidIdentifierAuthority {
    std::array<std::uint8_t, 6> Value{};
};

enum SidNameUse : int {
    SidTypeUser = 1,
    SidTypeGroup = 2,
    SidTypeDomain = 3,
    SidTypeAlias = 4,
    SidTypeWellKnownGroup = 5,
    SidTypeDeletedAccount = 6,
    SidTypeInvalid = 7,
    SidTypeUnknown = 8,
    SidTypeComputer = 9,
    SidTypeLabel = 10,
};

// Revision 1, at most 15 sub-authorities and every byte of them present.
bool IsValidSid(const QByteArray& sid);
// 8 + 4 x count for a valid SID; 0 otherwise.
int GetLengthSid(const QByteArray& sid);

// The parts of a binary SID. 1337 (invalid SID) when the bytes do not hold
// the part asked for; 87 for a sub-authority index outside the count.
int GetSidIdentifierAuthority(const QByteArray& sid, SidIdentifierAuthority* authority);
int GetSidSubAuthorityCount(const QByteArray& sid, std::uint8_t* count);
int GetSidSubAuthority(const QByteArray& sid, int index, std::uint32_t* value);

// A binary SID from its parts; empty when the authority needs more than 48
// bits or there are more than 15 sub-authorities.
QByteArray MakeSid(std::uint64_t authority, const std::vector<std::uint32_t>& subAuthorities);

// Text form to binary ("S-" or "s-", revision 1, a decimal or "0x" hexadecimal
// authority of at most 48 bits, 0 to 15 decimal sub-authorities of at most
// 32 bits, nothing else). False and no change for anything malformed.
bool ConvertStringSidToSid(const QString& text, QByteArray* sid);
// Binary to text form; false when the SID is not valid.
bool ConvertSidToStringSid(const QByteArray& sid, QString* text);

// An account as the lookup finds it.
struct AccountName {
    QString Name;
    QString Domain;  // may be empty ("Everyone")
    SidNameUse Use = SidTypeUnknown;
};

// The built-in name of a well-known SID (text form); false for others.
bool LookupWellKnownSid(const QString& sidText, AccountName* account);

// Where SIDs that are not well known are looked up: systemName is the name
// given to LookupAccountSid (empty = this computer). Returns 0 when found,
// 1332 (none mapped) when the SID is unknown there, or the failure's code
// (1722 server unavailable ...). The program installs the directory's
// (app/, LookupAccountSidInDirectory); until then, and after
// SetAccountLookup({}), nothing is found.
using AccountLookup = std::function<int(const QString& systemName, const QByteArray& sid, AccountName* account)>;
void SetAccountLookup(AccountLookup lookup);

// LookupAccountSid with the API's buffer protocol: *nameLength and
// *domainLength are buffer sizes in characters including the terminating
// NUL. When either is too small (an empty buffer asks for the sizes) the
// result is 122 and both hold the sizes needed; on success 0, the texts and
// the lengths without the NUL. 1332 when no account has the SID, 1337 when
// the SID is not valid; the lengths are then left as they were.
int LookupAccountSid(const QString& systemName, const QByteArray& sid, QString* name, std::uint32_t* nameLength,
                     QString* domain, std::uint32_t* domainLength, SidNameUse* use);
