#pragma once
// "Touren/Ladelisten": the routes and the customers' routes, the sales
// documents of a delivery-date range with their route and priority, and the
// loading list of their article lines.

#include "stock/TDMSTDRUCK.h"

#include "core/ui/TFrm_Standard.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kh {

class DataBinder;
class DBGrid;

// The pop-up editor of a route's texts: the whole text to edit, OK keeps it.
class TFrm_TourText : public QDialog
{
    Q_OBJECT
public:
    TFrm_TourText(const QString& title, const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* ME_Text = nullptr;
};

class TFrm_Tourenliste : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Tourenliste(TDMSTDRUCK& dm, QWidget* parent = nullptr);
    ~TFrm_Tourenliste() override;

    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QTabWidget* PC_Touren = nullptr;
    QDateEdit* DE_VonDatum = nullptr;
    QDateEdit* DE_BisDatum = nullptr;
    QLineEdit* ED_VonTour = nullptr;
    QLineEdit* ED_BisTour = nullptr;
    QToolButton* BT_VonTour = nullptr;
    QToolButton* BT_BisTour = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    DBGrid* DBG_TOUR = nullptr;
    DBGrid* DBG_TOURKUNDEN = nullptr;
    DBGrid* DBG_TOURBELEG = nullptr;
    QToolButton* BT_BelegTour = nullptr;
    QLabel* LB_Tourinfo = nullptr;         // "Tourinformationen": name and first text of the route
    QComboBox* CB_Tourzuordnung = nullptr; // the current document's route, by the routes' names
    QLineEdit* ED_Bem1 = nullptr;         // "Beleginformation": the current document's remarks
    QLineEdit* ED_Bem2 = nullptr;
    QLineEdit* ED_Bem3 = nullptr;
    QToolButton* BT_KundenTour = nullptr;
    QPushButton* SB_Aktualisieren = nullptr;
    QComboBox* CB_Listart = nullptr;
    DBGrid* DBG_TOURLADE = nullptr;

    // The route pick list: true with the picked key.
    std::function<bool(QVariant& tour)> SucheTour;
    // The list output dialog: data, mask, title.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;
    // The document information of a document.
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfoZeigen;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_DruckenClick();
    void TourWaehlen(QLineEdit* edit);
    void BelegTourWaehlen();
    void KundenTourWaehlen();
    void BelegInfo();
    // The route combo and the route panel follow the lists.
    void TourzuordnungFuellen();
    void TourzuordnungGewaehlt(int index);
    // "Text1"/"Text2" of the route grid in the pop-up editor; the row posts
    // like any other cell edit.
    void TourTextBearbeiten(const QModelIndex& index);
    // Enter in a grid moves to the next column (the base rules) and posts the row.
    bool FormKeyPress(QKeyEvent* event) override;

private:
    TDMSTDRUCK& m_dm;
    DataBinder* m_beleg = nullptr;
    bool m_aktiviert = false;
};

} // namespace kh
