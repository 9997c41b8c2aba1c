#pragma once
// "Warengruppen": the product groups with the defaults they give their
// articles (countries, packaging, deposit type, tax keys, accounts,
// commission). Group 0 is "<ohne>".

#include "masterdata/ui/CodeTableForm.h"

#include "core/db/Query.h"

class QComboBox;

namespace kh {

class TDMSTAMM;

class TFrm_Warengruppen : public CodeTableForm
{
    Q_OBJECT
public:
    TFrm_Warengruppen(TDMSTAMM& stamm, kh::db::Connection& conn, QWidget* parent = nullptr);
    ~TFrm_Warengruppen() override;

    // The country code list, ordered by letter code.
    kh::db::Query Qy_Land;
    QComboBox *CB_Versland = nullptr, *CB_ULand = nullptr, *CB_VPMat = nullptr, *CB_Pfand = nullptr,
              *CB_SSEK = nullptr, *CB_SSVK = nullptr;

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
