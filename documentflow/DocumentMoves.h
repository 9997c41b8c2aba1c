#pragma once
// What the takeover and the two collective-invoice runs share: the services
// they take from the program, the progress they report, the locks that keep
// a source document away from other users while it is moved, and the moves
// themselves (re-keying lines, deleting an emptied header).
//
// Each run works in units (one document, one customer, one invoice). A unit
// first locks its source documents, header and every line, as an edit would
// (a document someone holds in edit is skipped whole), in one go where the
// engine allows; then one transaction
// re-reads them, draws the numbers, writes and commits, or rolls back all.

#include "documents/rules/DocumentRulesContext.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

// What the modules take from the rest of the program; tests fill it by hand.
struct DocumentFlowServices
{
    // Options, user and home factor.
    std::function<DocumentRulesContext()> context;
    // Draws a number (GET_NUMMER, joining the unit's transaction); false when
    // none was drawn, nummer then holds the code (0 or 1). Default: GET_NUMMER.
    std::function<bool(const QString& typ, const QString& art, qint64& nummer)> neueBelegNummer;
    // The clock (default: the system's).
    std::function<QDateTime()> jetzt;
    // The settled-until date PA_ABGBIS (null: none).
    std::function<QDate()> abgBis;
    // The tenant's LOG directory.
    std::function<QString()> logVerzeichnis;
};

// The progress window as a run sees it; every member may be empty.
struct RunProgress
{
    std::function<void(int maximum)> start;
    // Position and first label; answers true when the user asked to stop.
    std::function<bool(int position, const QString& text)> step;
    std::function<void(const QString& text)> detail;
    std::function<void()> finish;

    void begin(int maximum) const { if (start) start(maximum); }
    bool next(int position, const QString& text) const { return step ? step(position, text) : false; }
    void info(const QString& text) const { if (detail) detail(text); }
    void end() const { if (finish) finish(); }
};

// A document by its key.
struct DocumentKey
{
    QString richtung;
    QString art;
    qint64 nummer = 0;
};

// The record locks of one unit; all are given up when it goes.
class UnitLocks
{
public:
    explicit UnitLocks(kh::db::Connection& conn) : m_conn(conn) {}
    ~UnitLocks();
    UnitLocks(const UnitLocks&) = delete;
    UnitLocks& operator=(const UnitLocks&) = delete;

    // Locks the header (by BE_LFDNR) and every line under key, as putting
    // them into edit would; false, with nothing of this document kept
    // locked, when another user holds one of them.
    bool lockDocument(qint64 lfdnr, const DocumentKey& key);
    // Gives up every lock of the unit at once.
    void releaseAll();

private:
    QPair<QString, QString> recordOf(const QString& table, qint64 id) const;
    kh::db::Connection& m_conn;
    QList<QPair<QString, QString>> m_held;
};

// The header row BE_LFDNR as stored now; false when it is gone or no longer
// carries key (a colleague moved it meanwhile).
bool headerStillIs(kh::db::Connection& conn, qint64 lfdnr, const DocumentKey& key);

// The number drawn by the services, GET_NUMMER when they have none.
bool drawNumber(kh::db::Connection& conn, const DocumentFlowServices& s, const QString& typ, const QString& art,
                qint64& nummer);

// The message of a number range that gave no number.
QString numberRangeMessage(qint64 code);

// Copies every like-named stored column of source into target (in edit or
// insert state), except auto-increment record numbers.
void copyLikeNamedColumns(kh::db::DataSet& source, kh::db::DataSet& target);

// The supplements of a document (BELEGZ rows, the cost copies in BELEGPOSZ)
// follow it to its new key.
void moveSupplements(kh::db::Connection& conn, const DocumentKey& from, const DocumentKey& to);

} // namespace kh
