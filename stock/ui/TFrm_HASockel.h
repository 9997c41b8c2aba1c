#pragma once
// "Sockelbeträge": the five base amounts of every main article, edited in
// one grid on the main-article table and printed with a main-article list
// template.

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QPushButton;

namespace kh::db { class DataSet; class Table; }

namespace kh {

class DBGrid;

class TFrm_HASockel : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_HASockel(db::Table& hauptartikel, QWidget* parent = nullptr);
    ~TFrm_HASockel() override;

    QPushButton* SB_Drucken = nullptr;
    DBGrid* DBG_Sockel = nullptr;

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
    db::Table& m_table;
    bool m_aktiviert = false;
    bool m_warGefiltert = false;
};

} // namespace kh
