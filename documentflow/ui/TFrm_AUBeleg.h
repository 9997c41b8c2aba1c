#pragma once
// "Auftrag / Vermittlung": brokerage orders entered on the order module's
// datasets: the customer header, supplier and transport data of the order
// row, the lines, printing and the start of the activation. The rules live
// in TDMAUFTRAG and OrderLineEntry; this window forwards its events.

#include "documentflow/OrderLineEntry.h"

#include "core/ui/TFrm_Standard.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QMenu;

namespace kh {

class DataBinder;
class DBNavigator;
class LfdNrGrid;
class OrderLinesModel;
class TDMAUFTRAG;

// What the window takes from the program; tests fill it by hand.
struct OrderFormServices
{
    std::function<DocumentRulesContext()> context;
    // The master tables the numbers are located in (customers, suppliers).
    kh::db::DataSet* kunden = nullptr;
    kh::db::DataSet* liefer = nullptr;
    // Searches: true when a row was chosen (the table stands on it).
    std::function<bool(const QString& preset)> sucheKunden;
    std::function<bool(const QString& preset)> sucheLiefer;
    std::function<bool()> sucheArtikel;   // the module's TB_HA stands on the choice
    std::function<bool()> suchePfand;     // the module's Tb_Pfandart stands on the choice
    std::function<bool(qint64& nummer)> sucheBeleg;
    // The discount dialog on the header; true when confirmed.
    std::function<bool(kh::db::DataSet& kopf)> rabattDialog;
    // The document print dialog for the current order.
    std::function<void()> drucken;
    // The activation dialog on the current order.
    std::function<void()> aktivieren;
    // The current document kind ("V"/"F" while the window is open).
    std::function<void(const QString& richtung, const QString& art)> setBelegArt;
    // Switches the shared lot switch (purchase option 4); returns its state before.
    std::function<bool(bool on)> partieSchalter;
    // The directory of KHAGENTUR.INI.
    std::function<QString()> programmVerzeichnis;
    // The line information of the current line and the calculation dialog
    // on the order lines (the sales side's windows); absent: nothing happens.
    std::function<void(kh::db::DataSet& lines)> positionsInfo;
    std::function<void(kh::db::DataSet& header, kh::db::DataSet& lines)> kalkulation;
    // The delivery-address search over the customer's addresses; true when
    // one was chosen (the table stands on it).
    std::function<bool(kh::db::DataSet& adressen)> lieferAdresseSuchen;
    // The text templates of the master data, given every key typed into the description.
    std::function<void(kh::db::DataSet& lines, int key)> textVorlage;
    // Deletes the stored layout of the line grid; false when it failed.
    std::function<bool(QTableView* grid)> gridLoeschen;
};

class TFrm_AUBeleg : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_AUBeleg(TDMAUFTRAG& module, OrderFormServices services, QWidget* parent = nullptr);
    ~TFrm_AUBeleg() override;

    DBNavigator* NAV_Warenverkauf = nullptr;
    QPushButton* Bt_Drucken = nullptr;
    QPushButton* Bt_NeuerBeleg = nullptr;
    QPushButton* BB_Ende = nullptr;
    QLabel* PN_Status = nullptr;           // the panel "A"
    QPushButton* BB_Ausloesen = nullptr;
    QLineEdit* Ed_Nummer = nullptr;
    QLineEdit* DEd_BE_ADRESSNR = nullptr;
    QLineEdit* DBE_Liefer = nullptr;
    QLineEdit* DEd_BE_LIEFADR = nullptr;
    QComboBox* DLB_BE_WAEHRKZ = nullptr;
    QHash<QString, QComboBox*> Listen;        // BE_MITARBEITER, AU_SPEDITEUR, AU_KFZ
    QLabel* SH_Standardlieferant = nullptr;
    QTabWidget* PC_Pos = nullptr;
    QTableView* DGr_BELEGPOS = nullptr;
    // The running numbers of the lines beside the grid ("lfd.Nr anzeigen").
    LfdNrGrid* DBG_LfdNr = nullptr;
    OrderLinesModel* LinesModel = nullptr;
    std::unique_ptr<OrderLineEntry> Entry;

    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

    void Bt_NeuerBelegClick();
    // Leaving the number field with Enter.
    void Ed_NummerExit();
    // "Bele&g-Nr[F4]": the document search for orders.
    void Bt_BelegnummerClick();
    void KundeVerlassen();
    // Leaving the document date or the delivery date.
    void KopfFeldVerlassen(const QString& field);
    void LieferantVerlassen();
    // "L.-Anschrift[F4]": a delivery address of the customer into the header, which is stored.
    void Bt_LieferadresseClick();
    // Keys in the line grid: F4 on "Erzeuger" (supplier search) and on
    // "PfandNr" of a new line (deposit choice), any key on "Bezeichnung" to
    // the text templates. True when the key was used.
    bool GridTaste(int key);
    void WaehrungGeaendert(int vorher);
    void RabattClick();
    void Bt_DruckenClick();
    void BB_AusloesenClick();
    void LoeschenClick();
    // The line pop-up menu.
    void Neuberechnen1Click();
    void Positionsinfo1Click();
    void Kalkulation1Click();
    void Grideinstellungenlschen1Click();
    void Zeilenhhe1Click();
    void lfdNranzeigen1Click();
    // Leaving the payment-terms list: their days and rates go into the header, which is stored.
    void DBLC_ZBExit();
    // Whether the page "Belegpositionen" may be left: not while a line is
    // edited or typed (an untouched new line is dropped).
    bool PC_PosChanging();
    QMenu* PM_Pos = nullptr;
    QAction* lfdNrAnzeigen = nullptr;
    // False when closing was declined (the focus went to the missing number).
    bool CheckAuftrag();
    // The panel "A" and the grid's read-only state from AU_ERLEDIGT.
    void StatusAnzeigen();
    // Grid: leaving a column of the current line, Escape, finishing a line.
    void SpalteVerlassen(int column);
    void NeuePosition();
    void GridEscape();
    // Entering the grid: a pending header is stored, an order without lines gets its first line.
    void DGr_BELEGPOSEnter();

    bool statusRot() const { return m_rot; }

    // The window as a program of its own (the order entry): oeffnen runs at
    // the first activation before the window's own (the database and the
    // user; false ends the window before it reads anything), trennen runs
    // last when the window closes (the datasets and the database);
    // schliessenTag goes in front of the errors of a closing started by the
    // close button.
    struct Eigenstaendig
    {
        std::function<bool()> oeffnen;
        std::function<void()> trennen;
        QString schliessenTag;
    } eigenstaendig;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void listenFuellen();
    void standardLieferantLesen();
    void gotoColumn(int column);
    TDMAUFTRAG& m_module;
    OrderFormServices m_services;
    DataBinder* m_kopf = nullptr;
    DataBinder* m_auftrag = nullptr;
    bool m_partieVorher = false;
    bool m_rot = false;
    qint64 m_von = 0, m_bis = 0;
    int m_lastColumn = 0;
    bool m_moving = false;
    bool m_activated = false;
    bool m_ended = false;   // the program of its own ended before it opened anything
    int m_waehrungVorher = 1;
    int m_seite = 0;
};

} // namespace kh
