#pragma once
// The work of the serial-letter program without its window: the address
// table chosen, the addresses prepared from the user's choices, and the
// letter (a form of the report directory with a letter text in its
// rich-text item ppRichText) laid out over every prepared address.

#include "office/khsbrief/rules/LetterData.h"
#include "office/khsbrief/rules/LetterSelection.h"

#include "core/report/DataPipeline.h"

#include <QSet>
#include <QString>

namespace kh::db { class Connection; }
namespace kh::report { class Report; }

namespace kh::khsbrief {

inline const QString RichTextItemName = QStringLiteral("ppRichText");
inline const QString KeinRichTextText = QStringLiteral("Es ist keine ppRichText-Feld im Report vorhanden");
inline const QString ErstAufbereitenText = QStringLiteral("Daten bitte erst aufbereiten");

class SerialLetters
{
public:
    SerialLetters(kh::db::Connection& conn, QString reportDir);

    const QString& reportDir() const { return m_reportDir; }
    const AddressTable& table() const { return *m_table; }
    // Customers (false) or suppliers (true); the prepared data stay.
    void chooseSuppliers(bool suppliers);
    // The chosen table's field names in column order.
    QStringList fieldList();

    // "Daten aufbereiten": builds the statement and copies its rows. Returns
    // the message to show (empty on success); on a message nothing changed.
    QString prepare(const QSet<QString>& checked, bool onlyWithEmail, const QList<SelectionRow>& selection,
                    const QList<SortRow>& sort);
    const LetterStatement& statement() const { return m_statement; }
    AddressList& addresses() { return m_addresses; }
    bool prepared() const { return m_addresses.prepared; }

    // Loads the form and puts the text into its rich-text item; binds
    // "BDEP_Daten" and "BDEP_Firma" to the prepared addresses (all of them,
    // marked or not) and "BDEP_Parameter" to the tenant's parameter row.
    // False when the form has no rich-text item or the text cannot be read;
    // throws ReportError for a form that cannot be read.
    bool loadLetter(kh::report::Report& report, const QString& formName, const QString& textName);
    // The three pipelines alone (a new form in the designer).
    void bindPipelines(kh::report::Report& report);

private:
    kh::db::Connection& m_conn;
    QString m_reportDir;
    const AddressTable* m_table;
    LetterStatement m_statement;
    AddressList m_addresses;
    kh::report::MemoryDataSource m_daten, m_firma, m_parameter;
    kh::report::Pipeline m_pipeDaten{QStringLiteral("BDEP_Daten")}, m_pipeFirma{QStringLiteral("BDEP_Firma")},
        m_pipeParameter{QStringLiteral("BDEP_Parameter")};
};

} // namespace kh::khsbrief
