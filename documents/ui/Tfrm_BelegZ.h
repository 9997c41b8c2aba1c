#pragma once
// "Belegzusatzinformationen": the supplement of one kind of the open
// document (producer settlement, extra costs, additional texts, freight,
// cost calculation per line, complaint) on one page, with the document's
// values and lines above it. The document forms open it through BelegZUSATZ.
//
// While the window is open the lines run none of their module's edit and
// post rules; a change of "Prov%" or "EK-Preis" in its grid recomputes the
// line net and the document totals, and books nothing.

#include "documents/rules/DocumentRulesContext.h"
#include "documents/SupplementRows.h"

#include <QChar>
#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; class MemTable; }

namespace kh {

class DataBinder;
class DBGrid;
class DBNavigator;
class Tfrm_BelegZ;

// What the window takes from the program; the program fills the shared one
// once (belegZusatzUmgebung), tests fill their own.
struct BelegZusatzUmgebung
{
    // KISTENHOF.INI ([KOSTENTEXTE], [ZUSATZKOSTEN], [BELEGZUSATZ]).
    QString iniDatei;
    // Options of the calculations (lot management).
    std::function<DocumentRulesContext()> context;
    // Producer-settlement structure and today's date of new rows.
    ZusatzVorgaben vorgaben;
    // The calculations of the pages; unset: the system's own (SupplementCalculations.h).
    std::function<void(Tfrm_BelegZ&)> kalkPosOeffnen, kalkPosSchliessen;
    std::function<void(Tfrm_BelegZ&)> nebenkostenKalkulieren, ekPreiseAktualisieren;
    std::function<void(Tfrm_BelegZ&)> frachtBerechnen, frachtUebernehmen;
    std::function<void(Tfrm_BelegZ&)> preiskalkulation;
    std::function<void(Tfrm_BelegZ&)> erzeugerRechnen, belegAktualisieren;
    // The customer search of "Kundendaten lesen": the customer table on the
    // chosen customer, or null when none was chosen.
    std::function<kh::db::DataSet*()> sucheKunde;
    // The staff pick of "Bearbeiter": the chosen value, empty when none.
    std::function<QString()> sucheBearbeiter;
    // The list output dialog for the bound datasets and a template mask.
    std::function<void(const QList<kh::db::DataSet*>& daten, const QString& maske)> drucken;
    // The window's help text.
    std::function<void()> info;
};
BelegZusatzUmgebung& belegZusatzUmgebung();

class Tfrm_BelegZ : public QDialog
{
    Q_OBJECT
public:
    struct Daten
    {
        kh::db::DataSet* auftrag = nullptr;
        kh::db::DataSet* beleg = nullptr;
        kh::db::DataSet* belegPos = nullptr;
        kh::db::DataSet* belegPosZ = nullptr;
        kh::db::DataSet* belegZ = nullptr;
        kh::db::DataSet* partie = nullptr;
    };
    Tfrm_BelegZ(Daten daten, QChar typ, BelegZusatzUmgebung umgebung, QWidget* parent = nullptr);
    ~Tfrm_BelegZ() override;

    const Daten& daten() const { return m_daten; }
    QChar typ() const { return m_typ; }
    // The working table of the lines (extra costs and freight) once opened.
    kh::db::DataSet* kalkPos = nullptr;
    void setKalkPos(kh::db::DataSet* ds);

    QTabWidget* PC_Seiten = nullptr;
    DBGrid* DBG_Pos = nullptr;
    DBGrid* DBG_KalkPos = nullptr;     // extra-cost page
    DBGrid* DBG_Fracht = nullptr;      // freight page
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* BB_Schliessen = nullptr;
    QPushButton* BB_Drucken = nullptr;
    QPushButton* BB_Info = nullptr;
    QCheckBox* CB_1 = nullptr;   // "Provision aus den Belegpositionen mit berücksichtigen"
    QCheckBox* CB_2 = nullptr;   // "Umlageberechnung auf Kolli/Palette - sonst auf Lagerwert"
    QCheckBox* CB_3 = nullptr;   // "Aufteilung nach Kolli/Palette, sonst Kolli"
    QCheckBox* CB_4 = nullptr;   // restriction to the article kinds "Z" and "N"
    QPlainTextEdit* MM_1 = nullptr;   // protocol
    QGroupBox* GB_Partie = nullptr;   // "Partieinfo"
    QGroupBox* GB_Umlage = nullptr;   // "Umlagekosten auf Waren"
    QGroupBox* GB_PosKosten = nullptr; // "Kosten pro Belegposition"
    QLabel* LB_Summe = nullptr;       // "Summe Nebenkosten"
    QPushButton* BB_Reklamation = nullptr;   // "Reklamationsinfo anlegen"
    QWidget* PN_Reklamation = nullptr;       // the complaint fields
    // Labels Lb_Kost1..Lb_Kost5.
    QList<QLabel*> Lb_Kost;
    // Edit controls by column name (supplement, header, line supplement).
    QHash<QString, QWidget*> Felder;
    // The page buttons by caption.
    QHash<QString, QPushButton*> Knoepfe;

    // Adds a protocol line.
    void protokoll(const QString& zeile);

    // Creates the supplement row of the window's kind (the create buttons).
    void ZusatzAnlegen();
    // Asks about unsaved supplement changes; true when the window may close.
    bool CloseQuery();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bauen();
    QWidget* bauenErzeuger();
    QWidget* bauenNebenkosten();
    QWidget* bauenTexte();
    QWidget* bauenFracht();
    QWidget* bauenKalkulation();
    QWidget* bauenReklamation();
    QWidget* feld(const QString& name, QWidget* parent, bool nurLesen = false);
    QPushButton* knopf(const QString& text, QWidget* parent, const std::function<void()>& aktion);
    void rechnen(const std::function<void(Tfrm_BelegZ&)>& rechnung);
    void aktivieren();
    void schliessen();
    void zustandAnpassen();
    void zeileGeaendert();
    void positionsZusatzSpeichern();
    void kundendatenLesen();
    void drucken();
    void lesenPlatz();
    void schreibenPlatz();
    void eigeneRechnungen();

    Daten m_daten;
    QChar m_typ;
    BelegZusatzUmgebung m_umgebung;
    DataBinder* m_zusatzBinder = nullptr;
    DataBinder* m_kopfBinder = nullptr;
    DataBinder* m_partieBinder = nullptr;
    DataBinder* m_posZBinder = nullptr;
    DataBinder* m_posBinder = nullptr;
    struct Handler;
    std::unique_ptr<Handler> m_handler;
    std::unique_ptr<kh::db::MemTable> m_kalkPos;
    bool m_aktiviert = false;
    bool m_geschlossen = false;
    struct Beobachter;
    std::unique_ptr<Beobachter> m_beobachter;
};

// Creates the window for the datasets and the kind, shows it modally, frees
// it and returns the modal result. posZusatz may be null.
int BelegZUSATZ(kh::db::DataSet* auftrag, kh::db::DataSet* beleg, kh::db::DataSet* belegPos, QChar typ,
                kh::db::DataSet* belegPosZ, kh::db::DataSet* belegZ, kh::db::DataSet* partie);

} // namespace kh
