#pragma once
// Addresses of the look-up web pages: section [LINKS] of KISTENHOF.INI may
// override each; an empty or missing entry gives the built-in default.

#include <QString>

namespace kh {

// Kind 1 USTID (VAT number validation), 2 SWIFT (BIC directory), 3 BANK
// (German bank sort codes), 4 PLZ (German postcodes); empty for other kinds.
QString linkKey(int kind);
QString defaultLinkAddress(int kind);
QString linkAddress(const QString& iniFile, int kind);

// "mailto:" + the trimmed address; empty when the address is empty.
QString mailtoAddress(const QString& address);

} // namespace kh
