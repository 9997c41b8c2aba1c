#pragma once
// The rules every dataset that creates or posts lot rows (PARTIE) carries:
// the purchase module's lot table, the sales module's lot of the line, the
// lot list of lot management. Attaching them in one place keeps a new lot's
// number and starting values, and the derived balances of every post, the
// same whichever window wrote the row.

#include <QString>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

// Draws the next number of range (typ, art); false when none was drawn.
// The program hands in TDM_DB::NeueBelegNUMMER, tests the GET_NUMMER procedure.
using NummerZiehen = std::function<bool(const QString& typ, const QString& art, qint64& nummer)>;

// Tags of the new-record and after-post steps; the purchase module's by default.
struct PartieRegelTags
{
    QString neuerSatz = QStringLiteral("DBEK-(38) ");
    QString nachPost = QStringLiteral("DBEK-(40) ");
};

// Installs on the lot dataset, chained after (before-insert, before-post) or
// before (new record, after post) whatever handlers it has already:
//  - before insert: a number from range "P" (empty type); when none comes,
//    "konnte keine Partienummer erzeugen !" and the insert is cancelled;
//  - new record: the starting values (GB_INITPARTIE), then PA_NUMMER;
//  - before post: the derived balances (UpdatePartieWerte);
//  - after post: the connection's buffers are flushed.
// Setting one of those four handlers afterwards drops the rule.
void attachPartieRules(kh::db::DataSet& partie, NummerZiehen nummerZiehen, const PartieRegelTags& tags = {});

} // namespace kh
