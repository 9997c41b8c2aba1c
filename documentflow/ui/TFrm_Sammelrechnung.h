#pragma once
// The sales collective invoice window: customers by billing cycle, their
// delivery notes, the choice of what to invoice, the run (TDMSAMMEL) and its
// log and list of documents made.

#include "core/ui/TFrm_Standard.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kh {

class CollectivePrint;
class DBGrid;
class DBNavigator;
class ShownPipelines;
class TDMSAMMEL;

// What the window takes from the program. Unset, nobody is reported in the
// sales entry, the sales options count as off and the pick list does nothing.
struct SammelrechnungUmgebung
{
    // KISTENHOF.INI, where the window keeps its settings.
    QString iniDatei;
    // The sales options (PA_VK).
    std::function<QString()> vkOptionen;
    // The users working in the sales entry (presence marker "WA"); empty: nobody.
    std::function<QString()> werImWarenausgang;
    // " - tenant - user" behind the caption.
    std::function<QString()> titelZusatz;
    // The database's system report, lines for the information window.
    std::function<QStringList()> systembericht;
    // The customer pick list; the chosen KD_NUMMER, null when none was chosen.
    std::function<QVariant()> sucheKunde;
};

class TFrm_Sammelrechnung : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Sammelrechnung(TDMSAMMEL& module, SammelrechnungUmgebung umgebung, QWidget* parent = nullptr);
    // iniDatei: KISTENHOF.INI, where the window keeps its settings.
    TFrm_Sammelrechnung(TDMSAMMEL& module, const QString& iniDatei, QWidget* parent = nullptr);
    ~TFrm_Sammelrechnung() override;

    QPushButton* SB_Erzeugen = nullptr;
    QPushButton* BB_Bildschirm = nullptr;
    QPushButton* BB_Drucker = nullptr;
    QPushButton* BB_Designer = nullptr;
    QPushButton* BB_Protokoll = nullptr;
    QPushButton* SB_Check = nullptr;
    QGroupBox* RG_Faelligkeit = nullptr;
    QButtonGroup* Faelligkeit = nullptr;
    QGroupBox* RG_Auswahl = nullptr;
    QButtonGroup* Auswahl = nullptr;
    QGroupBox* RG_BelegArt = nullptr;
    QButtonGroup* BelegArt = nullptr;
    QGroupBox* CB_SORT = nullptr;
    QButtonGroup* Sortierung = nullptr;
    QDateEdit* DE_VON = nullptr;
    QDateEdit* DE_BIS = nullptr;
    QPushButton* SB_Filter = nullptr;
    QCheckBox* CB_LIEFERADR = nullptr;
    QDateEdit* DE_BELEGDATUM = nullptr;
    DBNavigator* NAV_Verkauf = nullptr;
    QLineEdit* Ed_Suchen = nullptr;
    QToolButton* Ed_SuchenButton = nullptr;   // the customer pick list, also F4
    QLabel* ST_BRUTTO = nullptr;
    DBGrid* DGr_Kunden = nullptr;
    DBGrid* DGr_Belegkunden = nullptr;
    DBGrid* DGr_Pos = nullptr;
    QListWidget* LB_Belege = nullptr;
    QCheckBox* CB_SofortDruck = nullptr;
    QComboBox* Cb_Drucker = nullptr;
    QCheckBox* CB_PFExtra = nullptr;
    QSpinBox* SE_Kopien = nullptr;
    QListWidget* LB_Form = nullptr;

    void FormActivate() override;
    void FormClose() override;
    void SB_ErzeugenClick();
    void SB_FilterClick();
    void SB_CheckClick();
    // The customer pick list: the chosen number into the search field, the customers onto it.
    void Ed_SuchenButtonClick();
    void BB_ProtokollClick();
    void RG_FaelligkeitClick();
    void RG_AuswahlClick();
    // Reprint of the selected entry of LB_Belege, to the printer or the preview.
    void Nachdrucken(bool drucker);
    void BB_DesignerClick();
    // The print of the documents a run made (immediate printing), null
    // when the program has no report modules.
    CollectivePrint* Druck() const { return m_druck.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<qint64> markierteKunden() const;
    QSet<qint64> markierteBelege() const;
    void bruttoSumme();
    void saveSettings();
    void formulareLaden();
    void druckOptionen();
    std::unique_ptr<CollectivePrint> m_druck;
    // The report pipelines are shown while the window is open.
    std::unique_ptr<ShownPipelines> m_shown;
    QString werImWarenausgang() const;
    TDMSAMMEL& m_module;
    SammelrechnungUmgebung m_umgebung;
    QString m_ini;
    bool m_activated = false;
    bool m_filter = false;
};

} // namespace kh
