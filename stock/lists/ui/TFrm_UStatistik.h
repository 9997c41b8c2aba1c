#pragma once
// "Umsatzstatistiken": the customer, supplier and article statistics of a
// period, each page with its ranges, selection code and order; statements
// from the tenant's files or loaded by the user, run read-only.

#include "core/ui/TFrm_Standard.h"

#include "stock/lists/TDMSTATISTIK.h"

#include <QList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kh {

class StatementRunner;

class TFrm_UStatistik : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_UStatistik(TDMSTATISTIK& module, std::unique_ptr<StatementRunner> runner, QWidget* parent = nullptr);
    ~TFrm_UStatistik() override;

    QTabWidget* PageControl1 = nullptr;
    QLabel *Lb_Header = nullptr, *Lb_Satz = nullptr;
    // customers
    QLineEdit *CE_VON_KDNR = nullptr, *CE_BIS_KDNR = nullptr, *CE_VON_KADGR = nullptr, *CE_BIS_KADGR = nullptr;
    QLineEdit *CE_VON_KLAND = nullptr, *CE_BIS_KLAND = nullptr, *DE_VON_KDATUM = nullptr, *DE_BIS_KDATUM = nullptr;
    QComboBox* CB_KD_SORT = nullptr;
    QLineEdit* ME_KUNDEN = nullptr;
    QLabel* ST_ExtSQLKD = nullptr;
    // suppliers
    QLineEdit *CE_VON_LFNR = nullptr, *CE_BIS_LFNR = nullptr, *CE_VON_LADGR = nullptr, *CE_BIS_LADGR = nullptr;
    QLineEdit *CE_VON_LLAND = nullptr, *CE_BIS_LLAND = nullptr, *DE_VON_LDATUM = nullptr, *DE_BIS_LDATUM = nullptr;
    QComboBox* CB_LI_SORT = nullptr;
    QLineEdit* ME_LIEFER = nullptr;
    QLabel* ST_ExtSQLLF = nullptr;
    // articles
    QLineEdit *CE_VON_ARNR = nullptr, *CE_BIS_ARNR = nullptr, *CE_VON_WGR = nullptr, *CE_BIS_WGR = nullptr;
    QLineEdit *DE_VON_ADATUM = nullptr, *DE_BIS_ADATUM = nullptr;
    QComboBox* CB_AR_SORT = nullptr;
    QCheckBox* CB_MITEK = nullptr;
    QLineEdit* ME_ARTIKEL = nullptr;
    QLabel* ST_ExtSQLArt = nullptr;
    // below the pages
    QRadioButton *RB_Belegdatum = nullptr, *RB_Lieferdatum = nullptr;
    QCheckBox* CB_MITLieferschein = nullptr;
    QPushButton *BB_Start = nullptr, *BB_Drucken = nullptr, *BB_SQL = nullptr, *BB_Daten = nullptr, *BB_EXTSQL = nullptr,
                *BB_Standard = nullptr;

    // What the window needs from the program.
    std::function<QString()> SqlVerzeichnis;
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;
    std::function<void(const QVariantList& names, const QVariantList& values)> Werte;
    std::function<void(const QStringList& lines, const QString& name, QString& result)> Editor;
    std::function<void(kh::db::DataSet& data)> Daten;
    std::function<QString(const QString& directory)> DateiWaehlen;   // "" when cancelled
    std::function<void(bool show, const QString& text)> Fortschritt;
    // The pick list for an edit by its component name ("CE_VON_KDNR" ..); null when cancelled.
    std::function<QVariant(const QString& edit)> Suche;

    void FormActivate() override;
    void FormClose() override;
    // F4 in an edit with a pick button opens its pick list.
    bool FormKeyPress(QKeyEvent* event) override;

    UmsatzSeite seite() const;
    UmsatzAuswahl auswahl() const;
    void BB_StartClick();
    void BB_DruckenClick();
    void BB_SQLClick();
    void BB_DatenClick();
    void BB_EXTSQLClick();
    void BB_StandardClick();
    void PageControl1Change();
    void PickButtonClick(QLineEdit* edit);

    UmsatzBereich bereich;   // the ranges of the last run

private:
    void satzAnzeigen();
    TDMSTATISTIK& m_module;
    std::unique_ptr<StatementRunner> m_runner;
    QList<QLineEdit*> m_pickable;
    bool m_activated = false;
};

} // namespace kh
