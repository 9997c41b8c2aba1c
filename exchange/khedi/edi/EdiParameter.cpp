/*
 * Keeps one customer's EDI settings row in KHBASIS and supplies the converter codes it may carry.
 * The constructor only prepares the query; open() binds the customer number and fetches, so it has
 * to run before post(). If no row is found, the OnNewRecord handler supplies key and defaults.
 * post() writes only when pruefeEDIParameter returns no message.
 */
#include "exchange/khedi/edi/EdiParameter.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

namespace kh::khedi {

const QList<KonverterEintrag>& konverterListe()
{
    static const QList<KonverterEintrag> list{
        {QStringLiteral("Konverter von Seeburger"), QStringLiteral("SEE")},
        {QStringLiteral("Inhouse VMR Dornhal"), QStringLiteral("VMR")},
        {QStringLiteral("TRUedx Connect-REWE"), QStringLiteral("RWE")},
    };
    return list;
}

// The code is trimmed before the comparison, so a padded "SEE " still finds its text. Case
// matters, and an unknown code gives an empty string.
QString konverterText(const QString& code)
{
    for (const KonverterEintrag& k : konverterListe())
        if (k.code == code.trimmed())
            return k.text;
    return QString();
}

QString pruefeEDIParameter(kh::db::DataSet& row)
{
    const auto leer = [&row](const char* n) { return row.FieldByName(QLatin1String(n)).asString().trimmed().isEmpty(); };
    // Zero counts as missing, so a number range cannot start at 0.
    const auto null = [&row](const char* n) { return row.FieldByName(QLatin1String(n)).asInteger() == 0; };
    if (leer("KH_A1")) return QStringLiteral("Headertext fehlt");
    if (leer("KH_A3")) return QStringLiteral("Exportpfad fehlt");
    if (leer("KH_A2")) return QStringLiteral("Dateiname fehlt");
    if (null("KH_I1")) return QStringLiteral("RL-Nummer von.. fehlt");
    if (null("KH_I2")) return QStringLiteral("RL-Nummer bis.. fehlt");
    if (leer("KH_IND3")) return QStringLiteral("Konverter auswählen");
    return QString();
}

EdiParameterRow::EdiParameterRow(kh::db::Connection& conn, qint64 kundenNr)
    : m_table(std::make_unique<kh::db::Query>(conn)), m_kundenNr(QString::number(kundenNr))
{
    m_table->setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'NK' AND KH_IND1 = 'AMS' AND KH_IND2 = :KDNR"));
    m_table->setRequestLive(true);
    // Sets the same three key columns the SELECT filters on; otherwise a posted row would not be
    // found by the next open(). Capturing this is sound because the unique_ptr member and declared
    // destructor rule out copying and moving.
    m_table->OnNewRecord = [this](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("KH_ART")).setAsString(QStringLiteral("NK"));
        ds.FieldByName(QStringLiteral("KH_IND1")).setAsString(QStringLiteral("AMS"));
        ds.FieldByName(QStringLiteral("KH_IND2")).setAsString(m_kundenNr);
        ds.FieldByName(QStringLiteral("KH_I1")).setAsInteger(1);
        ds.FieldByName(QStringLiteral("KH_I2")).setAsInteger(9999);
        ds.FieldByName(QStringLiteral("KH_I3")).setAsInteger(1);
        ds.FieldByName(QStringLiteral("KH_L1")).setAsBoolean(false);
    };
}

// Defined here because the header only forward-declares Query, and unique_ptr needs the complete
// type to delete it.
EdiParameterRow::~EdiParameterRow() = default;

void EdiParameterRow::open()
{
    m_table->Close();
    m_table->setParam(QStringLiteral("KDNR"), m_kundenNr);
    m_table->Open();
    if (m_table->IsEmpty())
        m_table->Append();
}

QString EdiParameterRow::post()
{
    const QString fehler = pruefeEDIParameter(*m_table);
    if (fehler.isEmpty())
        m_table->Post();
    return fehler;
}

} // namespace kh::khedi
