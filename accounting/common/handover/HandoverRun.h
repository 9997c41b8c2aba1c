#pragma once
// The hand-over run without windows, driven by both hand-over programs: take
// the selection, prepare the work table, write the interface file with its
// protocol, close the hand-over out or reset its marks. Questions, notices
// and progress go through callbacks; the two logs are string lists the
// window shows.
//
// One hand-over per tenant: preparation and reset take the run lock "FIBU",
// held until the close-out, the reset's end or the end of the run object.
// The close-out marks only what a complete transfer of the current
// preparation wrote in this run, in one transaction with its protocol entry.

#include "accounting/common/formats/GdiFile.h"

#include "core/app/RunLock.h"
#include "core/base/Currency.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kh::fibu {

class TDMFIBU;

// The range edits of one kind as the user filled them.
struct KindRange
{
    bool aktiv = false;
    QString vonBeleg, bisBeleg, vonAdresse, bisAdresse;
    QDate vonDatum, bisDatum;
};

struct HandoverSettings
{
    KindRange we, wa, za;   // purchases, sales, payments
    bool erzeugerKz = false, gdiKz = true, sofortabschluss = false, datevIntern = true, sofortprotokoll = false,
         allePersonenkonten = true, euro = true;
    bool bruttoGleichNetto = false;   // general option 5
    QString verzeichnis;              // the FIBU output directory
};

// Who runs it, for the protocol and the action log.
struct HandoverUser
{
    QString login;        // the logged-in user's name
    QString name;         // US_NAME
    QString mandant;      // the tenant's name
    bool recht2 = false;  // right 2 (needed for the reset)
};

// The program that runs the hand-over: KHGDI builds its error tags from a
// text and a number and stamps its run log with date and time; the wizard
// KHFIBU has fixed tags, no stamps and saves the run log as an automatic log
// file "FIBU...".
enum class HandoverProgram { Khgdi, Khfibu };

class HandoverRun
{
public:
    HandoverRun(TDMFIBU& dm, HandoverUser user);
    ~HandoverRun();

    HandoverProgram program = HandoverProgram::Khgdi;

    // Yes/No question: true for Yes.
    std::function<bool(const QString& text)> frage;
    // Yes/No/Cancel question: true for Yes only.
    std::function<bool(const QString& text)> frageJaNeinAbbruch;
    std::function<void(const QString& text)> hinweis;
    std::function<void(const QString& text)> fehler;
    std::function<void(int percent, const QString& text)> fortschritt;
    // The system password for the reset; true when given correctly.
    std::function<bool()> systemPasswort;
    // Called after each document written (tests stop a transfer here).
    std::function<void(int documents)> nachBeleg;
    // Called after each row a country export wrote (tests stop an export here).
    std::function<void(int rows)> nachZeile;

    QStringList Ablaufprotokoll;   // MEMO_START
    QStringList Protokoll;         // ProtokollMemo

    // Kind 1 purchases, 2 sales, 3 payments: into the data module's selection.
    // Kinds 4 and 6 (the country exports' sales) and 5 (their purchases) set
    // the same selection and log it without heading.
    void Auswahl(int kind, HandoverSettings& s);

    // Each step: false when it ended early (a declined question, a missing
    // directory, an empty table, the run of another user); errors are thrown
    // tagged.
    bool Aufbereiten(HandoverSettings& s);
    bool Starten(HandoverSettings& s);
    bool Abschliessen();
    bool Ruecksetzen(HandoverSettings& s);
    // Preparation, transfer and (with Sofortabschluss) close-out; the run log
    // is saved in logDir afterwards (KHGDI: "FIBU_" + time stamp + ".txt",
    // KHFIBU: the automatic log file with the prefix "FIBU").
    bool Deutschland(HandoverSettings& s, const QString& logDir);

    // The country exports into the output directory, each written under a
    // temporary name and put in place when complete. Poland: KHPOLEN.TXT of
    // the invoice lines in the sales ranges. Romania: KHDATEN.DBF of the
    // chosen sales and purchase lines; its documents stand in the work table
    // and a complete export allows the close-out to mark them.
    bool ExportPolen(HandoverSettings& s, const QDate& heute = QDate::currentDate());
    bool ExportRumaenien(HandoverSettings& s);

    // Whether the close-out may run: a complete transfer of the current preparation.
    bool abschlussMoeglich() const { return m_uebertragen; }
    int belege() const { return m_belege; }
    int zahlungen() const { return m_zahlungen; }

    // "FIBU_" + time stamp + ".txt" in dir ("_2", "_3" ... when taken); the
    // file written, empty when it could not be written.
    QString AblaufprotokollSpeichern(const QString& dir, const QDateTime& now) const;

private:
    QString logSpeichern(const QString& logDir) const;
    void log(const QString& line);
    void step(int percent, const QString& text);
    void prot(const QString& line);
    bool lockRun();
    void transfer(HandoverSettings& s, kh::gdi::GdiFile& file);

    TDMFIBU& m_dm;
    HandoverUser m_user;
    kh::RunLock m_lock;
    bool m_uebertragen = false;
    int m_belege = 0, m_zahlungen = 0;
    kh::Currency m_brutto, m_netto, m_steuer, m_zahlSumme;
    QStringList* m_protFile = nullptr;
    QStringList m_protFileLines;
};

// The run's time stamp in C-locale names: "2007JanMon_1415".
QString GetZeitStempel(const QDateTime& t);

// The protocol's amount column and line builders.
QString protokollZeile(const QStringList& cells, const QList<int>& widths, const QList<bool>& right);

} // namespace kh::fibu
