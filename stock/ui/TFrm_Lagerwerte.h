#pragma once
// "Lagerwerte": the stored figures of one stock article beside those
// recomputed from all its movements after AR_INVDATUM; "Lager setzen" writes
// the (corrected) recompute after asking.

#include "stock/TakeOvers.h"

#include "core/ui/TFrm_Standard.h"

#include <QString>

#include <map>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kh::db { class Connection; }

namespace kh {

class TFrm_Lagerwerte : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Lagerwerte(kh::db::Connection& conn, const QString& artikel, QWidget* parent = nullptr);
    ~TFrm_Lagerwerte() override;

    QPushButton* BB_Rechnen = nullptr;
    QPushButton* BB_Lagerset = nullptr;
    std::map<QString, QLabel*> Ist;            // stored, by column
    std::map<QString, QDoubleSpinBox*> Soll;    // recomputed, by column

    void BB_RechnenClick();
    void BB_LagersetClick();

private:
    void zeigeIst();
    kh::db::Connection& m_conn;
    QString m_artikel;
    LagerWerte m_shown;
    bool m_gerechnet = false;
};

} // namespace kh
