#pragma once
// The common part of the two batch entry windows: the batch list, the
// buttons of the batch life cycle (TDMLAGERST does the work), the entry grid
// with its column rules applied as a cell is left, and F7 to copy the
// previous row with the opposite direction.

#include "core/ui/TFrm_Standard.h"

#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

class DBGrid;
class TDMLAGERST;

class BatchEntryForm : public TFrm_Standard
{
    Q_OBJECT
public:
    BatchEntryForm(TDMLAGERST& module, const QString& prefix, const QString& printTitle, QWidget* parent);
    ~BatchEntryForm() override;

    QPushButton* SB_Stapel = nullptr;   // "Neuer Stapel"
    QPushButton* SB_Oeffnen = nullptr;  // "Stapel öffnen"
    QPushButton* SB_Drucken = nullptr;
    QPushButton* SB_Buchen = nullptr;
    QPushButton* SB_Loeschen = nullptr;
    QListWidget* lb_tables = nullptr;
    DBGrid* Grid = nullptr;
    QVBoxLayout* Side = nullptr;        // under the list (deposit window: entry kind, deposit types)
    QVBoxLayout* Below = nullptr;       // under the grid

    // The print dialog (the program's ZeigeDruckDialog).
    std::function<void(kh::db::DataSet&, const QString& mask, const QString& title)> Drucken;
    // Shows and hides the progress text of a booking.
    std::function<void(bool show, const QString& text)> Fortschritt;

    void FormActivate() override;
    void FormClose() override;
    void StapelExecute();
    void actOpenExecute();
    void BuchenExecute();
    void LoeschenExecute();
    void DruckenExecute();
    void TabellenLesen();
    QString selectedBatch() const;

protected:
    // The rule of a column as it is left; false keeps the cursor there.
    virtual bool ColExit(int column) = 0;
    // The column hint into the status bar.
    virtual QString ColHint(int column) const = 0;
    void setColumns(const std::vector<std::pair<QString, QString>>& columns);
    // Called by a column rule: the cursor goes on to this column of the row.
    void jumpTo(int column) { m_jump = column; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    TDMLAGERST& m_module;
    QString m_prefix;
    kh::db::DataSetModel* m_model = nullptr;

private:
    QString m_printTitle;
    QStringList m_fields;
    bool m_activated = false;
    int m_jump = -1;
    // The cell the cursor entered, with the value it showed then.
    struct EnteredCell
    {
        int row = -1, column = -1;
        QVariant value;
    } m_entered;
    // Whether the user typed into this cell of a stored row since it was
    // entered (the grid posted it with the cell).
    bool typedIntoStoredRow(const QModelIndex& cell, const EnteredCell& entered) const;
    void columnLeft(const QModelIndex& now, const QModelIndex& before);
    void focusMoved(QWidget* from, QWidget* to);
};

} // namespace kh
