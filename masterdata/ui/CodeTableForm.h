#pragma once
// What the small code-table windows (tax keys, deposit types, currencies,
// product groups, address groups, packaging materials) have in common: a
// navigator over one table of the master-data module, a panel of bound
// fields, a read-only grid of all rows, the focus colour of the entry
// fields, the field that takes the focus after the insert button (or the
// Insert key, which adds a record from anywhere in the window), a number
// field that can only be typed into while a new row is inserted, drop-down
// look-ups (Space opens the list, Delete empties the field) and the question
// "Änderungen speichern ?" when the window closes over a pending change.
//
// A derived window builds its fields in its constructor, opens its tables in
// Oeffnen and closes them in Schliessen; the base runs both under the
// window's error tags.

#include "core/db/DataSet.h"
#include "core/ui/DataBinder.h"
#include "core/ui/TFrm_Standard.h"

#include <QLineEdit>

#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QVBoxLayout;

namespace kh::db { class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;

class CodeTableForm : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    CodeTableForm(kh::db::DataSet& table, QWidget* parent = nullptr);
    ~CodeTableForm() override;

    kh::db::DataSet& table() const { return m_table; }

    DBNavigator* Navigator = nullptr;
    DataBinder* Binder = nullptr;
    DBGrid* Grid = nullptr;
    kh::db::DataSetModel* GridModel = nullptr;
    // The panel of bound fields (a form layout the derived window fills) and
    // the layout holding panel and grid.
    QWidget* Detail = nullptr;
    QFormLayout* DetailLayout = nullptr;
    QVBoxLayout* Body = nullptr;

    // Where the insert button puts the focus; the number field that can only
    // be typed into while inserting (null: none).
    QWidget* EinfuegeFeld = nullptr;
    QLineEdit* NummerFeld = nullptr;

    // Opens the window's tables on the first activation; a failure is shown
    // with OeffnenTag in front.
    void FormActivate() override;
    // Asks about a pending change, then Schliessen; failures with SchliessenTag.
    void FormClose() override;

    // The close question: when the table is being edited or inserted, asks
    // "Änderungen speichern ?" and posts on Yes. No leaves the change, which
    // is dropped when the table closes.
    void AenderungenSpeichern();

protected:
    virtual void Oeffnen() = 0;
    virtual void Schliessen() = 0;

    QString OeffnenTag, SchliessenTag, FrageTag, EinfuegenTag;

    // readOnly: shown only, whatever the table's state.
    QLineEdit* addEdit(const QString& caption, const QString& field, int maxLength = 0, bool readOnly = false);
    QCheckBox* addCheck(const QString& caption, const QString& field);
    // A drop-down look-up; the items come from fillLookup.
    QComboBox* addLookup(const QString& caption, const QString& field);
    // The look-up's items: text of textField (or "key - text" when both are
    // given), storing keyField; the current value is shown again.
    void fillLookup(QComboBox* combo, kh::db::DataSet& source, const QString& keyField, const QString& textField,
                    bool keyInText = false);
    void setGridColumns(const QList<QPair<QString, QString>>& columns);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    void nummerFreigeben();

    kh::db::DataSet& m_table;
    QList<QComboBox*> m_lookups;
    QList<QLineEdit*> m_nurLesen;
    bool m_geoeffnet = false;
};

} // namespace kh
