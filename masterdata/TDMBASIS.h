#pragma once
// The code-list data module: one live query per list kind of KHBASIS, the
// rows a list starts with, the report-template list, the function-key texts,
// the value lists of the keyboard row, the producer-settlement structure and
// the mail-server row. Queries are opened by the windows that use them;
// opening is what seeds a list that has no row yet.

#include "masterdata/CodeLists.h"

#include "core/base/NamedStringLists.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kh::report { class Report; }

namespace kh {

// The mail-server row as the sending code takes it.
struct MailEinstellungen
{
    QString absender;      // KH_A1
    QString anzeigename;   // KH_A2
    QString antwortAn;     // KH_A3
    QString server;        // KH_A4
    int port = 0;          // KH_I2
    bool authentifizierung = false; // KH_L1
    QString benutzer;      // KH_A5
    QString passwort;      // KH_A6, decoded
    int versandart = 0;    // KH_I1
};

// The ten countries of a new tenant, appended to an open live country list
// ("EG" rows of KHBASIS) that holds no row; true when it seeded.
bool seedCountries(kh::db::DataSet& list);

class TDMBASIS
{
public:
    explicit TDMBASIS(kh::db::Connection& conn);
    ~TDMBASIS();
    TDMBASIS(const TDMBASIS&) = delete;
    TDMBASIS& operator=(const TDMBASIS&) = delete;

    kh::db::Connection& connection() const { return m_conn; }

    // ---- list queries (live) ---------------------------------------------------
    kh::db::Query Qy_B_Tour, Qy_B_Spedition, Qy_B_EG, Qy_B_EGNEU, Qy_B_Formulare, Qy_B_Tastatur, Qy_B_KCode,
        QY_B_Frachtgruppe, Qy_B_Zb, Qy_B_Va, QY_B_MA, Qy_B_KFZ, Qy_B_Banken, Qy_EZSTRUKTUR, Qy_B_Lagerort,
        Qy_B_Erntefirma, Qy_B_EWL, Qy_B_Abfahrer, Qy_B_Schlag, Qy_B_Texte, Qy_B_Za, Qy_B_Mail, Qy_B_Sprache,
        Qy_B_Firma, Qy_Basisdaten;
    // The document table, for the home-currency change's exclusive test.
    kh::db::Table Tb_Beleg;
    // The updates of the home-currency change, run on the tenant connection:
    // the currency numbers (parameters NEUEWA, ALTEWA) and the amounts that
    // are divided by the old home currency's factor (parameter KURS).
    kh::db::Query SQL_KD, SQL_LF, SQL_BE, SQL_ZAHL, SQL_KASSE, SQL_HA, SQL_ART, SQL_PF, SQL_GP, SQL_AA, SQL_BPOS;
    // SQL text of the master-data list print.
    QString SQLWerte;

    // ---- report templates --------------------------------------------------------
    std::vector<DruckFormularRecord> DruckFormulare;
    // Reads all "FO" rows (seeding them when there are none). Errors: "DBA-(2) ".
    void LadeDruckFormulare();
    void GetDruckFormular(const QString& key, DruckFormularRecord& formular) const;
    // Prepares report for the template of key from reportDirectory (the
    // tenant's REPORTS directory). False when there is no template list, no
    // template of that key, or no file. Errors: "DBA-(4) ".
    bool LadeDruckReport(const QString& key, kh::report::Report& report, bool druckDialog, const QString& device,
                         const QString& reportDirectory, bool cachen = false);
    // Whether the last LadeDruckReport asked for the print dialog.
    bool DruckDialogAnzeigen = false;

    // ---- keyboard row ----------------------------------------------------------------
    std::array<QString, FunctionKeySlots> FTasten;
    // Bundeslaender, Regionen, Posarten, Mengeneinheiten, Reklamationen.
    kh::NamedStringLists Wertelisten;
    // Replaces BP_BEZEICHNUNG of a text line in edit or insert state with the
    // text of function key F2..F12 (virtual key codes 113..123).
    void TextVorlage(kh::db::DataSet& positionen, int key);
    // Fills list with field of every row of query, in query order.
    // Errors: "DBA-(8) ".
    void GetBasisInCB(kh::db::DataSet& query, QStringList& list, const QString& field);
    // Errors: "DBA-(16) ".
    void EinlesenInComponent(QStringList& items, QStringList& values, const QString& listName);

    // ---- producer settlement structure -------------------------------------------------
    EzStruktur EZStruktur;

    // ---- mail row --------------------------------------------------------------------------
    MailEinstellungen Mail;
    // Called with the mail row's values whenever the row is opened (the
    // central data module's mail settings).
    std::function<void(const MailEinstellungen&)> MailUebernehmen;
    // Where the key of the protected mail password lives (see MailPassword.h).
    QString SchluesselDatei;

private:
    void setupList(kh::db::Query& q, const QString& name, const QString& art, const QString& order);
    void seedFormulare(kh::db::DataSet& q);
    void openTastatur(kh::db::DataSet& q);
    void refreshValueLists(kh::db::DataSet& q);
    void openEzStruktur(kh::db::DataSet& q);
    void openMail(kh::db::DataSet& q);
    void postMail(kh::db::DataSet& q);
    void seedIfEmpty(kh::db::DataSet& q, const QString& tag);

    kh::db::Connection& m_conn;
};

// The instance of the program (null until created).
extern TDMBASIS* DMBASIS;

} // namespace kh
