#pragma once
// Documents between installations: the view of the documents to send (one
// direction and type, the selection by range or list of numbers), marking
// them as done, writing them with their lines as exchange files, the check
// run over received files and reading them in, one transaction per document
// (header, lines, bookings and its row in EXCHANGE_IMPORTS).

#include "exchange/common/ExchangeFile.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace kh::db { class Connection; }

namespace kh::exchange {

inline const QString kHeaderFile = QStringLiteral("Beleg");
inline const QString kLineFile = QStringLiteral("BelegPos");

struct DocumentSelection
{
    bool filtered = false;       // the filter is on
    bool einzelbeleg = false;    // by list instead of by range
    qint64 von = 0;
    qint64 bis = 0;
    QStringList belege;          // the list's numbers as texts
};

struct SqlCondition
{
    QString where;
    QVariantList params;
};

// The documents of the view over BELEG: direction and type; with the filter
// on, only documents not done, in the range or whose number is on the list.
SqlCondition documentView(const QString& richtung, const QString& art, const DocumentSelection& selection);

// Called before each document (position from 0, total); false stops the run.
using GoOn = std::function<bool(int position, int total)>;

struct MarkResult
{
    int marked = 0;
    bool stopped = false;
};
// Sets BE_ERLEDIGT (and nothing else) on each document of the view, one
// post per document.
MarkResult markDone(kh::db::Connection& conn, const QString& richtung, const QString& art,
                    const DocumentSelection& selection, const GoOn& goOn = {});

struct ExportResult
{
    int documents = 0;
    bool stopped = false;
    QStringList log;     // "<BE_NUMMER>-<BE_NAME1>" per document
    QString setId;
};
// Writes the documents of the view and their lines into "Beleg.adt" and
// "BelegPos.adt" of dir; the files replace the earlier ones only at the end
// (also after a stop). An error leaves the earlier files and is raised.
ExportResult exportDocuments(kh::db::Connection& conn, const QString& dir, const QString& richtung, const QString& art,
                             const DocumentSelection& selection, const GoOn& goOn = {});

struct CheckResult
{
    bool errors = false;
    QStringList log;
};
// The check run over the import pair for documents of direction/type.
// Lookups that fail raise (the run then counts as failed).
CheckResult checkDocuments(kh::db::Connection& conn, const ExchangeReader& heads, const ExchangeReader& lines,
                           const QString& richtung, const QString& art);

struct ImportOptions
{
    QString user;
    QString salesOptions;                               // PA_VK
    std::function<void(int done, int total)> progress;  // after each header
    // Runs in the document's transaction right after its header was stored
    // (the program's own rows of the unit, e.g. the document's payments).
    std::function<void(kh::db::Connection& conn, const ExchangeRecord& head)> withHeader;
};
struct ImportResult
{
    bool failed = false;
    bool nothingBooked = false;   // the set was read whole before
    int read = 0;
    QStringList log;
    QString error;                // what made it fail
};
// Reads the headers of heads with their lines; each document one
// transaction. Stops at the first document that fails (it is rolled back).
ImportResult importDocuments(kh::db::Connection& conn, const ExchangeReader& heads, const ExchangeReader& lines,
                             const QString& richtung, const QString& art, const ImportOptions& options);

// A document of this direction, type and number exists.
bool documentExists(kh::db::Connection& conn, const QString& richtung, const QString& art, qint64 nummer);
// A sales invoice (of all BELEG) was made from the delivery note of this number.
bool sourceDocumentUsed(kh::db::Connection& conn, qint64 nummer);

// Removes one header and its lines from the import pair, both files in one
// transaction.
void deleteImportedDocument(ExchangeReader& heads, ExchangeReader& lines, qint64 nummer);

} // namespace kh::exchange
