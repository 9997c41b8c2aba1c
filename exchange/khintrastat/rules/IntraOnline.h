#pragma once
// The online declaration: the prepared month as one DatML-RAW-D message in
// the tenant's export directory, numbered on from the counters of the online
// parameter row, and the hand-over of the export directory to the outside
// sender.
//
// The counters are read and stored under the online row's record lock, so
// two users never hand out the same numbers; a second user gets the layer's
// lock message. The message goes to a temporary file first; the counters are
// stored once it is complete, then it is renamed into place. A failed write
// or header check stops with its cause and "Abbruch Export", the counters
// unchanged; a failed rename leaves numbers unused, never repeated.

#include "exchange/khintrastat/rules/TDMINTRASTAT.h"
#include "exchange/khintrastat/rules/TtsmIntraStat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::khintrastat {

// What the online window adds to the stored parameters.
struct OnlineKopf
{
    QString empfaenger;         // value of the receiver combo's item
    QString berichtsempfaenger; // value of the report-receiver combo's item
    QString erhebungsId;        // "Erhebungs-ID" ("0035" when empty)
    QString bemerkung;          // the free memo
};

// The message file of a month, and the time-stamped one used when the user
// keeps an existing file.
QString meldungsDatei(const QString& exportDir, const OnlineLauf& lauf);
QString meldungsDateiMitZeit(const QString& exportDir, const QDateTime& now);

class IntraOnline
{
public:
    explicit IntraOnline(TDMINTRASTAT& dm);

    std::function<void(const QString&)> protokoll;
    // "<file> schon vorhanden - überschreiben ?": true overwrites.
    std::function<bool(const QString&)> ueberschreiben;
    std::function<QDateTime()> uhr;
    // Replaces the builder's save in tests (a write that fails).
    std::function<bool(TtsmIntraStat&, const QString&)> speichern;

    // The preparation; the written file in datei. False: nothing stands and
    // the counters are unchanged (or, when the rename failed, numbers were
    // used up). Database errors (the lock among them) are thrown.
    bool aufbereiten(OnlineLauf& lauf, const OnlineKopf& kopf, const QString& exportDir, QString& datei);

    // Rows left out of the last preparation.
    int nichtGemeldet() const { return m_dropped; }

private:
    void prot(const QString& s)
    {
        if (protokoll)
            protokoll(s);
    }
    TDMINTRASTAT& m_dm;
    int m_dropped = 0;
};

// The sender: the [Online] Sender of KHINTRASTAT.INI in the program
// directory, else TSMINTRACONNECT.EXE there.
QString senderProgramm(const QString& programDir);
// The export directory as the sender's only argument (with a trailing separator).
QString senderArgument(const QString& exportDir);

} // namespace kh::khintrastat
