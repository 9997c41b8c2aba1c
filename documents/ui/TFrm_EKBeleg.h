#pragma once
// "Wareneingangsbeleg": purchase orders, delivery notes, invoices, credit
// notes and complaints of one type at a time, on the purchase data module.
// The header panel edits the current header, the line grid its lines (typed
// column by column, PurchaseLineEntry); the status panel shows the type and,
// by its colour, whether the document is locked (red: handed over to
// accounting, teal: otherwise locked, lime: open).
//
// Buttons whose windows are not part of the program yet say so.

#include "core/ui/TFrm_Standard.h"

#include "documents/rules/DocumentRulesContext.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kh::db { class DataSet; class Table; }

namespace kh {

class DataBinder;
class DBGrid;
class DBNavigator;
class EKZeilenModell;
class LfdNrGrid;
class PurchaseLineEntry;
class TDMBelegEK;

// What the window takes from the program; tests fill it by hand.
struct EKBelegUmgebung
{
    // Options, user, document kind being entered (required).
    std::function<DocumentRulesContext()> context;
    // The user's settings folder (grid layout file).
    QString benutzerVerzeichnis;
    // Whether the logged-in user is the superuser (column chooser).
    std::function<bool()> istSuperuser;
    // Whether the new document books stock (asks for a complaint); default yes.
    std::function<bool()> setBELagerKennzeichen;
    // Article pick over the module's article tables; true when confirmed.
    std::function<bool()> sucheHauptArtikel;
    // Lot search for supplier and main article; true with the chosen lot.
    std::function<bool(qint64 lieferant, const QString& artikel, qint64& partie)> suchePartie;
    // Deposit-type pick; the module's deposit table stands on the choice.
    std::function<bool()> suchePfandkiste;
    // Supplier search with a preset text; the chosen number, 0 when none.
    std::function<qint64(const QString& vorgabe)> sucheLieferant;
    // Document search for direction "E" and the type; true with the number.
    std::function<bool(qint64& nummer)> sucheBeleg;
    // The system password asked with a caption; true when given.
    std::function<bool(const QString& caption)> passwort;
    // The supplier master window (checks the user's rights itself).
    std::function<void()> lieferantenFenster;
    // A new appointment for supplier and document number.
    std::function<void(qint64 lieferant, qint64 nummer)> termin;
    // Text templates of function keys into a text line being typed.
    std::function<void(kh::db::DataSet& zeilen, int key)> textVorlage;
    // Items and values of the code list "Reklamationen".
    std::function<void(QStringList& items, QStringList& values)> reklamationen;
    // The lot dialog for the module's lot table and the lines.
    std::function<void(kh::db::DataSet& partie, kh::db::DataSet& zeilen)> partieDialog;
    // The supplier-article information of the line's relation rows.
    std::function<void(kh::db::DataSet& relation, kh::db::DataSet& zeilen)> adrArtInfo;
    // The supplements window (BelegZUSATZ).
    std::function<int(kh::db::DataSet* auftrag, kh::db::DataSet* beleg, kh::db::DataSet* belegPos, QChar typ,
                      kh::db::DataSet* belegPosZ, kh::db::DataSet* belegZ, kh::db::DataSet* partie)>
        belegZusatz;
    // Payment terms of a code: days, days 1, discount 1, days 2, discount 2; false when unknown.
    std::function<bool(const QString& code, QVariantList& werte)> zahlungsbedingung;
    // Defaults of new headers: first storage location and harvest company.
    std::function<QString()> lagerortVorgabe, erntefirmaVorgabe;
    // Switches general option n off for the rest of the run.
    std::function<void(int n)> allgemeineOptionAus;
    // The line kinds of the "Art" column: "name=value" lines of the system list "POSARTEN".
    QStringList posarten;
    // The order information on the order row given.
    std::function<void(kh::db::DataSet& auftrag)> auftragsInfo;
    // The document print dialog for the header the window stands on.
    std::function<void(kh::db::DataSet& kopf)> belegDruck;
    // The takeover dialog for a direction and type (the window moves to the last header after it).
    std::function<void(const QString& richtung, const QString& art)> uebernahme;
};

class TFrm_EKBeleg : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_EKBeleg(TDMBelegEK& dm, EKBelegUmgebung umgebung, QWidget* parent = nullptr);
    ~TFrm_EKBeleg() override;

    // The line kinds the program handed the window.
    const QStringList& posarten() const { return m_umgebung.posarten; }

    // Toolbar.
    QToolButton* TB_BelegZusatz = nullptr;
    QMenu* PM_BelegZusatz = nullptr;
    QLabel* PN_Status = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* BB_Drucken = nullptr;
    QPushButton* BB_Uebernahme = nullptr;
    QPushButton* BB_Lieferanten = nullptr;
    QPushButton* BB_NeuerBeleg = nullptr;
    // Header.
    QLineEdit* ED_Lieferant = nullptr;     // supplier number
    QPushButton* BB_LiefNr = nullptr;      // "Lief.-Nr.(F4)"
    QLineEdit* ED_Nummer = nullptr;        // free number field
    QPushButton* BB_BelegNr = nullptr;     // "Beleg-Nr.(F4)"
    QPushButton* BB_ProgIndex = nullptr;
    QPushButton* BB_Kurs = nullptr;
    QPushButton* BB_AuftragInfo = nullptr;
    QTabWidget* PC_Kopf = nullptr;         // "Wert", "Erzeuger", "Bem"
    QTabWidget* PC_Unten = nullptr;        // lines, line info, document info
    QTabWidget* PC_Info = nullptr;         // "Belegwerte", "Zahlungen", ...
    QWidget* GB_Lieferant = nullptr;
    QWidget* GB_Waehrung = nullptr;
    QWidget* GB_Druck = nullptr;
    QWidget* GB_Flags = nullptr;
    QWidget* GB_Reklamation = nullptr;
    // Lines.
    DBGrid* DBG_Positionen = nullptr;
    LfdNrGrid* DBG_Nummern = nullptr;      // "Nr." / "Urbeleg"
    QMenu* PM_Zeilen = nullptr;
    // Field controls by column name (header, line, stock article).
    QHash<QString, QWidget*> Felder;
    // The line menu's actions by caption.
    QHash<QString, QAction*> ZeilenMenue;
    // What the current line's keys name (main article, tax key, deposit type), by caption.
    QHash<QString, QLabel*> ZeilenInfo;

    TDMBelegEK& dm() const { return m_dm; }
    PurchaseLineEntry& eingabe() const { return *m_eingabe; }
    EKZeilenModell* zeilenModell() const { return m_zeilenModell; }

    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

    // Commands (the buttons and menus call them; tests too).
    void NeuerBelegClick();
    void NummerVerlassen();
    void BelegSuchen();
    void LieferantVerlassen();
    void LieferantSuchen();
    void LieferantUebernehmen(qint64 nummer);
    void Sperranzeige();
    void StatusDoppelklick();
    void ProzentVerlassen(const QString& feld);
    void KursClick();
    // The order of the header, or "keine Auftrag vorhanden !".
    void AuftragInfoClick();
    // All four percentages in their dialog; after OK with changes and a Yes
    // they go into the lines (modes 5 to 8 of the changed ones) and the header
    // is posted, otherwise the header edit is cancelled.
    void ProzentDialog();
    void ProgIndexClick();
    void DruckenClick();
    void Zusatz(QChar typ);
    // Line grid.
    void GridBetreten();
    void GridVerlassen();
    void SpalteVerlassen(bool mitEnter, bool rueckwaerts);
    void SpalteBetreten(int spalte);
    bool SchliessenErlaubt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void bauen();
    QWidget* bauenKopf();
    QWidget* bauenZeilen();
    QWidget* bauenPositionsInfo();
    QWidget* bauenBelegInfo();
    void bauenZeilenMenue();
    QWidget* feld(const QString& name, QWidget* parent, bool nurLesen = false);
    // A look-up combo on a header field (see lookupsFuellen).
    QWidget* auswahl(const QString& name, QWidget* parent);
    // Fills the header's look-ups from the currency table and the code lists.
    void lookupsFuellen();
    QWidget* beschriftet(QWidget* parent, const QString& text, QWidget* control);
    void zeilenSpalten();
    void zeilenInfo();
    void spalteSetzen(int spalte, bool rueckwaerts);
    void nochNichtVorhanden(const QString& was);
    void kopfGeaendert(const QString& field);
    void gridEinstellungenLaden();
    DocumentRulesContext ctx() const;
    QString typ() const;

    TDMBelegEK& m_dm;
    EKBelegUmgebung m_umgebung;
    std::unique_ptr<PurchaseLineEntry> m_eingabe;
    std::unique_ptr<kh::db::Table> m_lieferanten;
    DataBinder* m_kopfBinder = nullptr;
    DataBinder* m_zeilenBinder = nullptr;
    DataBinder* m_artikelBinder = nullptr;
    EKZeilenModell* m_zeilenModell = nullptr;
    class Beobachter;
    std::unique_ptr<Beobachter> m_beobachter;
    qint64 m_von = 0, m_bis = 0;
    bool m_bereich = false;
    bool m_aktiviert = false;
    bool m_entsperrt = false;
    bool m_gridSpeichern = false;
    bool m_imSchritt = false;
    int m_spalte = 0;
    int m_zeilenhoehe = 17;
    QString m_lieferantText;
    // The supplier text last looked up (leaving the field again does not search again).
    QString m_lieferantGeprueft;
    QHash<QString, QString> m_prozentVorher;
    // The payment terms were taken since "Zahl.bd." last had the focus.
    bool m_zbVerlassen = false;
};

// The window class registered for the purchase menu entries.
inline const QString EKBelegFensterKlasse = QStringLiteral("TFrm_EKBeleg");

} // namespace kh
