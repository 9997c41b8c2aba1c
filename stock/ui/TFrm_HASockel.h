#pragma once
// "Sockelbeträge": the five base amounts of every main article, edited in
// one grid on the main-article table and printed with a main-article list
// template.

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QPushButton;
class QTableView;

namespace kh::db { class DataSet; class Table; }

namespace kh {

class DBGrid;
class DBNavigator;

class TFrm_HASockel : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_HASockel(db::Table& hauptartikel, QWidget* parent = nullptr);
    ~TFrm_HASockel() override;

    QPushButton* SB_Drucken = nullptr;
    // Beside the print button, on the main-article table.
    DBNavigator* DBN_Sockel = nullptr;
    DBGrid* DBG_Sockel = nullptr;
    // The first two columns, laid over the grid's left edge: they stay in
    // place while the grid scrolls sideways and follow it up and down.
    QTableView* DBG_Fest = nullptr;
    static constexpr int FesteSpalten = 2;

    // The list output dialog: data, mask, title.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;
    // The input box "Suchen": prompt; empty when cancelled.
    std::function<QString(const QString& prompt)> Suchen;

    void FormActivate() override;
    void FormClose() override;
    void SB_DruckenClick();
    // F3: the first article whose selected column starts with the answer.
    void Suche();
    // Enter (forward) and Shift+Enter (backward) in the grid.
    void naechsteSpalte(bool vorwaerts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void festeSpaltenAnpassen();
    // A current cell right of the fixed columns is not left under them.
    void nichtVerdecken(const QModelIndex& current);
    db::Table& m_table;
    bool m_aktiviert = false;
    bool m_warGefiltert = false;
    // The sideways position when a fixed cell was clicked: the grid keeps it.
    int m_seitlich = -1;
};

} // namespace kh
