#pragma once
// The print of the address-article windows: the relation rows of the shown
// side reach the report templates through the first data pipeline of the
// report globals, and the list print dialog runs over the window's main list.

#include <QString>

#include <functional>
#include <memory>

namespace kh::db { class DataSet; class Table; }
namespace kh::report { class DataSetSource; }

namespace kh {

// Prints a dataset with the templates matching mask, under a caption.
using ListenDruck = std::function<void(kh::db::DataSet& daten, const QString& mask, const QString& caption)>;

// The program's list print dialog.
ListenDruck listenDruckDialog();

class RelationenPipeline
{
public:
    RelationenPipeline();
    RelationenPipeline(const RelationenPipeline&) = delete;
    RelationenPipeline& operator=(const RelationenPipeline&) = delete;
    // Hands the pipeline back when it still reads the window's rows.
    ~RelationenPipeline();

    // The templates find rows under name in the first data pipeline.
    void anmelden(kh::db::DataSet& rows, const QString& name);

    // Prints the shown side: its relation rows go to the templates, the
    // dialog runs over liste with the side's templates (KDA*.rtm, LFA*.rtm)
    // under titel + "Kunden" or "Lieferanten".
    void drucken(kh::db::Table& relationen, bool kunden, kh::db::DataSet& liste, const QString& titel,
                 const ListenDruck& druck);

private:
    std::unique_ptr<report::DataSetSource> m_quelle;
};

} // namespace kh
