#pragma once
// "Stammdatendruck" by fixed criteria: eight tabs of ranges, selection codes,
// choices and a sort; the list of the active tab is built with its values
// bound and printed with the tab's criteria. "Selektionslisten" opens the
// lists with stored selections.

#include "stock/MasterLists.h"

#include "core/ui/TFrm_Standard.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; }

namespace kh {

class TDMSTDRUCK;

class TFrm_Stammdaten : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Stammdaten(TDMSTDRUCK& dm, QWidget* parent = nullptr);
    ~TFrm_Stammdaten() override;

    // The fields of one tab (null where the tab has none).
    struct Reiter
    {
        QLineEdit *vonNr = nullptr, *bisNr = nullptr, *vonGruppe = nullptr, *bisGruppe = nullptr;
        QLineEdit *vonSuch = nullptr, *bisSuch = nullptr, *selektion = nullptr;
        QLineEdit *vonEG = nullptr, *bisEG = nullptr, *vonVersand = nullptr, *bisVersand = nullptr;
        QLineEdit *vonUrsprung = nullptr, *bisUrsprung = nullptr, *vonMarke = nullptr, *bisMarke = nullptr;
        QCheckBox *ohneGesperrte = nullptr, *nurBestand = nullptr;
        QComboBox *wahl = nullptr, *sortierung = nullptr;
    };

    QPushButton* SB_Drucken = nullptr;
    QPushButton* SB_SQLLaden = nullptr;
    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Selektionslisten = nullptr;
    QTabWidget* PC_Tabs = nullptr;
    QLabel* LB_Datensaetze = nullptr;
    Reiter reiter[8];

    // The list output dialog with the criteria values: data, names, values, mask, title.
    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                       const QString& title)>
        Drucken;
    // A pick list by its name (see stammdatenPickliste): true with the picked value.
    std::function<bool(const QString& liste, QVariant& wert)> Suche;
    // Opens the lists with stored selections.
    std::function<void()> Stammdatenliste;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_DruckenClick();
    // The criteria of a tab as typed.
    StammdatenKriterien kriterien(int tab) const;

private:
    TDMSTDRUCK& m_dm;
    bool m_aktiviert = false;
};

} // namespace kh
