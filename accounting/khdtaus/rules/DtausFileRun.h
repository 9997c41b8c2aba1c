#pragma once
// The file run of the payment-transfer program and its closing step: the
// marked payments of one tab become a DTAUS file, the log shows what went in
// and what was refused, and the closing marks in ZAHLUNGEN exactly the rows
// that are in the file the last run saved, so that no payment is sent twice.
//
// Only one workplace runs the payment transfer of a tenant at a time: the
// file run takes the run lock "DTAUS" and keeps it until the closing step or
// the end of the program. A payment closed meanwhile by someone else is left
// out of the file (with a log line). Nothing in ZAHLUNGEN changes before the
// file is saved and renamed into place.
//
// The window passes its fields in and shows the log; questions and messages
// go through Prompts.

#include "accounting/khdtaus/rules/TDMDTAUS.h"

#include "core/app/RunLock.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kh::dtaus {

// The parameter fields of the first tab.
struct DtaParameter
{
    QString vol = QStringLiteral("1");
    QString dateiname = QStringLiteral("DTAUS0");
    QString kopie;                  // name of the safety copy without ".DAT"
    bool diskette = false;          // "Disketten-Laufwerk A:" instead of "Festplatte"
    QString verzeichnis;            // "Verzeichnis bei Festplattenausgabe"
    QString disketteVerzeichnis;    // where "drive A:" writes (KHDTAUS.INI [Diskette] Verzeichnis)
};

// Tab of the payments: 1 customers (debits), 2 suppliers (credit transfers).
enum class DtaTab { Kunden = 1, Lieferanten = 2 };

inline const QString RunLockName = QStringLiteral("DTAUS");

class DtausFileRun
{
public:
    explicit DtausFileRun(TDMDTAUS& dm);
    ~DtausFileRun();

    // "Diskette erstellen ": true when the file was saved.
    bool DisketteErstellen(DtaTab tab, DtaParameter& p);
    void SetzeKopfdaten(const DtaParameter& p);
    // "Abschluss Zahlungen": true when the payments were marked done.
    bool AbschlussZahlungen(const DtaParameter& p);
    // Marks the rows of the saved file done in one transaction; returns how many.
    int ZahlungenAbschliessen();
    bool Sicherheitskopie(const DtaParameter& p);
    // The close button: false when the user keeps the window.
    bool DarfBeenden();

    // The directory the run writes to: the stand-in directory of drive A or the given one.
    static QString Ausgabeverzeichnis(const DtaParameter& p);
    static bool DisketteImLaufwerk(const QString& verzeichnis);

    const QStringList& Protokoll() const { return m_log; }
    bool Gutschriftlauf() const { return m_gutschrift; }
    const QString& Laufkennzeichen() const { return m_laufkennzeichen; }
    int LaufTextschluessel() const { return m_laufTextschluessel; }
    bool DateiGespeichert() const { return m_gespeichert; }
    // The rows of MT_DTAUS (ZA_LFDNR, in file order) that went into the file of the last run.
    const QList<qint64>& ImFile() const { return m_imFile; }
    const QString& Status() const { return m_status; }

    // The run date (today unless a test sets it).
    std::function<QDate()> heute = [] { return QDate::currentDate(); };
    // Progress: maximum (0 = unchanged), position, status text, status in red.
    std::function<void(int max, int pos)> fortschritt;
    std::function<void(const QString& text, bool rot)> status;
    // Called after every payment of the loop (tests stop a run here).
    std::function<void(int posted)> nachZahlung;

private:
    void log(const QString& line) { m_log << line; }
    void setStatus(const QString& text, bool rot);
    QSet<qint64> bereitsAbgeschlossen();

    TDMDTAUS& m_dm;
    kh::RunLock m_lock;
    QStringList m_log;
    bool m_gutschrift = false;
    bool m_lastschrift = false;
    QString m_laufkennzeichen;
    int m_laufTextschluessel = 0;
    bool m_gespeichert = false;
    QList<qint64> m_imFile;
    QString m_status;
};

} // namespace kh::dtaus
