#pragma once
// Security filtering of a GPO: to whom it applies and to whom it is denied,
// from the discretionary ACL of the GPO object's security descriptor.
#include <QString>

class DirectoryObject;
struct SecurityDescriptor;

// The trustee names of the DACL, joined by ";" in ACE order: allowed ACEs
// with full control (0xF01FF) and every allowed object ACE (such as "Apply
// Group Policy") give the allow list, denied object ACEs the deny list;
// plain denied ACEs are ignored. "NT AUTHORITY\Authenticated Users" is
// written "Authenticated User".
void SecurityFilterLists(const SecurityDescriptor& sd, QString& allowList, QString& denyList);

// Reads the lists of a GPO object. On a failure the box naming it is shown
// and false returned, the lists untouched.
bool ReadSecurityFilterLists(const QString& adsPath, QString& allowList, QString& denyList);
bool ReadSecurityFilterLists(const DirectoryObject& gpo, QString& allowList, QString& denyList);

// Sets Allowlist and Denylist of GPOs[index] from the GPO object at adsPath;
// after a failure (shown in its box) the entry's lists stay as they were.
void ReadGpoSecurityFiltering(const QString& adsPath, qint32 index);

// "DOMAIN\name" of a trustee SID (text form), as the lookup of SIDs names it
// (the local lookup, then SidLookupServer); the SID text when nobody knows
// it. Each SID is asked once per run until ForgetTrusteeNames.
QString TrusteeName(const QString& sid);
void ForgetTrusteeNames();
