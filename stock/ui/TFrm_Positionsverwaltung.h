#pragma once
// "Partieverwaltung": every lot with its purchase and sales lines; lots are
// filtered, checked, settled, printed, erased and archived from here.

#include "core/ui/TFrm_Standard.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TCheckDBGrid;
class TDMPOS;

class TFrm_Positionsverwaltung : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Positionsverwaltung(TDMPOS& module, QWidget* parent = nullptr);
    ~TFrm_Positionsverwaltung() override;

    QLabel* LB_Suchen = nullptr;
    QLineEdit* E_Suchen = nullptr;
    QRadioButton* RB_Partienummer = nullptr;
    QRadioButton* RB_Artikelnummer = nullptr;
    QLineEdit* CE_Lieferant = nullptr;
    QLineEdit* CE_Artikel = nullptr;
    QLineEdit* DE_Von = nullptr;
    QLineEdit* DE_Bis = nullptr;
    QList<QRadioButton*> RG_Filter;   // "Alle Partien", "Nur erledigte ", "Nur offene", "Bestand <= 0"
    QPushButton* SB_Filter = nullptr;
    QToolButton* SB_Drucken = nullptr;
    QPushButton* SB_Archivieren = nullptr;
    QPushButton* SB_Pruefen = nullptr;
    QPushButton* SB_Loeschen = nullptr;
    QPushButton* SB_Kennzeichnen = nullptr;
    DBNavigator* Navigator = nullptr;
    DBGrid* GridEK = nullptr;
    TCheckDBGrid* GridPartie = nullptr;
    DBGrid* GridVK = nullptr;
    QLabel* LB_Hauptartikel = nullptr;
    QLabel* LB_Bezeichnung = nullptr;

    // Services of the program; tests put in their own.
    std::function<bool(int right)> CheckUserRecht;
    std::function<QVariant()> SucheLiefer, SucheArtikel;
    // The list print dialog on the lots, all of them or the current one.
    std::function<void(kh::db::DataSet& data, bool aktuelle, const QString& mask, const QString& title)> Drucken;
    std::function<void(const QStringList& lines)> InfoText;
    // The lot dialog for the current lot, without lines.
    std::function<void(kh::db::DataSet& partie)> ZeigePartie;
    // The archive dialog.
    std::function<void()> PartieArchivieren;
    std::function<void()> ParameterLaden;

    void FormActivate() override;
    void FormClose() override;
    void SortierungClick();
    void SB_FilterClick();
    void FilterGruppeClick();
    void SB_PruefenClick();
    void SB_KennzeichnenClick();
    void SB_LoeschenClick();
    void Druck(bool allePartien);
    void SB_ArchivierenClick();

private:
    void oeffnen();
    // The two labels above the purchase grid: its current line's main article and text.
    void ekZeileZeigen();

    class EKZeileFolgen;
    TDMPOS& m_module;
    std::unique_ptr<EKZeileFolgen> m_ekZeile;
    bool m_aktiviert = false;
};

} // namespace kh
