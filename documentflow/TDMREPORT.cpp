/*
 * Supplies what printing a document needs: the text blocks and user names of its header, the
 * company data and two lookup tables, offered to reports through pipelines. SetBelegTexte copies
 * the keys of a document header into members; OpenDruckDaten then reopens the queries, whose open
 * events bind those keys and build the single row of MD_BelegText. The order matters: without a
 * fresh SetBelegTexte the row is built from the previous document's keys. Showing pipelines is
 * counted, so nested users don't hide them from each other.
 */
#include "documentflow/TDMREPORT.h"

#include "documentflow/ZahlWort.h"

#include "core/app/ErrorTags.h"

namespace kh {

TDMREPORT* DMREPORT = nullptr;

namespace {

const QString Sterne = QStringLiteral("***");

QString text(kh::db::DataSet& ds, const char* field)
{
    return ds.FieldByName(QString::fromLatin1(field)).asString().trimmed();
}

} // namespace

// Each OR branch of Qy_BelegText ties a KH_ART to its own key, so key 3 as 'VA' and key 3 as 'ZA'
// stay separate rows. The handlers set here make opening and closing that query fill and close
// MD_BelegText as well.
TDMREPORT::TDMREPORT(kh::db::Connection& conn, ReportModuleServices services)
    : Qy_Firma(conn, QStringLiteral("SELECT * FROM PARAMETER"))
    , Qy_B_Firma(conn, QStringLiteral("SELECT KH_A1, KH_A2, KH_A3, KH_A4, KH_A5, KH_A6, KH_A7, "
                                      "KH_M1, KH_M2, KH_M3, KH_M4, KH_M5, KH_M6 FROM KHBASIS "
                                      "WHERE KH_ART = 'FI' AND KH_IND1 = '1' AND KH_IND2 = 'INFO'"))
    , Qy_BelegText(conn, QStringLiteral("SELECT KH_ART, KH_IND1, KH_A1, KH_M1 FROM KHBASIS WHERE "
                                        "(KH_ART = 'MA' AND KH_IND1 = :MA) OR (KH_ART = 'VA' AND KH_IND1 = :VA) OR "
                                        "(KH_ART = 'ZB' AND KH_IND1 = :ZB) OR (KH_ART = 'ZA' AND KH_IND1 = :ZA) OR "
                                        "(KH_ART = 'TO' AND KH_IND1 = :TO)"))
    , Tb_Pfandkisten(conn, QStringLiteral("PFANDART"))
    , Tb_Hauptartikel(conn, QStringLiteral("HAUPTARTIKEL"))
    , m_services(std::move(services))
{
    using kh::db::FieldType;
    // Each name yields a short field and a memo, such as "Tour" and "Tour_Text". fillBelegText
    // builds the same names from its own table, so both lists must change together.
    for (const char* pair : {"Mitarbeiter", "Versandart", "Zahlungsbedingung", "Tour", "Zahlart"}) {
        MD_BelegText.addField(QString::fromLatin1(pair), FieldType::String, 30);
        MD_BelegText.addField(QString::fromLatin1(pair) + QStringLiteral("_Text"), FieldType::Memo);
    }
    MD_BelegText.addField(QStringLiteral("User"), FieldType::String, 10);
    MD_BelegText.addField(QStringLiteral("Username"), FieldType::String, 20);
    MD_BelegText.addField(QStringLiteral("BUser"), FieldType::String, 10);
    MD_BelegText.addField(QStringLiteral("BUsername"), FieldType::String, 20);
    MD_BelegText.addField(QStringLiteral("BruttoZahlwort"), FieldType::String, BruttoZahlwortLaenge);

    Tb_Pfandkisten.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    Tb_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));

    // Parameters are taken from the members at every open, so changed keys take effect only once
    // the query is closed and opened again.
    Qy_BelegText.BeforeOpen = [this](kh::db::DataSet&) {
        withTag(QStringLiteral("DMR-(8) "), [&] {
            Qy_BelegText.setParam(QStringLiteral("MA"), Mitarbeiter);
            Qy_BelegText.setParam(QStringLiteral("VA"), Versandart);
            Qy_BelegText.setParam(QStringLiteral("ZB"), Zahlungsbedingung);
            Qy_BelegText.setParam(QStringLiteral("ZA"), Zahlart);
            Qy_BelegText.setParam(QStringLiteral("TO"), Tour);
        });
    };
    Qy_BelegText.AfterOpen = [this](kh::db::DataSet&) { withTag(QStringLiteral("DMR-(4) "), [&] { fillBelegText(); }); };
    Qy_BelegText.AfterClose = [this](kh::db::DataSet&) {
        withTag(QStringLiteral("DMR-(12) "), [&] { MD_BelegText.Close(); });
    };

    // The fixed pipelines read the module's own datasets.
    const std::pair<report::Pipeline*, kh::db::DataSet*> fixed[] = {
        {&BDEP_BelegText, &MD_BelegText},
        {&BDEP_BelegFirma, &Qy_B_Firma},
        {&BDEP_Pfandkisten, &Tb_Pfandkisten},
        {&BDEP_Hauptartikel, &Tb_Hauptartikel},
    };
    // m_sources owns the adapters while the pipelines get plain pointers, so an adapter must not
    // be released while its pipeline is in use. The remaining pipelines get no source here.
    for (const auto& [pipeline, ds] : fixed) {
        m_sources.push_back(std::make_unique<report::DataSetSource>(*ds));
        pipeline->setSource(m_sources.back().get());
    }
    BDEP_BelegText.setRange(report::PipelineRange::CurrentRecord);
    BDEP_BelegFirma.setRange(report::PipelineRange::CurrentRecord);
    SetVisible(false);
}

TDMREPORT::~TDMREPORT()
{
    // Cleared only when it points to this instance, so destroying another module leaves the global
    // pointer intact.
    if (DMREPORT == this)
        DMREPORT = nullptr;
}

// SetVisible and addPipelines both work from this list; a pipeline left out of it is neither
// switched nor registered.
QList<report::Pipeline*> TDMREPORT::pipelines()
{
    return {&BDEP_Beleg,   &BDEP_BelegPos, &BDEP_Kunden,     &BDEP_Lieferanten, &BDEP_AdrArt,
            &BDEP_OPListe, &BDEP_BelegPosPF, &BDEP_AdrPfand, &BDEP_Auftrag,     &BDEP_Firma,
            &BDEP_BelegZ,  &BDEP_BelegText, &BDEP_BelegFirma, &BDEP_Pfandkisten, &BDEP_Hauptartikel};
}

void TDMREPORT::addPipelines(report::PipelineSet& set)
{
    for (report::Pipeline* p : pipelines()) {
        // Removed before it is added, so a repeated call doesn't register the pipeline twice.
        set.remove(p);
        set.add(p);
    }
}

// Kind and type are joined without a separator, the number follows an underscore: "V", "R" and
// 1234 give "VR_1234". No extension is added.
QString TDMREPORT::GetArchivFileName(kh::db::DataSet& kopf)
{
    return text(kopf, "BE_KENNZEICHEN") + text(kopf, "BE_BELEGART") + QLatin1Char('_') + text(kopf, "BE_NUMMER");
}

void TDMREPORT::SetVisible(bool visible)
{
    for (report::Pipeline* p : pipelines())
        p->setVisible(visible);
}

void TDMREPORT::ShowPipelines()
{
    // Only the step from 0 to 1 shows the pipelines. After two calls here, one HidePipelines
    // leaves the count at 1 and they stay visible.
    if (m_shownBy++ == 0)
        SetVisible(true);
}

void TDMREPORT::HidePipelines()
{
    // A surplus call at 0 changes nothing; a negative count would make the next ShowPipelines miss
    // its step from 0.
    if (m_shownBy > 0 && --m_shownBy == 0)
        SetVisible(false);
}

void TDMREPORT::SetBelegDruckdatum(kh::db::DataSet& kopf)
{
    withTag(QStringLiteral("DMR-(0) "), [&] {
        kopf.Edit();
        try {
            kopf.FieldByName(QStringLiteral("BE_AUSGEDRUCKT")).setValue(true);
            kopf.FieldByName(QStringLiteral("BE_DRUCKDATUM"))
                .setValue(m_services.jetzt ? m_services.jetzt() : QDateTime::currentDateTime());
            // The print counter is optional: a header dataset without this field still gets its
            // flag and date.
            if (kh::db::Field* zahl = kopf.FindField(QStringLiteral("BE_DRUCKZAHL")))
                zahl->setValue(zahl->asInteger() + 1);
            kopf.Post();
        } catch (...) {
            // A failed change or post must not leave the header in edit state; the error is still
            // passed on.
            if (kopf.isEditing())
                kopf.Cancel();
            throw;
        }
    });
}

void TDMREPORT::SetBelegTexte(kh::db::DataSet& kopf)
{
    withTag(QStringLiteral("DMR-(2) "), [&] {
        Mitarbeiter = text(kopf, "BE_MITARBEITER");
        Versandart = text(kopf, "BE_VERSANDART");
        Zahlungsbedingung = text(kopf, "BE_ZB");
        Zahlart = text(kopf, "BE_ZAHLART");
        Tour = text(kopf, "BE_TOUR");
        BelegUser = text(kopf, "BE_USER");
        // The kh:: qualifier is needed because the member of the same name hides the function.
        // Unset services pass empty strings.
        BruttoZahlwort = kh::BruttoZahlwort(m_services.sprachCode ? m_services.sprachCode() : QString(),
                                       m_services.programmVerzeichnis ? m_services.programmVerzeichnis() : QString(),
                                       kopf.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency());
    });
}

// Runs after Qy_BelegText has opened and turns its rows, one per text kind, into fields of one
// record. A kind without a row leaves its two fields unset; if a kind had several rows, the last
// would win.
void TDMREPORT::fillBelegText()
{
    // A memory table is empty once it was closed.
    MD_BelegText.Close();
    MD_BelegText.Open();
    MD_BelegText.Append();
    auto set = [this](const QString& field, const QVariant& value) { MD_BelegText.FieldByName(field).setValue(value); };
    set(QStringLiteral("BruttoZahlwort"), BruttoZahlwort);
    static const std::pair<const char*, const char*> paare[] = {
        {"MA", "Mitarbeiter"}, {"VA", "Versandart"}, {"ZB", "Zahlungsbedingung"}, {"ZA", "Zahlart"}, {"TO", "Tour"}};
    Qy_BelegText.First();
    while (!Qy_BelegText.Eof()) {
        const QString art = Qy_BelegText.FieldByName(QStringLiteral("KH_ART")).asString().trimmed();
        for (const auto& [kuerzel, feld] : paare) {
            if (art == QLatin1String(kuerzel)) {
                set(QString::fromLatin1(feld), Qy_BelegText.FieldByName(QStringLiteral("KH_A1")).asString());
                set(QString::fromLatin1(feld) + QStringLiteral("_Text"),
                    Qy_BelegText.FieldByName(QStringLiteral("KH_M1")).asString());
            }
        }
        Qy_BelegText.Next();
    }
    set(QStringLiteral("User"), m_services.benutzer ? m_services.benutzer() : QString());
    set(QStringLiteral("Username"), m_services.benutzerName ? m_services.benutzerName() : QString());
    set(QStringLiteral("BUser"), BelegUser);
    const QStringList users = m_services.userListe ? m_services.userListe() : QStringList();
    const QStringList names = m_services.userNamenListe ? m_services.userNamenListe() : QStringList();
    // The two lists are matched by position. An empty user, an unknown one, or an index past the
    // end of the names gives "***": with two users but one name, the second user gets the stars.
    const qsizetype at = BelegUser.isEmpty() ? -1 : users.indexOf(BelegUser);
    set(QStringLiteral("BUsername"), at >= 0 && at < names.size() ? names[at] : Sterne);
    MD_BelegText.Post();
    // The stored row is left in edit state, so its fields can be set afterwards without another
    // Edit.
    MD_BelegText.Edit();
}

void TDMREPORT::OpenDruckDaten()
{
    // Closing first forces the open events to run again with the current keys; the lookup tables
    // below don't depend on the document and stay open if they already are.
    Qy_BelegText.Close();
    Qy_BelegText.Open();
    Qy_B_Firma.Close();
    Qy_B_Firma.Open();
    for (kh::db::Table* t : {&Tb_Pfandkisten, &Tb_Hauptartikel})
        if (!t->Active())
            t->Open();
}

void TDMREPORT::CloseDruckDaten()
{
    // The list type is spelled out because the queries and tables have different pointer types.
    // Closing Qy_BelegText also closes MD_BelegText through its AfterClose handler.
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&Qy_BelegText, &Qy_B_Firma, &Tb_Pfandkisten, &Tb_Hauptartikel})
        if (d->Active())
            d->Close();
}

} // namespace kh
