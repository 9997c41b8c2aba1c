#pragma once
// The list-counter row of one EDI customer in KHBASIS ("NK", "AMS",
// customer number): opened by a bound condition, a new row with its
// defaults when the customer has none (stored only when posted), and the
// checks before a post in their order.

#include <QList>
#include <QString>

#include <memory>

namespace kh::db { class Connection; class DataSet; class Query; }

namespace kh::khedi {

// The converter combo: text shown, code stored.
struct KonverterEintrag
{
    QString text, code;
};
const QList<KonverterEintrag>& konverterListe();
QString konverterText(const QString& code);

// The first failing check of the row ("Headertext fehlt", ...), empty when
// it may be posted.
QString pruefeEDIParameter(kh::db::DataSet& row);

class EdiParameterRow
{
public:
    EdiParameterRow(kh::db::Connection& conn, qint64 kundenNr);
    ~EdiParameterRow();

    // Opens the row; a customer without one gets a new row in insert state.
    void open();
    kh::db::Query& Tb_EDIBasis() { return *m_table; }
    // Posts after the checks; the failing check's message (and the row kept
    // in edit) or empty.
    QString post();
    const QString& kundenNr() const { return m_kundenNr; }

private:
    std::unique_ptr<kh::db::Query> m_table;
    QString m_kundenNr;
};

} // namespace kh::khedi
