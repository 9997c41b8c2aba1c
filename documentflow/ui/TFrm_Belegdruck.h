#pragma once
// "Belegdruck": documents of one kind filtered by date, address and printed
// state, marked in the grid and printed again one after the other with a
// chosen template, printer and number of copies, or written into the PDF
// archive; the current document can be previewed.

#include "documentflow/Belegdruck.h"

#include "core/report/Report.h"
#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class QDateEdit;

namespace kh::report { class DataSetSource; }

namespace kh {

class DBGrid;
class DBNavigator;
class ShownPipelines;
class TDMBELEG;
class TDMREPORT;

struct BelegdruckFensterDienste
{
    std::function<QString()> reportVerzeichnis;
    std::function<QString()> archivVerzeichnis;
    std::function<QString()> vkOptionen;
    std::function<QVariant()> sucheKunden, sucheLiefer;
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> belegInfo;
    // Progress of a batch (caption, maximum); step answers true to stop.
    std::function<void(const QString& caption, int maximum)> fortschrittStart;
    std::function<bool(int position, const QString& text)> fortschritt;
    std::function<void()> fortschrittEnde;
    // The input box of F3 (title "Suchen"); empty when cancelled.
    std::function<QString(const QString& prompt)> suchtext;
};

class TFrm_Belegdruck : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Belegdruck(TDMBELEG& belege, TDMREPORT& report, BelegdruckFensterDienste dienste, QWidget* parent = nullptr);
    ~TFrm_Belegdruck() override;

    QPushButton* SB_Aktualisieren = nullptr;
    QPushButton* SB_Drucken = nullptr;
    DBNavigator* Navigator = nullptr;
    QPushButton* SB_Bildschirm = nullptr;
    QPushButton* SB_PDF = nullptr;
    QLineEdit* E_Suchen = nullptr;
    QCheckBox* CB_Positionen = nullptr;
    QComboBox* CB_Drucker = nullptr;
    QSpinBox* SE_Kopien = nullptr;
    QListWidget* LB_Formulare = nullptr;
    QCheckBox* CB_PfandExtra = nullptr;
    QCheckBox* CB_Druckdialog = nullptr;
    QComboBox* CB_Belegarten = nullptr;
    QCheckBox* CB_NurNichtGedruckt = nullptr;
    QDateEdit* DE_Von = nullptr;
    QDateEdit* DE_Bis = nullptr;
    QLineEdit* E_Adresse = nullptr;
    QToolButton* SB_Adresse = nullptr;
    DBGrid* GridBelege = nullptr;
    DBGrid* GridPositionen = nullptr;

    // The report the documents print with (its pipelines are the report module's).
    report::Report ppReport;

    void FormActivate() override;
    void FormClose() override;
    void BelegartenChange();
    void FilterSetzen();
    void DruckenClick();
    void PdfExportClick();
    void BildschirmClick();
    // F3 in the document list: asks for a value of the column's field and walks to it.
    void Suchen(int column);
    // A click on a column title: the list in the order of an index that
    // starts with the column's field, else "%s nicht vorhanden !".
    void SortierenNach(int column);
    // The marked documents in the order they were marked.
    const QList<BelegMarke>& Markiert() const { return m_markiert; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool vorbereiten(const QString& device);
    void formulareListen();
    void markierungAnpassen();
    Belegdruck lauf();
    void bind();
    void unbind();

    TDMBELEG& m_belege;
    TDMREPORT& m_report;
    BelegdruckFensterDienste m_dienste;
    std::unique_ptr<ShownPipelines> m_shown;
    std::vector<std::unique_ptr<report::DataSetSource>> m_sources;
    QList<BelegMarke> m_markiert;
    bool m_aktiviert = false;
    bool m_geschlossen = false;
};

} // namespace kh
