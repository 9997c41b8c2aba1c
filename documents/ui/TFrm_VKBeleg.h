#pragma once
// "Warenausgangsbeleg": sales documents of one type at a time (or cash
// sales), on the sales data module. The header panel edits the current
// header; the line page holds the line grid; the status panel shows the
// type and, by its colour, whether the document is locked (red) or open
// (lime). The window's rules live in SalesEntryRules; the buttons call them.
//
// Buttons whose windows are not part of the program yet say so.

#include "core/ui/TFrm_Standard.h"

#include "documents/rules/DocumentRulesContext.h"
#include "documents/SalesLineEntry.h"

#include "core/base/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kh::db { class DataSet; class DataSetListener; }

namespace kh {

class DataBinder;
class DBGrid;
class DBNavigator;
class LfdNrGrid;
class TDMBelegVK;

// What the window takes from the program; tests fill it by hand.
struct VKBelegUmgebung
{
    // Options, user, document kind being entered, cash-sale flag (required).
    std::function<DocumentRulesContext()> context;
    // Sets the program's document type (a customer-driven invoice or delivery note).
    std::function<void(QChar typ)> setBelegArt;
    // Whether the new document books stock (asks for a complaint); default yes.
    std::function<bool()> setBELagerKennzeichen;
    // Whether the logged-in user is the superuser (column chooser).
    std::function<bool()> istSuperuser;
    // CheckUserRecht of the logged-in user (tells the user when refused).
    std::function<bool(int recht)> userRecht;
    // The system password; true when given.
    std::function<bool()> passwort;
    // Places the customer master table the module copies from on a number;
    // true when it exists.
    std::function<bool(qint64 nummer)> kundeFinden;
    // The customer search with a preset text; true with the master table on the choice.
    std::function<bool(const QString& vorgabe)> sucheKunde;
    // Collective-invoice flag and payment kind of the customer the master table stands on.
    std::function<void(qint64& sammelrechnung, qint64& zahlart)> kundenArt;
    // Document search for direction "V" and the type; true with the number.
    std::function<bool(qint64& nummer)> sucheBeleg;
    // The customer master window (refused without master-data rights).
    std::function<void()> kundenFenster;
    // The protocol row (SET_PROTOKOLL) of the logged-in user.
    std::function<void(const QString& aktion, qint64 nummer, const QString& text)> protokoll;
    // Draws a new number of the current type; false when none was drawn.
    std::function<bool(qint64& nummer)> neueBelegNummer;
    // The payment command on the module's header, payments and customer.
    std::function<void(TDMBelegVK& dm)> zahlung;
    // The takeover dialog for direction and document type.
    std::function<void(const QString& richtung, const QString& art)> uebernahme;
    // The document print dialog on the header table.
    std::function<void(kh::db::DataSet& kopf)> drucken;
    // The open items window for sales and a customer.
    std::function<void(qint64 adresse)> offenePosten;
    // The deposit summary of a document (view SUMPFAND) in the data window.
    std::function<void(const QString& art, qint64 nummer)> pfandInfo;
    // Cash sale, end of entry: a payment row of the amount (the amount given
    // beside it) and the document marked paid, in one transaction.
    std::function<void(TDMBelegVK& dm, Currency betrag, Currency gegeben)> barZahlung;
    // The look-ups and price finding of the line grid (postLine: the module's line post).
    VKEingabeDienste eingabe;
    // The archive directory of the tenant (archived PDFs).
    QString archivVerzeichnis;
    // The customer's delivery-address list on the module's table; true with the table on the choice.
    std::function<bool(kh::db::DataSet& lieferadressen)> lieferAdresseSuchen;
    // The appointment dialog for a customer with the document number as text.
    std::function<void(qint64 kunde, qint64 nummer)> termin;
    // The header percentages dialog on the header (1 = OK); default SetRabatte.
    std::function<int(kh::db::DataSet& kopf)> rabatte;

    // The line commands' dialogs. Unset: the system's own where this library
    // reaches it (supplements, address-article information, documents);
    // the order information and the lot dialog say they are not there.
    // The order information window on the current row of the order table.
    std::function<void(kh::db::DataSet& auftrag)> auftragsInfo;
    // The supplement window (BelegZUSATZ): order, header, lines, kind, line supplements, supplements, lots.
    std::function<int(kh::db::DataSet* auftrag, kh::db::DataSet* beleg, kh::db::DataSet* belegPos, QChar typ,
                      kh::db::DataSet* belegPosZ, kh::db::DataSet* belegZ, kh::db::DataSet* partie)>
        belegZusatz;
    // The lot dialog on the lot table and the lines (ShowPartie).
    std::function<void(kh::db::DataSet& partie, kh::db::DataSet& zeilen)> partieDialog;
    // The address-article information on the relation rows and the lines.
    std::function<void(kh::db::DataSet& relation, kh::db::DataSet& zeilen)> adrArtInfo;
    // Opens a file with the system's document viewer.
    std::function<void(const QString& datei)> dokumentOeffnen;
    // The user's settings folder (the line grid's column layout; KHFORM.INI: the header page shown last).
    QString benutzerVerzeichnis;
    // Switches general option n off for the rest of the run.
    std::function<void(int n)> allgemeineOptionAus;
    // Items and values of the code list "Reklamationen" (the complaint reasons of the lines).
    std::function<void(QStringList& items, QStringList& values)> reklamationen;
    // The line grid's text templates: a function key (virtual key code, F1 = 112)
    // in the text column of a new line.
    std::function<void(kh::db::DataSet& zeilen, int key)> textVorlage;
    // F5 in the pieces and quantity columns: the quantity calculator on the lines.
    std::function<void(kh::db::DataSet& zeilen)> mengenKalkulator;
    // The "name=value" lines of the system list "POSARTEN" (the extended grid's kind list).
    std::function<QStringList()> posArten;
};

class TFrm_VKBeleg : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_VKBeleg(TDMBelegVK& dm, VKBelegUmgebung umgebung, QWidget* parent = nullptr);
    ~TFrm_VKBeleg() override;

    // Top bar.
    QPushButton* Bt_NeuerBeleg = nullptr;   // "&NEU"
    QPushButton* Bt_Drucken = nullptr;
    QPushButton* BB_Kopie = nullptr;         // "Ü&bernahme"
    QPushButton* BB_Zahlung = nullptr;
    QPushButton* BB_OP = nullptr;
    QPushButton* BB_Pfand = nullptr;
    QPushButton* Bt_NeuerKunde = nullptr;
    QPushButton* BB_BelegZ = nullptr;
    QToolButton* AB_Archiv = nullptr;
    DBNavigator* NAV_Warenverkauf = nullptr;
    QLabel* BPanel = nullptr;
    // Header.
    QLineEdit* Ed_Nummer = nullptr;
    QPushButton* Bt_Belegnummer = nullptr;
    QLineEdit* Ed_Kunde = nullptr;           // BE_ADRESSNR as typed
    QPushButton* Bt_Kundennummer = nullptr;
    QPushButton* Bt_Lieferadresse = nullptr; // "L.-Anschrift[F4]"
    QTabWidget* PC_Belegkopf = nullptr;      // order page, remarks page
    QWidget* P_Auftrag = nullptr;            // the order data panel (the trade order's row)
    QLineEdit* DE_EXNUMMER = nullptr;        // external number (BE_EXNUMMER)
    QGroupBox* GB_Kunde = nullptr;           // customer and address
    QGroupBox* GB_Beleg = nullptr;           // dates, delivery address, route, employee
    QGroupBox* GB_Waehrung = nullptr;        // currency, factor, SB_KURS
    QGroupBox* GB_Prozente = nullptr;        // header percentages
    QPushButton* SB_KURS = nullptr;
    QTabWidget* PC_Kopfdaten = nullptr;      // "Lieferanschrift/Bemerkungen", "Zusatz", "Belegwerte"
    QWidget* P_Rohgewinn = nullptr;          // gross profit
    QTabWidget* PC_Pos = nullptr;
    DBGrid* DBG_Belegpos = nullptr;          // the line grid (classic, or extended with general option 33)
    QMenu* PosMenu = nullptr;
    QHash<QString, QWidget*> Felder;
    QHash<QString, QAction*> Menue;
    // Line page and commands beside the lines.
    LfdNrGrid* DBG_Nr = nullptr;             // "Nr." / "Urbeleg" beside the lines
    QToolButton* TB_Zusatz = nullptr;        // the supplement menu
    QMenu* PM_Zusatz = nullptr;
    QHash<QString, QAction*> ZusatzMenue;
    QPushButton* SB_Auftrag = nullptr;
    QPushButton* SB_ProgIndex = nullptr;
    QPushButton* SB_1 = nullptr;
    QPlainTextEdit* MM_1 = nullptr;
    QPushButton* P_Fracht = nullptr;         // "Frachtcheck"
    QWidget* P_Preise = nullptr;             // the line article's prices and the customer's last price
    DBGrid* DBG_Preise = nullptr;            // the customer's account of the line's article
    // Beside the line grid: the article-line count, "LagerKZ" and the complaint group.
    QLabel* LB_Anzahl = nullptr;
    QCheckBox* DBC_Lager = nullptr;          // "LagerKZ" (BP_LAGER)
    QGroupBox* GB_REKLAMATION = nullptr;     // complaint reason (BP_KZ1) and mark 2 (BP_KZ2)
    QComboBox* DBCB_Reklamation = nullptr;
    QWidget* TS_Zusatz = nullptr;            // "Positionsinformationen": the current line's details

    TDMBelegVK& dm() const { return m_dm; }
    int zeilenhoehe() const { return m_zeilenhoehe; }
    bool gridSpeichern() const { return m_gridSpeichern; }

    void FormActivate() override;
    void FormClose() override;

    // Commands (the buttons and menus call them; tests too).
    void NeuerBelegClick();
    void NummerVerlassen();
    void BelegSuchen();
    void KundeVerlassen();
    void KundeSuchen();
    void Sperranzeige();
    void StatusDoppelklick();
    bool BelegLoeschen();
    void ZahlungClick();
    void OPClick();
    void PfandClick();
    void DruckenClick();
    void UebernahmeClick();
    void PfandInfoClick();
    void NeuBerechnenClick();
    void ZeilenhoeheClick();
    void ArchivOeffnen(bool urbeleg);
    // Esc in the line grid outside a line being typed: print question, cash-sale payment, number entry.
    void ErfassungBeenden();
    bool SchliessenErlaubt();
    // Header (TFrm_VKBeleg_Kopf.cpp).
    void LieferadresseSuchen();
    void WaehrungGewaehlt();
    void KursClick();
    void ProzentVerlassen(const QString& feld);
    void ZahlungsbedingungVerlassen();
    // "Rabatt/Ents/RV/Prov": the four percentages in their dialog, into the lines.
    void RabatteClick();
    void AuftragClick();
    // The supplement window of kind "Z", "F" or "R".
    void Zusatz(QChar art);
    void PartieClick();
    void AdrArtInfoClick();
    void UrbelegClick();
    void ProgIndexClick();
    void ZusatzspaltenClick();
    void GridSpeichernClick();
    void GridLoeschenClick();
    // Re-evaluates the freight-check colour of the current line.
    void FrachtCheck();
    // The article-line count and "LagerKZ" of the current line.
    void ZeilenAnzeige();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void bauen();
    QWidget* bauenKopf();
    QWidget* bauenKopfdaten();
    QWidget* feld(const QString& name, QWidget* parent, bool nurLesen = false);
    // A code-list choice on a header field (items come in kopfAuswahlFuellen).
    QComboBox* auswahl(const QString& name, QWidget* parent);
    void kopfAuswahlFuellen();
    // Activation steps of the header: options, stored page.
    void kopfAktivieren();
    // What the lock state and the current header make of the header controls.
    void kopfAnzeigen(bool bearbeiten);
    // Focus and keys of the header controls; true when the event was taken.
    bool kopfEreignis(QObject* watched, QEvent* event);
    void kopfSeiteSpeichern();
    // A date, the delivery date, the internal number or the delivery address
    // left changed: the module's check and its change rule.
    void kopfFeldVerlassen(const QString& feld);
    void bauenMenue();
    // The line page: the running numbers, the line grid, the memo and the commands beside them.
    QWidget* bauenZeilenSeite(QWidget* parent);
    QWidget* bauenPreise(QWidget* parent);
    // Line details (TFrm_VKBeleg_Zeileninfo.cpp): the marks under the grid and the information page.
    QWidget* bauenZeilenMarken(QWidget* parent);
    QWidget* bauenPositionsInfo(QWidget* parent);
    void reklamationsgruendeFuellen();
    void lagerKzGesetzt(bool an);
    // The presence marker "WA" of the user while the window is open.
    void anwesenheitSetzen();
    void anwesenheitLoeschen();
    // Activation: what the type enables, the tables of the commands, the stored grid layout.
    void befehleFreigeben();
    void befehlsTabellenOeffnen();
    void gridEinstellungenLaden();
    void gridEinstellungenSpeichern();
    void archivDateiOeffnen(const QString& datei, const QString& fehlt);
    void beschriften();
    void nochNichtVorhanden(const QString& was);
    // Copies the customer the master table stands on into the header; a
    // customer chosen in the search shows its info text when it asks for it.
    void kundeUebernehmen(bool gesucht = false);
    void neuerKopf(QWidget* fokus);
    DocumentRulesContext ctx() const;
    QChar typ() const;

    TDMBelegVK& m_dm;
    VKBelegUmgebung m_umgebung;
    DataBinder* m_kopfBinder = nullptr;
    DataBinder* m_zeilenBinder = nullptr;
    class ZeilenBeobachter;
    std::shared_ptr<kh::db::DataSetListener> m_zeilenBeobachter;
    bool m_inZeilenAnzeige = false;
    bool m_anwesend = false;
    class Beobachter;
    std::unique_ptr<Beobachter> m_beobachter;
    qint64 m_von = 0, m_bis = 0;
    bool m_bereich = false;
    bool m_aktiviert = false;
    bool m_entsperrt = false;
    int m_zeilenhoehe = 17;
    bool m_gridSpeichern = false;
    QString m_kundeText;
    // Header values when their control was entered (currency, factor, percentages).
    QHash<QString, QVariant> m_kopfVorher;
    DataBinder* m_auftragBinder = nullptr;
    bool m_imKopfSchritt = false;
    bool m_zbVerlassen = false;
};

// The window class registered for the sales menu entries and cash sale.
inline const QString VKBelegFensterKlasse = QStringLiteral("TFrm_VKBeleg");

} // namespace kh
