#pragma once
// KHDSD's window "DSD-Meldung": the packaging sold in a period, summed per
// material or line by line, shown, printed and exported to a workbook.

#include "core/app/SatelliteStartup.h"
#include "core/ui/TFrm_Standard.h"
#include "exchange/khdsd/rules/DsdMeldung.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TDM_DB;

namespace kh {
class DBGrid;
class TDMGLOBAL;
class TDMQUERY;
namespace db {
class DataSet;
class DataSetModel;
}
} // namespace kh

namespace kh::khdsd {

// What the window asks of the program (the tests replace the outside ones).
struct DsdWindowHooks
{
    kh::SatelliteStartup::Login login;
    // Pick lists of product groups, customers and address groups: the key, or nothing.
    std::function<std::optional<QString>(const QString& list)> pick;
    // The list print dialog: result, value row, mask, title.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> print;
    // The file to export to (initial directory), or nothing.
    std::function<std::optional<QString>(const QString& directory)> exportFile;
    std::function<void(const QString& address)> openAddress;
};

class TFrm_GruenerPunkt : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_GruenerPunkt(TDM_DB& dm, TDMQUERY& query, TDMGLOBAL& global, QStringList arguments, DsdWindowHooks hooks,
                      QWidget* parent = nullptr);
    ~TFrm_GruenerPunkt() override;

    // False when the program must end (no arguments, unknown tenant).
    bool created() const { return m_created; }
    // The first activation; false when the program must end.
    bool activate();

    QAction* DatenaufbereitungAct = nullptr;
    QAction* DiskettenausgabeAct = nullptr;   // hidden
    QPushButton* BB_Drucken = nullptr;
    QPushButton* BB_Export = nullptr;
    QButtonGroup* RG_Modus = nullptr;
    QDateEdit *DE_Von = nullptr, *DE_Bis = nullptr;
    QLineEdit *E_VonWGR = nullptr, *E_BisWGR = nullptr, *E_VonKunde = nullptr, *E_BisKunde = nullptr,
              *E_VonAGR = nullptr, *E_BisAGR = nullptr;
    QLabel* LB_Link = nullptr;
    DBGrid* DBG_Daten = nullptr;

    DsdKriterien kriterien() const;
    void DatenaufbereitungExecute();
    void BB_DruckenClick();
    void BB_ExportClick();
    void DiskettenausgabeExecute();

    void FormActivate() override;
    void FormClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickInto(QLineEdit* edit, const QString& list);
    void updatePrint();

    TDM_DB& m_dm;
    TDMQUERY& m_query;
    TDMGLOBAL& m_global;
    DsdWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<kh::db::DataSetModel> m_model;
    bool m_created = false, m_activated = false, m_closed = false;
};

// The window as the program makes it, over the program's modules.
std::unique_ptr<TFrm_GruenerPunkt> createDsdWindow(TDM_DB& dm, const QStringList& arguments, DsdWindowHooks hooks);
// The hooks of the real program (pick lists, print dialog, file dialog, browser).
DsdWindowHooks programHooks();

} // namespace kh::khdsd
