/*
 * Gives the web address for a kind number, with a configured INI entry taking precedence over the
 * built-in one. linkKey and defaultLinkAddress must know the same kinds, because linkAddress takes
 * the key from the first and the fallback from the second.
 */
#include "core/base/GlobalLinks.h"

#include "core/base/DwIniFiles.h"

namespace kh {

QString linkKey(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("USTID");
    case 2: return QStringLiteral("SWIFT");
    case 3: return QStringLiteral("BANK");
    case 4: return QStringLiteral("PLZ");
    default: return {};
    }
}

QString defaultLinkAddress(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("https://ec.europa.eu/taxation_customs/vies/?locale=de");
    case 2: return QStringLiteral("https://www.swift.com/de/bic-search");
    case 3: return QStringLiteral("https://www.bundesbank.de/de/aufgaben/unbarer-zahlungsverkehr/serviceangebot/bankleitzahlen");
    case 4: return QStringLiteral("https://www.deutschepost.de/de/s/postleitzahlen.html");
    default: return {};
    }
}

QString linkAddress(const QString& iniFile, int kind)
{
    const QString key = linkKey(kind);
    // An unknown kind ends here, before the INI file is read.
    if (key.isEmpty())
        return {};
    // Trimmed first, so an entry of blanks counts as missing and gives the default.
    const QString configured = dwIniReadString(iniFile, QStringLiteral("LINKS"), key).trimmed();
    return configured.isEmpty() ? defaultLinkAddress(kind) : configured;
}

QString mailtoAddress(const QString& address)
{
    const QString a = address.trimmed();
    return a.isEmpty() ? QString() : QStringLiteral("mailto:") + a;
}

} // namespace kh
