#pragma once
// Checking and installing a downloaded file, and the download run itself.
//
// A file is downloaded to DOWNLOADS/<name>.part. It is installed only when
// its size equals the length the server announced and its SHA-256 matches
// the description file; then it takes the name DOWNLOADS/<name> and goes into
// the program directory: a plain file is renamed into place, a ".ZIP" is
// checked whole (every entry relative, no "..", no drive letter, no link),
// extracted into a staging folder in DOWNLOADS/ (checksums read) and then
// each file renamed into place. Set-id bits never come along.

#include "maintenance/khdownload/rules/HttpsClient.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kh::khdownload {

// SHA-256 of a file in lower-case hex; throws when it cannot be read.
QString sha256Datei(const QString& path);
// Size equals length and the checksum matches (hex in any case).
bool pruefeDatei(const QString& path, qint64 length, const QString& sha256);

// An archive entry name that may be extracted: relative, no "..", no "."
// or empty part, no drive letter ("\" read as "/"). Returns it with "/",
// empty when refused.
QString zipEintragName(const QString& name);

// Installs the checked file at downloaded (DOWNLOADS/<name>) into programDir;
// staging for archives goes below downloadDir. Returns the protocol line.
// Throws TaggedError naming the cause; an archive with a refused entry
// changes nothing.
QString entpacken(const QString& downloaded, const QString& programDir, const QString& downloadDir);

// Whether a running process executes this directory's Kistenhof2000
// (the main program, found as resolveProgramFile finds it).
bool hauptprogrammLaeuft(const QString& programDir);

// Deletes a file; true when it is gone.
bool DateiLoeschen(const QString& path);

struct Auftrag
{
    QString name;
    QString sha256;
};

// What the run shows while it works; every member may be empty.
struct LaufAnzeige
{
    std::function<void(const QString&)> protokoll;   // one protocol line
    std::function<void(const QString&)> status;
    std::function<void(const QString&)> datei;       // "i/n - name"
    std::function<void(const QString&)> speed;
    std::function<void(const QString&)> caption;
    std::function<void(int)> dateiProzent;
    std::function<void(qint64)> gesamt;              // total size of the run
    std::function<void(bool)> animation;
    // Lets pending window messages through; true when the run is cancelled.
    std::function<bool()> abgebrochen;
};

struct LaufErgebnis
{
    bool fertig = false;        // loop ended without error (also when cancelled between files)
    bool abgebrochen = false;
    QString fehler;             // tagged message when the run ended with an error
    QString letzterPfad;        // the .part file of the last download
    QStringList installiert;    // names installed
};

// The whole run: sizes, then each file downloaded, checked and installed.
LaufErgebnis download(const HttpsClient& client, const QString& httpBase, const std::vector<Auftrag>& auftraege,
                      const QString& programDir, const QString& downloadDir, const LaufAnzeige& anzeige);

// "%.2f KB/s" with decimal comma: bytes per millisecond.
QString speedText(qint64 bytes, qint64 milliseconds);
// "Download läuft: <percent> %" (two decimals, general text, decimal comma).
QString fortschrittCaption(qint64 done, qint64 total);

} // namespace kh::khdownload
