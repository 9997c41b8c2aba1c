#pragma once
// The update downloader's settings file KHHTTP.ini, its description file
// VERSION.INI and the rows of the module list.
//
// KHHTTP.ini [Settings]: ini (URL of the description file), HTTP (URL of the
// server folder, ending in "/"), USER and PASS (the update credentials; the
// password is stored encrypted like the mail password, with the
// installation's key file), CAFILE (optional: certificates to trust instead
// of the system store). The file is written from the built-in default only
// when it is missing, so settings made by hand are kept.
//
// A VERSION.INI value is "name,date[,sha256]": the server file name, the
// server date "dd.MM.yyyy" and the SHA-256 of the file as 64 hex digits. A
// file without a valid checksum is listed but cannot be selected.

#include "core/base/IniFile.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace kh::khdownload {

inline const QString SettingsFile = QStringLiteral("KHHTTP.ini");
inline const QString KeyFile = QStringLiteral("KISTENHOF.KEY");
inline const QString DefaultUser = QStringLiteral("qa4926");
inline const QString DefaultPassword = QStringLiteral("rim3471");
inline const QString DefaultFolder = QStringLiteral("https://localhost/Downloads/Kistenhof/ADS/");
// Datum_Client of a file that is missing in the program directory.
inline const QString Fehlmarke = QStringLiteral("fehlt");
// Size of a row whose HEAD request failed: not on the server.
inline const QString NichtVerfuegbar = QStringLiteral("0,00 MB");
inline const QString DateFormat = QStringLiteral("dd.MM.yyyy");

struct Einstellungen
{
    QString ini;
    QString http;
    QString user;
    QString pass;     // readable (decrypted)
    QString caFile;   // empty: the system's certificate store
};

// Writes KHHTTP.ini from the default into programDir when it is missing.
// Throws TaggedError when the password cannot be protected or the file not written.
void EinstellungenSchreiben(const QString& programDir);
// Reads KHHTTP.ini of programDir (keys in any case). Throws TaggedError
// when the stored password cannot be decrypted.
Einstellungen EinstellungenLesen(const QString& programDir);

// Size text: -1 (no length known) "Fehler"; below 1024 "<n> Byte"; then KB,
// MB and from 2^30 GB, each rounded to two decimals with decimal comma.
QString GetSizeName(qint64 bytes);

// Splits text at separator; an empty separator gives the whole text.
QStringList TextZerlegen(const QString& text, const QString& separator);

// Server file name for use as one path component: no separators, no "." or
// "..", no drive letter, no control characters.
bool istEinfacherName(const QString& name);
// 64 hex digits.
bool istPruefsumme(const QString& sha256);

struct Eintrag
{
    QString section;       // PROGS, MODULE or UPDATE
    QString datei;         // server file name
    QString datumServer;
    QString sha256;        // lower case, empty when missing or malformed
    QString lokalerName;   // the local file it is compared with
};

// The entries of the description file: [PROGS] 1-50, [MODULE] 3-19,
// [UPDATE] 1-50, in this order; missing keys are skipped.
std::vector<Eintrag> beschreibungLesen(const kh::IniFile& versionIni);

// The local file an entry is compared with: [PROGS] and [MODULE] with every
// ".ZIP" replaced by ".exe" (any case), [UPDATE] as it stands.
QString lokalerName(const QString& section, const QString& datei);

// Date of the local file "dd.MM.yyyy"; Fehlmarke when missing, "unbekannt"
// when its time cannot be read. The file is found as resolveProgramFile finds it.
QString ClientDatum(const QString& programDir, const QString& localName);

// One row of the module list.
struct Zeile
{
    bool laden = false;
    QString datei;
    QString datumClient;
    QString datumServer;
    QString size;
    QString sha256;
};

enum class Farbe { Weiss, Rot, Lime, Gelb };
// Red: missing here; lime: server date not later than the local date; white
// otherwise; yellow (winning): not on the server.
Farbe zeilenFarbe(const Zeile& z);

// Whether a row may be selected: on the server, with a checksum and a plain name.
bool waehlbar(const Zeile& z);
// clear: laden false; otherwise laden stays true only for a selectable row.
void LadenSetzen(Zeile& z, bool clear);
bool AuswahlVorhanden(const std::vector<Zeile>& rows);

} // namespace kh::khdownload
