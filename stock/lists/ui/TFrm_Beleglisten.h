#pragma once
// "Beleglisten": the document journal of one direction by kinds, ranges,
// switches and sort; the statement can be read and replaced by the user's
// own, which runs read-only; the current row's document info; printing.

#include "core/ui/TFrm_Standard.h"

#include "core/app/StatementRunner.h"
#include "core/db/MemTable.h"
#include "stock/lists/DocumentJournal.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TDMQUERY;

class TFrm_Beleglisten : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Beleglisten(TDMQUERY& module, QWidget* parent = nullptr);
    ~TFrm_Beleglisten() override;

    QComboBox* cb_typ = nullptr;
    QListWidget* Lb_Belegart = nullptr;
    QLineEdit *ED_VonBeleg = nullptr, *ED_BisBeleg = nullptr, *Ed_VonAdresse = nullptr, *Ed_BisAdresse = nullptr;
    QToolButton *SB_VonAdresse = nullptr, *SB_BisAdresse = nullptr;
    QLineEdit *Ded_Von = nullptr, *DEd_Bis = nullptr, *Ded_vonLD = nullptr, *Ded_BisLD = nullptr;
    QToolButton *SB_VonBelegdat = nullptr, *SB_BisBelegdat = nullptr, *SB_VonLieferdat = nullptr, *SB_BisLieferdat = nullptr;
    QCheckBox *CB_OP = nullptr, *Cb_Storno = nullptr, *CB_EG = nullptr, *CB_Druck = nullptr, *cb_Fibu = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    QPushButton *BB_Aufbereiten = nullptr, *BB_Drucken = nullptr, *SB_SQLScript = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QStackedWidget* Seiten = nullptr;
    DBGrid* DBG_Belegliste = nullptr;
    QPlainTextEdit* Memo = nullptr;

    // The result of an own statement (the journal itself is the module's Qy_Belegliste).
    kh::db::MemTable Eigene;

    // What the window needs from the program.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;
    std::function<void(const QVariantList& names, const QVariantList& values)> Werte;   // report values
    std::function<void(bool show)> Fortschritt;
    std::function<QVariant()> SucheKunden, SucheLiefer;                           // pick lists
    std::function<int()> Adressart;   // the small menu: 1 "Kunden", 2 "Lieferanten", 0 nothing
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfo;
    std::function<void(const QStringList& lines, const QString& name, QString& result)> Editor;
    std::function<StatementResult(const QString& sql)> Lesen;   // the read-only statement runner
    std::function<QString(const QString& key, const QString& fallback)> iniLesen;
    std::function<void(const QString& key, const QString& value)> iniSchreiben;

    void FormActivate() override;
    void FormClose() override;
    // F4 in an address edit: the small menu, as its button.
    bool FormKeyPress(QKeyEvent* event) override;

    BelegjournalAuswahl auswahl() const;
    void cb_typChange();
    void BB_AufbereitenClick();
    void SB_SQLScriptClick();
    void BB_DruckenClick();
    void MenuItem1Click();
    void SpeedButton1Click();
    void SB_VonBelegdatClick(QToolButton* button);
    void adresseSuchen(QLineEdit* edit);
    // The dataset the grid shows: the journal or the own statement's result.
    kh::db::DataSet& gezeigt();

private:
    void zeigen(kh::db::DataSet& data);
    TDMQUERY& m_module;
    kh::db::DataSet* m_gezeigt = nullptr;
    bool m_activated = false;
};

} // namespace kh
