#pragma once
// "Kalkulation": the lines of a document in a grid and the calculation
// values of the current line beside it. The percentages, packaging-levy
// values, cost accounting and additional codes may be changed; the edits go
// through the caller's line dataset, so its line rules run when they are
// posted. Esc closes the window.

#include "core/ui/TFrm_Standard.h"

#include <QHash>
#include <QString>

class QComboBox;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;
class DBGrid;

class TFrm_Kalkulation : public TFrm_Standard
{
    Q_OBJECT
public:
    // Binds DS_Position to the caller's line dataset.
    explicit TFrm_Kalkulation(kh::db::DataSet& zeilen, QWidget* parent = nullptr);
    ~TFrm_Kalkulation() override;

    DBGrid* DBG_Positionen = nullptr;
    QComboBox* CB_Preisart = nullptr;
    // The line's controls by field name.
    QHash<QString, QWidget*> Felder;

    void FormClose() override;

private:
    kh::db::DataSet& m_zeilen;
    DataBinder* DS_Position = nullptr;
};

} // namespace kh
