#pragma once
// "Belegpositionsinformationen": every detail of one document line, with the
// descriptive values (origin, quality, accounting) open to correction. The
// line is edited in the caller's dataset, so its line rules run when the
// change is posted. Unsaved changes are posted or dropped on closing, as the
// clerk answers "Änderungen speichern ?".

#include "core/ui/TFrm_Standard.h"

#include "core/db/DataSet.h"

#include <QHash>
#include <QString>

class QCheckBox;
class QPushButton;

namespace kh {

class DataBinder;
class DBNavigator;

class TFrm_BelegPosInfo : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    explicit TFrm_BelegPosInfo(kh::db::DataSet& zeilen, QWidget* parent = nullptr);
    ~TFrm_BelegPosInfo() override;

    QPushButton* BB_Zurueck = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QCheckBox* CB_EZOK = nullptr;
    QCheckBox* CB_Lager = nullptr;
    // The line's controls by field name (upper case).
    QHash<QString, QWidget*> Felder;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The stock flag can be switched while the stored line does not have it.
    void LagerKzFreigeben();
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    // Posts or drops unsaved changes as the clerk answers; false when the
    // post failed and the window stays open.
    bool AenderungenSichern();

    kh::db::DataSet& m_zeilen;
    DataBinder* m_binder = nullptr;
};

} // namespace kh
