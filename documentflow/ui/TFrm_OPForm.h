#pragma once
// "offene Posten": the open items of one customer or supplier with their
// sum, printable as an open-items list. The sales document form opens it
// through ShowOPForm for the customer of its current document.

#include "documentflow/OPListe.h"

#include "core/report/DataPipeline.h"
#include "core/ui/TFrm_Standard.h"

#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace kh::db { class Query; }

namespace kh {

class DataBinder;
class DBGrid;

class TFrm_OPForm : public TFrm_Standard
{
    Q_OBJECT
public:
    // The query is the open-items query of the query module; the window
    // opens it on every activation and closes it when it closes.
    TFrm_OPForm(kh::db::Query& query, OPArt art, qint64 adressNr, QWidget* parent = nullptr);
    ~TFrm_OPForm() override;

    QLineEdit* ED_Adressnr = nullptr;
    QLineEdit* ED_Name1 = nullptr;
    QPushButton* SB_druck = nullptr;
    DBGrid* DG_OP = nullptr;
    QLineEdit* ME_OP = nullptr;

    // The list print dialog (data, template mask, caption); default: ZeigeDruckDialog.
    std::function<void(report::DataSource* data, const QString& mask, const QString& caption)> DruckDialog;

    void FormActivate() override;
    void FormClose() override;
    // "OP-Liste drucken": the list dialog over the open items, templates "OP*.rtm".
    void SB_druckClick();

private:
    kh::db::Query& m_query;
    OPArt m_art;
    qint64 m_adressNr;
    DataBinder* m_binder = nullptr;
};

// Creates the window for kind 0 (sales) or 1 (purchases) and an address
// number, shows it modally over the active window and frees it. Uses the
// open-items query of the program's query module.
void ShowOPForm(int art, qint64 adressNr);

} // namespace kh
