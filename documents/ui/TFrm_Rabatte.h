#pragma once
// "Rabatt/Ents/Verg": the four percentages of a document header, edited on
// the header dataset the caller holds in edit.

#include "core/ui/TFrm_Standard.h"

class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;

class TFrm_Rabatte : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Rabatte(kh::db::DataSet& kopf, QWidget* parent = nullptr);

    QLineEdit* ED_Rabatt = nullptr;
    QLineEdit* ED_Entsorgung = nullptr;
    QLineEdit* ED_Verguetung = nullptr;
    QLineEdit* ED_Provision = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Abbruch = nullptr;

    void reject() override;

private:
    DataBinder* m_binder = nullptr;
};

} // namespace kh
