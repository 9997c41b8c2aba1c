#pragma once
// "Termine": the list of appointments (NOTIZEN rows of kind "T"), as the
// reminder at login with the user's open appointments and as the list the
// menu opens, with four views, "Neuen Termin" and a navigator whose
// deletions need single right 1.

#include "core/app/TerminAnsichten.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/TFrm_Standard.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace kh::db { class DataSetModel; class Query; }

namespace kh {

class DBGrid;

class TFrm_Termin : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Termin(TerminUmgebung umgebung, QWidget* parent = nullptr);
    ~TFrm_Termin() override;

    std::unique_ptr<kh::db::Query> Qy_Termine;
    DBGrid* Grid = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QComboBox* cb_Filter = nullptr;
    QPushButton* SB_neu = nullptr;

    // The day the views of today look at; today unless a test says otherwise.
    std::function<QDate()> heute = [] { return QDate::currentDate(); };

    // Sets USER to the logged-in user and the standard view's text.
    void StandardParameter();
    void FormActivate() override;
    void FormClose() override;
    void cb_FilterChange(int index);
    void SB_neuClick();
    bool DBNavigator1BeforeAction(DBNavigator::Button button);

private:
    void schliesseAbfrage();

    TerminUmgebung m_env;
    QString m_standardText;
    kh::db::DataSetModel* m_model = nullptr;
};

// The reminder at login: the user's open appointments, shown only when
// there is at least one. The window and its query are freed in every case.
void Zeigetermine(const TerminUmgebung& umgebung);
// The appointment list of the menu ("Termine").
void Terminverwaltung(const TerminUmgebung& umgebung);

} // namespace kh
