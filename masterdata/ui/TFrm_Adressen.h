#pragma once
// The customer window "Kundebearbeitung" and the supplier window
// "Lieferanten": one window, the kind's differences are its AdressArt. Find
// page, address data with the number entry, contacts, deposit accounts,
// address articles, delivery addresses (customers), turnover and notes with
// e-mail, appointments and documents; print by page.

#include "core/ui/DBNavigator.h"
#include "core/ui/TFrm_Standard.h"

#include "masterdata/AddressRules.h"

#include "core/db/DataSet.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kh::db { class Connection; class DataSetModel; class Table; }
namespace kh::report { class DataSource; class DataSetSource; }

namespace kh {

class DBGrid;
class DataBinder;
class TDMSTAMM;

class TFrm_Adressen : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    TFrm_Adressen(const AdressArt& art, TDMSTAMM& stamm, QWidget* parent = nullptr);
    ~TFrm_Adressen() override;

    // ---- hooks the program sets ---------------------------------------------------
    // The tenant's DOKUMENTE and EXPORT directories.
    QString DokumenteVerzeichnis, ExportVerzeichnis;
    // File choice of the document button (initial directory, filter); empty: cancelled.
    std::function<QString(const QString&, const QString&)> DateiWaehlen;
    // Opens a document with its associated program (default: the desktop's viewer).
    std::function<void(const QString&)> DokumentStarten;
    // The list print dialog (ZeigeDruckDialog by default).
    std::function<void(report::DataSource*, const QString&, const QString&)> DruckDialog;
    // The mail program for "mailto:" and the browser for a web address.
    std::function<void(const QString&)> UrlOeffnen;
    // The address of reference page 1 VAT id, 2 SWIFT, 3 bank code, 4 postal code
    // (the program's KISTENHOF.INI [LINKS], else the built-in page).
    std::function<QString(int)> LinkAdresse;

    // ---- operations ----------------------------------------------------------------
    void FormActivate() override;
    void FormClose() override;
    void NeuClick();
    void LoeschenClick();
    void DruckenClick();
    // The number edit left with Enter.
    void NummerEnter();
    void AdressgruppeVerlassen();
    void ZahlungsbedingungVerlassen();
    void ButtonEintragGeklickt(int eintrag, bool an);
    void NeueNotiz(const QString& art);
    void NeueEMailClick();
    void DokumentOeffnenClick();
    void DokumentWaehlenClick();
    void TelefonClick(const QString& spalte);
    void NeueLieferadresseClick();
    // A title click on a deposit column (AA_VKMENGE/AA_VKWERT or AA_EKMENGE/AA_EKWERT).
    void PfandTitelClick(const QString& spalte);
    // A reference-link button (1 VAT id, 2 SWIFT, 3 bank code, 4 postal code).
    void LinkClick(int art);
    bool pfandSpalteEditierbar(const QString& spalte) const { return m_pfandOffen.contains(spalte); }

    const AdressArt& art() const { return m_art; }
    kh::db::Table& adressen() const;
    kh::db::DataSet& notizen() const;
    kh::db::DataSet& pfand() const;

    // ---- controls ------------------------------------------------------------------
    QTabWidget* PC_Seiten = nullptr;
    QLineEdit *ED_Suche = nullptr, *ED_Nummer = nullptr, *ED_LiButton = nullptr;
    QLabel* LB_Suche = nullptr;
    DBGrid *GR_Suche = nullptr, *GR_Ansprech = nullptr, *GR_Pfand = nullptr, *GR_Artikel = nullptr,
           *GR_Lieferadr = nullptr, *GR_Umsatz = nullptr, *GR_Notizen = nullptr;
    QComboBox *CB_Adressgruppe = nullptr, *CB_Zahlungsbedingung = nullptr;
    QListWidget* CL_Button = nullptr;
    QPushButton *SB_Neu = nullptr, *SB_Loeschen = nullptr, *SB_Drucken = nullptr, *SB_NeueNotiz = nullptr,
                *SB_NeuerTermin = nullptr, *SB_NeuesDokument = nullptr, *SB_NeueEMail = nullptr,
                *SB_DokumentOeffnen = nullptr, *SB_DokumentWaehlen = nullptr, *SB_NeueLieferadresse = nullptr,
                *SB_EMail = nullptr, *SB_WWW = nullptr;
    QLineEdit* ED_Betreff = nullptr;
    // Entry fields by column (upper case): the address's and the note's.
    QMap<QString, QWidget*> Felder, NotizFelder;
    // The edit panel of the customer's delivery addresses by column.
    QMap<QString, QWidget*> LieferFelder;
    // The read-only top panel by column (upper case): number, name 1, name 2,
    // street and town of the current address.
    QMap<QString, QLabel*> KopfFelder;
    // The sub-pages of the data page and the reference-link buttons (index = kind - 1).
    QTabWidget* PC_Zusatz = nullptr;
    // Suppliers only: the record navigator beside the buttons.
    DBNavigator* NAV_Adressen = nullptr;
    QPushButton* SB_Link[4] = {};
    kh::db::DataSetModel* PfandModell = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    QWidget* suchSeite();
    QWidget* datenSeite();
    QWidget* pfandSeite();
    QWidget* artikelSeite();
    QWidget* lieferadrSeite();
    QWidget* umsatzSeite();
    QWidget* notizSeite();
    QLineEdit* feld(QWidget* parent, QFormLayout* form, const QString& caption, const char* suffix,
                    int maxLength = 0, int link = 0);
    void zusatzFelderAnlegen(QWidget* seite, QFormLayout* daneben);
    QWidget* zusatzFeld(QWidget* parent, const ZusatzFeld& z);
    void notizFelderAnlegen(QWidget* parent, QFormLayout* form);
    void zeileMitLink(QWidget* parent, QFormLayout* form, const QString& caption, QWidget* feld, int link);
    DBGrid* grid(QWidget* parent, kh::db::DataSet& ds, const QList<std::pair<QString, QString>>& spalten);
    void suchen(const QString& text);
    bool suchTaste(int key);
    void nummerZeigen();
    QWidget* kopfPanel();
    void kopfZeigen();
    void buttonZeigen();
    void auswahlFuellen();
    void seiteGewechselt(int index);
    void speichernFragen();
    // After a refused save on a page change: back to the field that needs
    // input, else to the page and field the clerk left.
    void eingabeFortsetzen(int seite);
    // The address's detail datasets shown by the window.
    QList<kh::db::DataSet*> details() const;
    void knoepfe();
    void pipelineSetzen(bool an);
    // The supplier navigator's buttons on a page: no delete beyond the data page.
    static DBNavigator::Buttons navigatorKnoepfe(int seite);
    void notizAnzeigen();

    const AdressArt& m_art;
    TDMSTAMM& m_stamm;
    kh::db::Connection& m_conn;
    DataBinder *m_binder = nullptr, *m_notizBinder = nullptr, *m_lieferBinder = nullptr;
    std::unique_ptr<report::DataSetSource> m_pipelineQuelle;
    QList<kh::db::DataSet*> m_geoeffnet;
    // Look-up choices filled from their lists on activation.
    QList<std::pair<QComboBox*, Liste>> m_listen;
    QComboBox* m_benutzer = nullptr;
    QSet<QString> m_pfandOffen;
    SuchModus m_suchModus = SuchModus::Nummer;
    int m_seite = 0;
    // The field that last had the focus, per page.
    QHash<int, QPointer<QWidget>> m_fokus;
    bool m_zurueck = false;
    bool m_aktiv = false;
    bool m_zeigen = false;
};

// The menu routines: create, show modally, free.
void ShowKunden(TDMSTAMM& stamm, QWidget* owner = nullptr);
void ShowLiefer(TDMSTAMM& stamm, QWidget* owner = nullptr);

} // namespace kh
